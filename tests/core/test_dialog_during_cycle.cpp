// A module dialog loaded inside a pump of a polling cycle: it waits for the cycle's end, then reads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/bus/PortSession.h"
#include "core/modules/DialogTables.h"
#include "core/modules/TransferProcedure.h"
#include "core/modules/TransferView.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/ProgramEnd.h"
#include "support/Fakes.h"
#include "support/MonitorFakes.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

using test::TempDir;

const std::vector<std::string> kPollQueries{"1: tempbrenner", "1: tempkessel", "2: tempraum"};

// Pumps of one cycle against modules that answer at once: per query the send's pacing and 1,001 pumps
// before the first read, which finds the answer.
std::int64_t cyclePumps() {
    std::int64_t pumps = 0;
    for (const std::string& q : kPollQueries) pumps += 5000 + 1000 * static_cast<std::int64_t>(q.size()) + 1000 + 1001;
    return pumps;
}

// The dialog as the procedure sees it; records when it is told that the port is free.
class WaitingView : public TransferView {
public:
    explicit WaitingView(std::size_t fieldCount) : fields(fieldCount) {}
    std::vector<std::string> fields;
    int released = 0;
    std::vector<std::string> messages;

    std::string fieldText(int index) const override { return fields.at(static_cast<std::size_t>(index)); }
    void setFieldText(int index, const std::string& text) override {
        fields.at(static_cast<std::size_t>(index)) = text;
    }
    void openProgress() override {}
    void showProgress(float) override {}
    void closeProgress() override {}
    MessageAnswer showMessage(const std::string& text, MessageIcon, MessageButtons) override {
        messages.push_back(text);
        return MessageAnswer::Ok;
    }
    void portReleased() override { ++released; }
};

struct DialogCase {
    const char* name;
    const DialogTable* table;
    const char* prefix;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogDuringCycleTest : public ::testing::TestWithParam<DialogCase>, protected test::CycleParts {
protected:
    DialogDuringCycleTest() : table(*GetParam().table), view(table.tags.size()), other(kStorageTable.tags.size()) {
        settings.SettingsDir = dir.str();
        settings.SettingsBaseName = "Einstellungen";
        settings.ComPortNumber = 3;
        settings.RefreshSeconds = 1;
        settings.HeaterPrefix = "1: ";
        settings.ControllerPrefix = "2: ";
        settings.HeaterQueries = {"tempbrenner", "tempkessel"};
        settings.ControllerQueries = {"tempraum"};
        // Every read request "p: tag ?" is answered "tag\r", every poll query "21\r".
        com.responder = [](const std::string& m) -> std::optional<std::string> {
            if (m.ends_with(" ?")) return m.substr(3, m.size() - 5) + "\r";
            return std::string("21\r");
        };
        toggle.toggle();
        cycle = std::make_unique<PollingCycle>(settings, shared, pump, log, dir.str(), clock, window, toggle);
        procedure = std::make_unique<TransferProcedure>(table, view, shared, pump, settings);
        end = std::make_unique<ProgramEnd>(settings, log, shared, *cycle, window);
    }
    ~DialogDuringCycleTest() override { stopLogQuietly(log); }

    std::vector<std::string> readRequests(const DialogTable& t, const char* prefix) const {
        std::vector<std::string> out;
        for (std::string_view tag : t.tags) out.push_back(prefix + std::string(tag) + " ?");
        return out;
    }
    std::vector<std::string> reads() const { return readRequests(table, GetParam().prefix); }
    // Runs `load` in pump `at` of the next cycle, as a menu command would run, and the cycle to its end.
    void cycleWithLoadAt(std::int64_t at, const std::function<void()>& load) {
        const std::int64_t start = pump.count();
        pump.onPump = [&, at, start](std::int64_t n) {
            if (n == start + at) load();
        };
        cycle->run();
        pump.onPump = nullptr;
    }
    void expectFieldsAsRead() const {
        for (std::size_t i = 0; i < table.tags.size(); ++i) EXPECT_EQ(view.fields[i], table.tags[i]);
    }

    TempDir dir;
    const DialogTable& table;
    WaitingView view;
    WaitingView other;
    std::unique_ptr<PollingCycle> cycle;
    std::unique_ptr<TransferProcedure> procedure;
    std::unique_ptr<ProgramEnd> end;
};

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogDuringCycleTest,
                         ::testing::Values(DialogCase{"Heater", &kHeaterTable, "1: "},
                                           DialogCase{"Controller", &kControllerTable, "2: "},
                                           DialogCase{"Storage", &kStorageTable, "1: "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The load comes back at once without touching the port, the cycle runs exactly as without it, and the
// ticks until the dialog has read are dropped; then the dialog reads every field, and polling goes on.
TEST_P(DialogDuringCycleTest, LoadInACyclesPumpWaitsForItsEndThenReadsEveryField) {
    std::optional<AfterPass> loaded;
    int releasedInside = -1;
    cycleWithLoadAt(9000, [&] {
        loaded = procedure->readAll();
        EXPECT_EQ(procedure->send(), AfterPass::Refused) << "nothing read yet";
        EXPECT_EQ(procedure->startUp(), AfterPass::Refused);
    });
    ASSERT_EQ(loaded, AfterPass::Waiting);
    releasedInside = view.released;

    EXPECT_EQ(com.messages, kPollQueries);
    EXPECT_EQ(pump.count(), cyclePumps()) << "the load pumped nothing inside the cycle";
    EXPECT_EQ(releasedInside, 1) << "told once, when the cycle closed the port";
    EXPECT_EQ(window.samples.size(), 1u);
    EXPECT_TRUE(procedure->waiting());

    cycle->run();  // a tick before the dialog has read
    EXPECT_EQ(com.opens, 1);

    EXPECT_EQ(procedure->readAll(), AfterPass::StayOpen);
    std::vector<std::string> expected = kPollQueries;
    for (const std::string& r : reads()) expected.push_back(r);
    EXPECT_EQ(com.messages, expected);
    expectFieldsAsRead();
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(procedure->waiting());
    EXPECT_FALSE(shared.held());

    cycle->run();
    EXPECT_EQ(com.messages.size(), expected.size() + kPollQueries.size()) << "polling goes on";
    EXPECT_EQ(window.samples.size(), 2u);
}

// Closing the dialog while it waits reads nothing, and the ticks poll again at once.
TEST_P(DialogDuringCycleTest, CloseWhileWaitingReadsNothing) {
    cycleWithLoadAt(9000, [&] {
        ASSERT_EQ(procedure->readAll(), AfterPass::Waiting);
        EXPECT_FALSE(procedure->deferClose()) << "nothing runs: the dialog closes at once";
    });
    EXPECT_EQ(view.released, 0);
    EXPECT_FALSE(shared.awaited());

    cycle->run();
    EXPECT_EQ(com.messages.size(), 2 * kPollQueries.size());
    EXPECT_EQ(com.messages.back(), kPollQueries.back());
}

// "Ja" to the quit question while the dialog waits: the cycle stops after its current exchange, the
// program ends once the cycle has left the stack, and the dialog reads nothing.
TEST_P(DialogDuringCycleTest, QuitWhileWaitingEndsWithoutAReading) {
    window.answer = MessageAnswer::Yes;
    pump.onPump = [&](std::int64_t n) {
        if (n == 9000) {
            EXPECT_EQ(procedure->readAll(), AfterPass::Waiting);
        } else if (n == 12000) {
            EXPECT_FALSE(end->requestClose()) << "the cycle is below";
        }
    };
    cycle->run();
    pump.onPump = nullptr;
    EXPECT_EQ(window.closeRequests, 1) << "asked to close again once the cycle had left the stack";
    EXPECT_TRUE(end->requestClose());
    EXPECT_EQ(window.programEnds, 1);

    EXPECT_EQ(procedure->readAll(), AfterPass::Close);
    EXPECT_EQ(com.messages, (std::vector<std::string>{kPollQueries[0]})) << "the cycle's current exchange only";
    EXPECT_FALSE(procedure->waiting());
    EXPECT_FALSE(com.isOpen());
}

// A port that another program holds fails to open: the existing path, nothing read and no word.
TEST_P(DialogDuringCycleTest, PortHeldByAnotherProgramReadsNothingWithoutWaiting) {
    com.openError = PortError::Busy;
    EXPECT_EQ(procedure->readAll(), AfterPass::StayOpen);
    EXPECT_TRUE(com.messages.empty());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(procedure->waiting());
    EXPECT_FALSE(shared.awaited());
}

// Two dialogs loaded in one cycle: the first to read takes the port, the other waits on for that pass
// to end and then reads too; no tick polls in between.
TEST_P(DialogDuringCycleTest, TwoDialogsWaitingReadOneAfterTheOther) {
    TransferProcedure storage(kStorageTable, other, shared, pump, settings);
    cycleWithLoadAt(9000, [&] {
        ASSERT_EQ(procedure->readAll(), AfterPass::Waiting);
        ASSERT_EQ(storage.readAll(), AfterPass::Waiting);
    });
    EXPECT_EQ(view.released, 1);
    EXPECT_EQ(other.released, 1);

    std::optional<AfterPass> secondInside;
    pump.onPump = [&](std::int64_t n) {
        if (secondInside) return;
        secondInside = storage.readAll();
        cycle->run();
        EXPECT_EQ(n, cyclePumps() + 1);
    };
    EXPECT_EQ(procedure->readAll(), AfterPass::StayOpen);
    pump.onPump = nullptr;
    EXPECT_EQ(secondInside, AfterPass::Waiting);
    EXPECT_EQ(other.released, 2);

    EXPECT_EQ(storage.readAll(), AfterPass::StayOpen);
    std::vector<std::string> expected = kPollQueries;
    for (const std::string& r : reads()) expected.push_back(r);
    for (const std::string& r : readRequests(kStorageTable, "1: ")) expected.push_back(r);
    EXPECT_EQ(com.messages, expected);
    EXPECT_EQ(other.fields, (std::vector<std::string>{"minkesseltemp", "maxkesseltemp"}));
    expectFieldsAsRead();
    EXPECT_FALSE(shared.awaited());
}

}  // namespace
}  // namespace vemro
