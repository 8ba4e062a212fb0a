// The settings transfer procedure of the three module dialogs, against a scripted module and a recording dialog.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "core/bus/PortSession.h"
#include "core/modules/ControllerType.h"
#include "core/modules/DialogTables.h"
#include "core/modules/TransferProcedure.h"
#include "core/modules/TransferView.h"
#include "support/Fakes.h"

namespace vemro {
namespace {

using test::CountingPump;
using test::ScriptedPort;

const std::string kReadFailed = "Es k\xF6nnen keine Werte von der Hardware geholt werden.";
const std::string kSendFailed = "Es k\xF6nnen keine Werte an die Hardware geschickt werden.";
// The literals are cut right after \xE4 because a hex escape swallows the hex digits that follow
// it: written in one piece, \xE4 before "digen" would be read as \xE4d. The same holds for the c
// of "chtigen" and for the other split texts below.
const std::string kConfirmation = "ACHTUNG!\rDas \xC4ndern von Werten kann die Anlage besch\xE4"
                                  "digen und die Funktion beeintr\xE4"
                                  "chtigen\r\rTrotzdem speichern?";
const std::string kPortError = "Fehler beim \xF6"
                               "ffnen des COM-Ports";
const std::string kSent = "Einstellungen gesendet";

// The two parts make 99999 pumps. An exchange also costs sendPumps() of its message and 100 more,
// so the tests add sendPumps + 100 + one of these two constants for each attempt.
constexpr std::int64_t kSilentReceive = 1000 + 98999;  // ReceiveAnswer's pumps when nothing arrives
constexpr std::int64_t kPromptReceive = 1001;          // when the answer is waiting at the first read

// Pumps for sending one message, counted from its text as the port records it: 6000 fixed and 1000
// per character. "1: start" has 8 characters and so costs 14000.
std::int64_t sendPumps(const std::string& message) {
    return 5000 + 1000 * static_cast<std::int64_t>(message.size()) + 1000;
}

struct Message {
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
};

// The dialog and its progress window as the procedure sees them; records what it is told to do.
class RecordingView : public TransferView {
public:
    // One text per table tag, in the same order; Rig gives the vector its size. The accessors use
    // at(), so an index outside the table throws instead of reading past the end. Tests that
    // assign here directly bypass setFieldText() and therefore onChange.
    std::vector<std::string> fields;
    // Empty stands for no choice: the heater's check then refuses to send, while the controller
    // sends its writes without a start/stop request.
    std::string startStop;
    std::string type;
    MessageAnswer confirmationAnswer = MessageAnswer::Yes;
    // Called from inside setFieldText(), so whatever it marks is already marked when the procedure
    // goes on. An empty function is skipped, which is how the heater rig runs.
    std::function<void(int)> onChange;              // the dialog's Change handling of a member
    // The box counts as up until this returns, so calls made here reach the procedure in the
    // middle of its pass. The reference points into messages and holds only until another message
    // is added there.
    std::function<void(const Message&)> onMessage;  // runs while the box is up

    std::vector<Message> messages;
    std::vector<float> bar;
    std::vector<std::string> events;  // progress window and messages, in order
    bool progressOpen = false;
    int released = 0;  // portReleased()

    std::string fieldText(int index) const override { return fields.at(static_cast<std::size_t>(index)); }
    // The text is stored before onChange runs, because a handler may read the field again; the
    // controller type test does so to pick the type boxes.
    void setFieldText(int index, const std::string& text) override {
        fields.at(static_cast<std::size_t>(index)) = text;
        if (onChange) onChange(index);
    }
    std::string startStopTag() const override { return startStop; }
    std::string controllerType() const override { return type; }
    // The expectations here and in showProgress() check the order of calls in every test that uses
    // the view: no second window on top of an open one, and no bar value without a window.
    void openProgress() override {
        EXPECT_FALSE(progressOpen);
        progressOpen = true;
        events.push_back("open progress");
    }
    void showProgress(float value) override {
        EXPECT_TRUE(progressOpen);
        bar.push_back(value);
    }
    void closeProgress() override {
        progressOpen = false;
        events.push_back("close progress");
    }
    // The message is recorded before onMessage runs, so a handler sees it in messages and events.
    // Only a YesNo box gives the scripted answer; the others return Ok, so a test can set
    // confirmationAnswer to No without touching the later notices.
    MessageAnswer showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) override {
        messages.push_back({text, icon, buttons});
        events.push_back("message " + text);
        if (onMessage) onMessage(messages.back());
        return buttons == MessageButtons::YesNo ? confirmationAnswer : MessageAnswer::Ok;
    }

    void portReleased() override { ++released; }

    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const Message& m : messages) texts.push_back(m.text);
        return texts;
    }
};

// A module on the bus: answers every message with its entry in `answers` (else "ok\r"), after staying
// silent as often as `silences` says, or never when `silent`.
struct Module {
    // Keyed by the whole message with its prefix, for example "1: maxkesseltemp ?", so a read and
    // a write of the same tag can be answered differently.
    std::map<std::string, std::string> answers;
    // Attempts still to be left unanswered, counted down by operator(). With 2, the first two
    // sendings of that message get nothing and the third is answered; a count above the attempt
    // limit, such as 100, amounts to silence for good.
    std::map<std::string, int> silences;
    bool silent = false;

    // An empty optional means that no answer arrives. The test for silent comes first, so a silent
    // module does not use up the counts in silences.
    std::optional<std::string> operator()(const std::string& message) {
        if (silent) return std::nullopt;
        if (auto s = silences.find(message); s != silences.end() && s->second > 0) {
            --s->second;
            return std::nullopt;
        }
        auto a = answers.find(message);
        return a != answers.end() ? a->second : std::string("ok\r");
    }
};

// One dialog's procedure with everything it talks to.
struct Rig {
    // The procedure is built before the settings are filled in below, so the prefixes must reach
    // it through the settings object it was handed. The handlers installed here capture this, so a
    // Rig has to stay where it was built and must not be copied or moved.
    explicit Rig(const DialogTable& t) : table(t), procedure(t, view, shared, pump, settings) {
        settings.ComPortNumber = 4;
        settings.HeaterPrefix = "1: ";
        settings.ControllerPrefix = "2: ";
        view.fields.assign(t.tags.size(), "");
        // Dialogs are told apart by the address of their table, here and throughout the tests. A
        // copy of a table would not be recognised, which is why the cases carry pointers to the
        // shared tables.
        if (&t == &kControllerTable) view.fields[kControllerTypeField] = std::string(kControllerTypeDesignedText);
        // Controller and storage: filling a field is a Change, which marks it.
        if (&t != &kHeaterTable) view.onChange = [this](int i) { procedure.markChanged(i); };
        // The module is looked up at the time of each message, so tests can change answers,
        // silences and silent after the rig is built, even between two passes.
        com.responder = [this](const std::string& m) { return module(m); };
    }

    // Heater and storage share one prefix and the controller has its own; the values must match
    // those the constructor puts into the settings.
    std::string prefix() const { return &table == &kControllerTable ? "2: " : "1: "; }
    std::string tag(int i) const { return std::string(table.tags[static_cast<std::size_t>(i)]); }
    // For the storage table, member 1 gives "1: maxkesseltemp ?" here and, with the value 70, "1:
    // maxkesseltemp 70" from writeOf(). An empty value leaves the write ending in a blank.
    std::string readOf(int i) const { return prefix() + tag(i) + " ?"; }
    std::string writeOf(int i, const std::string& value) const { return prefix() + tag(i) + " " + value; }
    // The loop runs to flagEntries and not to the number of tags, so a flag that has no field of
    // the same index is seen as well.
    bool anyFlag() const {
        for (int i = 0; i < table.flagEntries; ++i)
            if (procedure.changed(i)) return true;
        return false;
    }

    // Members are initialised in the order of declaration: com needs pump, shared needs com, and
    // procedure takes references to what stands above it. Moving procedure up would hand it
    // objects that do not exist yet.
    const DialogTable& table;
    CountingPump pump;
    ScriptedPort com{pump};
    SharedPort shared{com};
    Settings settings;
    RecordingView view;
    Module module;
    TransferProcedure procedure;
};

struct DialogCase {
    const char* name;
    const DialogTable* table;
    // The heater stops at 99.9 because nine steps of 11.1 are shown and a tenth would make 111.
    float fullBar;  // the bar after reading every field
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name; without it, a
// failing case would be shown as raw bytes.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

const DialogCase kDialogs[] = {
    {"Heater", &kHeaterTable, 99.9f},
    {"Controller", &kControllerTable, 100.0f},
    {"Storage", &kStorageTable, 100.0f},
};

class ReadingTest : public ::testing::TestWithParam<DialogCase> {};

// The name generator makes the case part of the test name, as in
// Dialogs/ReadingTest.<test>/Heater. GoogleTest requires these names to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, ReadingTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ReadingTest, EveryFieldIsAskedForInOrderAndTakesTheAnswerWithoutLineEnd) {
    Rig rig(*GetParam().table);
    std::vector<std::string> expected;
    std::int64_t expectedPumps = 0;
    for (int i = 0; i < static_cast<int>(rig.table.tags.size()); ++i) {
        // The answers differ from field to field (10, 11, 12 and so on), so one that lands in the
        // wrong field is noticed. Both line end characters have to go before the text is stored.
        rig.module.answers[rig.readOf(i)] = std::to_string(10 + i) + "\r\n";
        expected.push_back(rig.readOf(i));
        // With an answer waiting, a read costs its send, 100 pumps and 1001 for receiving; no
        // pause follows it, unlike a write.
        expectedPumps += sendPumps(rig.readOf(i)) + 100 + kPromptReceive;
    }

    EXPECT_EQ(rig.procedure.readAll(), AfterPass::StayOpen);

    EXPECT_EQ(rig.com.messages, expected);
    EXPECT_EQ(rig.pump.count(), expectedPumps);
    for (int i = 0; i < static_cast<int>(rig.table.tags.size()); ++i)
        EXPECT_EQ(rig.view.fields[static_cast<std::size_t>(i)], std::to_string(10 + i));
    // For controller and storage, each stored answer has set a flag through onChange, so the pass
    // has to clear the flags after filling the fields.
    EXPECT_FALSE(rig.anyFlag()) << "the changes made by reading are forgotten";
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"open progress", "close progress"}));
    EXPECT_FLOAT_EQ(rig.view.bar.back(), GetParam().fullBar);
    EXPECT_FALSE(rig.com.isOpen());
    EXPECT_FALSE(rig.shared.held());
    EXPECT_FALSE(rig.procedure.busy());
}

TEST_P(ReadingTest, SilentModuleIsAskedForTheFirstFieldFiveTimesThenWarned) {
    Rig rig(*GetParam().table);
    rig.module.silent = true;
    const std::vector<std::string> designed = rig.view.fields;

    EXPECT_EQ(rig.procedure.readAll(), AfterPass::StayOpen);

    // A field without an answer is asked for again and the pass does not move on; the fifth
    // failure ends it, so no other field is ever requested.
    EXPECT_EQ(rig.com.messages, std::vector<std::string>(5, rig.readOf(0)));
    EXPECT_EQ(rig.pump.count(), 5 * (sendPumps(rig.readOf(0)) + 100 + kSilentReceive));
    EXPECT_EQ(rig.view.fields, designed);
    ASSERT_EQ(rig.view.messages.size(), 1u);
    EXPECT_EQ(rig.view.messages[0].text, kReadFailed);
    EXPECT_EQ(rig.view.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(rig.view.messages[0].buttons, MessageButtons::Ok);
    // The warning appears while the progress window is still open; the window closes after it.
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"open progress", "message " + kReadFailed, "close progress"}));
    // A failed attempt takes back the step it added. The bar is a sum of floats, so a small
    // tolerance is needed around zero.
    EXPECT_NEAR(rig.view.bar.back(), 0.0f, 1e-4) << "every step taken back";
    // The port is given back after a failed pass too.
    EXPECT_EQ(rig.com.closes, 1);
}

// A session of this program holds the port (the polling cycle, another dialog): the load touches
// nothing and waits; the holder's close tells it, and the next load reads.
TEST_P(ReadingTest, PortHeldByThisProgramWaitsUntilReleasedThenReads) {
    Rig rig(*GetParam().table);
    // The session object is what holds the port: it has to stay alive through both loads, and
    // close() on it ends the wait.
    PortSession polling = rig.shared.open(4, true);
    ASSERT_TRUE(polling);
    const std::vector<std::string> designed = rig.view.fields;

    EXPECT_EQ(rig.procedure.readAll(), AfterPass::Waiting);
    EXPECT_EQ(rig.procedure.readAll(), AfterPass::Waiting) << "a second load waits on";

    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.view.fields, designed);
    EXPECT_TRUE(rig.view.events.empty()) << "no progress window while waiting";
    EXPECT_EQ(rig.pump.count(), 0);
    // The refused load leaves its mark in the shared port, and that is what turns the later close
    // into a portReleased() call.
    EXPECT_TRUE(rig.shared.awaited());
    EXPECT_EQ(rig.view.released, 0);
    EXPECT_TRUE(polling);
    EXPECT_EQ(rig.com.closes, 0);

    // The view is told during close() itself, so the count is checked right after it. The view
    // here does not start a load of its own; the test does that next.
    polling.close();
    EXPECT_EQ(rig.view.released, 1);
    EXPECT_EQ(rig.procedure.readAll(), AfterPass::StayOpen);
    EXPECT_EQ(rig.com.messages.size(), rig.table.tags.size());
    EXPECT_FALSE(rig.shared.awaited());
    EXPECT_EQ(rig.view.released, 1) << "a pass's own close tells nobody";
}

// Another program holds the port, or the device is missing: nothing is read, without a message.
TEST_P(ReadingTest, PortThatCannotBeOpenedReadsNothingSaysNothing) {
    for (PortError fault : {PortError::Busy, PortError::NoDevice}) {
        // A new rig for each fault, so that events and recorded writes are not carried over from
        // the one before.
        Rig rig(*GetParam().table);
        rig.com.openError = fault;
        const std::vector<std::string> designed = rig.view.fields;

        EXPECT_EQ(rig.procedure.readAll(), AfterPass::StayOpen);

        EXPECT_TRUE(rig.com.writes.empty());
        EXPECT_TRUE(rig.view.messages.empty());
        EXPECT_EQ(rig.view.fields, designed);
        // Unlike a port held by this program, a failed open gets as far as the progress window,
        // and it leaves nothing waiting for a release.
        EXPECT_EQ(rig.view.events, (std::vector<std::string>{"open progress", "close progress"}));
        EXPECT_FALSE(rig.shared.awaited());
    }
}

TEST(HeaterReading, FailuresAddUpAcrossFields) {
    Rig rig(kHeaterTable);
    // Two failures at field 2 and three at field 7 make the five that end the pass, although
    // neither field fails five times by itself.
    rig.module.silences[rig.readOf(2)] = 2;
    rig.module.silences[rig.readOf(7)] = 3;
    for (int i = 0; i < 10; ++i) rig.module.answers[rig.readOf(i)] = "v" + std::to_string(i) + "\r";

    rig.procedure.readAll();

    // Fields 0 and 1 are asked once, field 2 three times, fields 3 to 6 once and field 7 three
    // times: 12 messages. Field 7 stays empty since its third failure is the fifth in all, and
    // fields 8 and 9 are not reached.
    EXPECT_EQ(rig.com.messages.size(), 2u + 3u + 4u + 3u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(rig.view.fields[static_cast<std::size_t>(i)], i < 7 ? "v" + std::to_string(i) : "") << i;
    EXPECT_EQ(rig.view.messageTexts(), std::vector<std::string>{kReadFailed});
}

TEST(HeaterReading, BarShows99Point9AfterNineFieldsAndTheTenthStepIsNotApplied) {
    Rig rig(kHeaterTable);
    // The module has no answers set and so replies "ok" to all ten reads; the pass succeeds and
    // the bar moves upward only.
    rig.procedure.readAll();
    ASSERT_EQ(rig.view.bar.size(), 9u);
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(rig.view.bar[k], 11.1 * static_cast<double>(k + 1), 1e-4);
    EXPECT_FLOAT_EQ(rig.view.bar.back(), 99.9f);
}

TEST(HeaterReading, KeyDownMarksAreClearedByTheRead) {
    Rig rig(kHeaterTable);
    // The heater rig has no onChange, so the marks are set by hand. Index 10 lies beyond the ten
    // fields 0 to 9, and the read has to leave no flag standing there either.
    rig.procedure.markChanged(3);
    rig.procedure.markChanged(10);
    rig.procedure.readAll();
    EXPECT_FALSE(rig.anyFlag());
}

TEST(ControllerReading, TypeReportWithLineEndStillSelectsTheTypeBoxes) {
    Rig rig(kControllerTable);
    std::optional<ControllerTypeBoxes> boxes;
    // Replaces the handler installed by Rig, so it has to call markChanged() itself to keep the
    // controller's behaviour. It runs once the line end is gone: the report "1\r" is looked up as
    // "1".
    rig.view.onChange = [&](int i) {
        rig.procedure.markChanged(i);
        if (i == kControllerTypeField) {
            if (auto b = typeBoxesForReport(rig.view.fields[kControllerTypeField])) boxes = b;
        }
    };
    rig.module.answers[rig.readOf(kControllerTypeField)] = "1\r";

    rig.procedure.readAll();

    EXPECT_EQ(rig.view.fields[kControllerTypeField], "1");
    ASSERT_TRUE(boxes);
    EXPECT_TRUE(boxes->zweipunktRegler);
    EXPECT_FALSE(boxes->pRegler);
    EXPECT_EQ(rig.view.type, "") << "the read never chooses the type";
}

// Sending ------------------------------------------------------------------------------------------

// Readies a dialog so that its check passes.
void passCheck(Rig& rig) {
    // The assignments go past setFieldText(), so no flag is set and each test marks the members it
    // wants sent. A start choice also makes the heater and the controller send a start request
    // after their writes.
    rig.view.startStop = "start";
    rig.view.type = "k";
    // Minimum 40 and maximum 60 satisfy the band check. The whole vector is replaced, so field
    // texts set before this call are lost for the storage dialog.
    if (&rig.table == &kStorageTable) rig.view.fields = {"40", "60"};
}

struct CheckCase {
    const char* name;
    const DialogTable* table;
    // The text expected when the rig is used as built: no start/stop choice for the heater, no
    // type for the controller, two empty limits for the storage.
    std::string message;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class SendingCheckTest : public ::testing::TestWithParam<CheckCase> {};

INSTANTIATE_TEST_SUITE_P(Dialogs, SendingCheckTest,
                         ::testing::Values(CheckCase{"Heater", &kHeaterTable, "Start/Stop muss ausgew\xE4hlt sein"},
                                           CheckCase{"Controller", &kControllerTable,
                                                     "Es muss ein Reglertyp ausgew\xE4hlt werden."},
                                           CheckCase{"Storage", &kStorageTable,
                                                     "Der Minimalwert kann nicht gr\xF6\xDF"
                                                     "er sein als der "
                                                     "Maximalwert."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SendingCheckTest, FailedCheckShowsOnlyItsMessageAndTouchesNoPort) {
    // passCheck() is left out on purpose, since the untouched rig fails the check of all three
    // dialogs.
    Rig rig(*GetParam().table);
    rig.procedure.markChanged(0);

    EXPECT_EQ(rig.procedure.send(), AfterPass::StayOpen);

    // One message means that the check comes before the confirmation: a refused send does not ask
    // whether to save.
    ASSERT_EQ(rig.view.messages.size(), 1u);
    EXPECT_EQ(rig.view.messages[0].text, GetParam().message);
    EXPECT_EQ(rig.view.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(rig.com.opens, 0);
    // The mark survives, so the change still goes out with the next send that passes the check.
    EXPECT_TRUE(rig.procedure.changed(0));
}

class SendingTest : public ::testing::TestWithParam<DialogCase> {};

INSTANTIATE_TEST_SUITE_P(Dialogs, SendingTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SendingTest, NoToTheConfirmationSendsNothingAndKeepsTheMarks) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.procedure.markChanged(1);
    rig.view.confirmationAnswer = MessageAnswer::No;

    EXPECT_EQ(rig.procedure.send(), AfterPass::StayOpen);

    ASSERT_EQ(rig.view.messages.size(), 1u);
    EXPECT_EQ(rig.view.messages[0].text, kConfirmation);
    EXPECT_EQ(rig.view.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(rig.view.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(rig.com.opens, 0);
    EXPECT_TRUE(rig.procedure.changed(1));

    // The second send works without marking again, which shows that the flag kept after No is the
    // one that gets written.
    rig.view.confirmationAnswer = MessageAnswer::Yes;
    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);
    ASSERT_FALSE(rig.com.messages.empty());
    // For heater and controller field 1 is empty, so the expected write is prefix, tag and one
    // blank; for the storage it carries 60.
    EXPECT_EQ(rig.com.messages[0], rig.writeOf(1, rig.view.fields[1]));
}

TEST_P(SendingTest, PortHeldByAnotherSessionGivesThePortErrorAndTheDialogStays) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.procedure.markChanged(0);
    PortSession polling = rig.shared.open(4, true);

    // Sending does not wait for the holder as readAll() does: it reports the port error and leaves
    // the dialog open with its marks, so the user can try again.
    EXPECT_EQ(rig.procedure.send(), AfterPass::StayOpen);

    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"message " + kConfirmation, "open progress",
                                                         "message " + kPortError, "close progress"}));
    EXPECT_EQ(rig.view.messages.back().icon, MessageIcon::Error);
    EXPECT_TRUE(rig.com.writes.empty());
    // The port is still open because the polling session holds it; a pass that got no session must
    // not close someone else's.
    EXPECT_TRUE(rig.com.isOpen());
    EXPECT_EQ(rig.com.closes, 0);
    EXPECT_TRUE(rig.procedure.changed(0));
}

TEST_P(SendingTest, PortThatCannotBeOpenedGivesThePortError) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.com.openError = PortError::Busy;
    EXPECT_EQ(rig.procedure.send(), AfterPass::StayOpen);
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kPortError}));
    EXPECT_FALSE(rig.com.isOpen());
}

TEST_P(SendingTest, FlaggedFieldsGoOutInOrderWithoutLineEndsEachFollowedByThreePauses) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    const bool storage = &rig.table == &kStorageTable;
    if (&rig.table != &kHeaterTable) rig.view.startStop = "";  // the writes alone; the heater needs a choice
    rig.view.fields[0] = "2\r";                                // a line end left in the text never travels
    // An empty field goes out as prefix, tag and one blank; the tank's band check needs a maximum.
    rig.view.fields[1] = storage ? "9\n" : "";
    // Marked in reverse, so that the expected order 0, 1 can come only from the table and not from
    // the order of the edits.
    rig.procedure.markChanged(1);
    rig.procedure.markChanged(0);

    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    std::vector<std::string> expected{rig.writeOf(0, "2"), rig.writeOf(1, storage ? "9" : "")};
    std::int64_t expectedPumps = 0;
    // A write costs a read's exchange plus 3000 pumps for the pauses after it. The heater's start
    // request below has its 3000 in addition to those of the last write.
    for (const std::string& m : expected) expectedPumps += sendPumps(m) + 100 + kPromptReceive + 3000;
    if (&rig.table == &kHeaterTable) {
        expected.push_back("1: start");
        expectedPumps += 3000 + sendPumps("1: start") + 100 + kPromptReceive;
    }
    EXPECT_EQ(rig.com.messages, expected);
    EXPECT_EQ(rig.pump.count(), expectedPumps);
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
    EXPECT_EQ(rig.view.messages.back().icon, MessageIcon::None);
    EXPECT_EQ(rig.view.events.back(), "message " + kSent);
    EXPECT_FALSE(rig.com.isOpen());
}

// A restore flags exactly the members it was given; OK then writes those, in the dialog's order, and
// no member that the snapshot left as it was read. Edits before the restore are undone.
TEST_P(SendingTest, RestoreSendsOnlyTheRestoredMembersInOrder) {
    Rig rig(*GetParam().table);
    for (int i = 0; i < static_cast<int>(rig.table.tags.size()); ++i)
        rig.module.answers[rig.readOf(i)] = std::to_string(40 + i) + "\r";
    rig.module.silences[rig.readOf(1)] = 1;  // one failed attempt: the member is still read
    ASSERT_EQ(rig.procedure.readAll(), AfterPass::StayOpen);
    // A copy, so that it still holds the first reading when restore() and send() have run.
    const FieldValues read = rig.procedure.readValues();
    ASSERT_EQ(read[1], "41");
    passCheck(rig);
    if (&rig.table != &kHeaterTable) rig.view.startStop = "";
    // passCheck() has overwritten the storage fields, so the texts are put back as they were read.
    // Direct assignment sets no flags.
    rig.view.fields = std::vector<std::string>(rig.table.tags.size(), "");
    // The dereference needs every member to have a value, which holds because the pass above read
    // them all.
    for (int i = 0; i < static_cast<int>(read.size()); ++i)
        rig.view.fields[static_cast<std::size_t>(i)] = *read[static_cast<std::size_t>(i)];
    rig.view.fields[0] = "edited";
    rig.procedure.markChanged(0);

    // Differs from the reading in member 1 alone, 47 instead of 41, so a write of any other member
    // would show up as a mistake.
    FieldValues snapshot = read;
    snapshot[1] = "47";
    rig.procedure.restore({1}, snapshot);
    // Drops the requests of the reading pass, so that the comparison at the end sees just what
    // send() writes.
    rig.com.messages.clear();

    EXPECT_EQ(rig.view.fields[0], "40") << "an edit before the restore is undone";
    EXPECT_EQ(rig.view.fields[1], "47");
    // The flag of the edited member 0 is gone as well, and for controller and storage the
    // refilling of the fields, which marks them through onChange, leaves no extra flags.
    for (int i = 0; i < rig.table.flagEntries; ++i) EXPECT_EQ(rig.procedure.changed(i), i == 1) << i;
    if (&rig.table == &kStorageTable) rig.view.fields = {"40", "47"};
    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);
    std::vector<std::string> expected{rig.writeOf(1, "47")};
    if (&rig.table == &kHeaterTable) expected.push_back("1: start");
    EXPECT_EQ(rig.com.messages, expected);
}

TEST_P(ReadingTest, ReadValuesHoldWhatWasReadAndNothingWhereTheReadFailed) {
    Rig rig(*GetParam().table);
    EXPECT_FALSE(rig.procedure.readAnything());
    rig.module.answers[rig.readOf(0)] = "12\r";
    // Five silences reach the attempt limit at member 1. The list still has one entry per tag,
    // with the unread ones empty, so "not read" stays distinct from an empty answer.
    rig.module.silences[rig.readOf(1)] = 5;  // the pass ends at member 1
    rig.procedure.readAll();
    ASSERT_EQ(rig.procedure.readValues().size(), rig.table.tags.size());
    EXPECT_EQ(rig.procedure.readValues()[0], "12");
    for (std::size_t i = 1; i < rig.table.tags.size(); ++i) EXPECT_FALSE(rig.procedure.readValues()[i]) << i;
    EXPECT_TRUE(rig.procedure.readAnything());
}

TEST_P(SendingTest, NothingMarkedSendsOnlyTheStartStopRequest) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.view.startStop = "stop";

    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    // The storage dialog has no start/stop request, so even with "stop" set it sends nothing and
    // still ends with the notice that the settings were sent.
    const std::vector<std::string> expected =
        &rig.table == &kStorageTable ? std::vector<std::string>{} : std::vector<std::string>{rig.prefix() + "stop"};
    EXPECT_EQ(rig.com.messages, expected);
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
}

TEST_P(SendingTest, SilentModuleEndsThePassAtTheFifthUnansweredWrite) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.view.fields[1] = "70";
    rig.procedure.markChanged(1);
    rig.module.silent = true;

    // The dialog closes although the writes failed, whereas a port that cannot be opened keeps it
    // open.
    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    const std::string write = rig.writeOf(1, "70");
    EXPECT_EQ(rig.com.messages, std::vector<std::string>(5, write)) << "no start/stop request";
    // Three pauses after each of the first four attempts; the fifth ends the pass at once.
    EXPECT_EQ(rig.pump.count(), 5 * (sendPumps(write) + 100 + kSilentReceive) + 4 * 3000);
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"message " + kConfirmation, "open progress",
                                                         "message " + kSendFailed, "close progress"}));
    EXPECT_EQ(rig.view.messages.back().icon, MessageIcon::Warning);
    EXPECT_FALSE(rig.com.isOpen());
}

TEST(HeaterSending, BarRisesWhenSentFallsWhenUnansweredAndStartsAgainFromZeroForStartStop) {
    Rig rig(kHeaterTable);
    passCheck(rig);
    rig.procedure.markChanged(0);
    rig.procedure.markChanged(1);
    // The heater's fields are empty in this test, so the write to silence is the one with an empty
    // value.
    rig.module.silences[rig.writeOf(1, "")] = 1;
    rig.procedure.send();
    // Each sending adds 8.3 and an unanswered one takes it back: 8.3 for member 0, then 16.6, 8.3
    // and 16.6 for member 1 with its one retry. The start request sets the bar to 0 and adds 20.
    const std::vector<float> expected{8.3f, 16.6f, 8.3f, 16.6f, 0.0f, 20.0f};
    ASSERT_EQ(rig.view.bar.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(rig.view.bar[k], expected[k], 1e-4) << k;
}

TEST(HeaterSending, StartStopRequestIsTriedAtMostFiveTimesWithoutMessage) {
    struct Case {
        bool answered;
        std::size_t attempts;
    };
    for (const Case c : {Case{true, 1}, Case{false, 5}}) {
        Rig rig(kHeaterTable);
        passCheck(rig);
        // Any count of five or more would do here, because the fifth attempt is the last.
        if (!c.answered) rig.module.silences["1: start"] = 100;

        EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

        EXPECT_EQ(rig.com.messages, std::vector<std::string>(c.attempts, "1: start"));
        const std::int64_t receive = c.answered ? kPromptReceive : kSilentReceive;
        // An answered attempt costs 3000 + 14000 + 100 + 1001 = 18101 pumps. Five silent ones cost
        // 117099 each, 585495 together.
        EXPECT_EQ(rig.pump.count(),
                  static_cast<std::int64_t>(c.attempts) * (3000 + sendPumps("1: start") + 100 + receive));
        EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
        EXPECT_FLOAT_EQ(rig.view.bar.back(), 20.0f * static_cast<float>(c.attempts));
    }
}

TEST(ControllerSending, UnansweredWritesAndStartStopAttemptsShareTheLimitOfFive) {
    Rig rig(kControllerTable);
    passCheck(rig);
    rig.view.fields[1] = "3";
    rig.procedure.markChanged(1);
    // Two unanswered writes leave three of the five failures for the start request: the write goes
    // out three times, the third one answered, and then "2: start" three times. The pass ends with
    // the send warning.
    rig.module.silences[rig.writeOf(1, "3")] = 2;
    rig.module.silences["2: start"] = 100;

    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    std::vector<std::string> expected(3, rig.writeOf(1, "3"));
    expected.insert(expected.end(), 3, "2: start");
    EXPECT_EQ(rig.com.messages, expected);
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSendFailed}));
}

TEST(ControllerSending, BarIsNotResetForTheStartStopRequestAndStopsAtFull) {
    Rig rig(kControllerTable);
    passCheck(rig);
    for (int i = 0; i < 3; ++i) rig.procedure.markChanged(i);
    rig.module.silences["2: start"] = 2;
    rig.procedure.send();
    // Three writes bring the bar to 60 and the start attempts continue from there. Two of them
    // reach 100; the third, which is answered, would make 120 and is not shown. An unanswered
    // start attempt takes nothing back.
    EXPECT_EQ(rig.view.bar, (std::vector<float>{20.0f, 40.0f, 60.0f, 80.0f, 100.0f}));
    EXPECT_EQ(rig.com.messages.size(), 3u + 3u);
}

TEST(ControllerSending, NeitherStartNorStopSkipsTheRequest) {
    Rig rig(kControllerTable);
    // A type is needed to pass the controller's check, while startStop stays empty, which that
    // check accepts.
    rig.view.type = "z";
    rig.view.fields[0] = "5";
    rig.procedure.markChanged(0);

    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    EXPECT_EQ(rig.com.messages, std::vector<std::string>{"2: kfaktor 5"});
    // The 12 characters cost 18000 pumps, and with 100, 1001 and 3000 the pass takes 22101. The
    // further 3000 that belong to a start request are absent.
    EXPECT_EQ(rig.pump.count(), sendPumps("2: kfaktor 5") + 100 + kPromptReceive + 3000);
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
}

TEST(ControllerSending, TypeMemberAndItsFlagAreNeverSent) {
    Rig rig(kControllerTable);
    passCheck(rig);
    // The type member is read from the module like the others but has no write, so neither of
    // these marks produces a message.
    rig.procedure.markChanged(kControllerTypeField);
    rig.procedure.markChanged(kControllerTypeFlag);
    rig.procedure.send();
    EXPECT_EQ(rig.com.messages, std::vector<std::string>{"2: start"});
}

TEST(StorageSending, BandIsCheckedOnBothFieldsButOnlyTheMarkedOneIsSent) {
    Rig rig(kStorageTable);
    // The band is wrong through the pair 60 and 40, though just the maximum is marked. The flag
    // outlives the refused send, so the corrected 70 goes out below without being marked again.
    rig.view.fields = {"60", "40"};
    rig.procedure.markChanged(1);
    EXPECT_EQ(rig.procedure.send(), AfterPass::StayOpen);
    EXPECT_EQ(rig.com.opens, 0);

    rig.view.fields[1] = "70";
    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);
    EXPECT_EQ(rig.com.messages, std::vector<std::string>{"1: maxkesseltemp 70"});
    EXPECT_EQ(rig.view.bar, std::vector<float>{50.0f});
}

// Heater start-up ----------------------------------------------------------------------------------

TEST(HeaterStartUp, OneAttemptAnsweredOrNotThenTheNoticeAndTheDialogCloses) {
    for (bool silent : {false, true}) {
        Rig rig(kHeaterTable);
        // The mark must have no effect: start-up sends its own request and leaves changed members
        // alone. It also needs no start/stop choice, so passCheck() is not called.
        rig.procedure.markChanged(0);
        rig.module.silent = silent;

        EXPECT_EQ(rig.procedure.startUp(), AfterPass::Close);

        EXPECT_EQ(rig.com.messages, std::vector<std::string>{"1: anlauf"});
        // "1: anlauf" has 9 characters: 3000 + 15000 + 100 + 1001 = 19101 pumps when answered and
        // 118099 when silent. A silent module is not asked again.
        EXPECT_EQ(rig.pump.count(), 3000 + sendPumps("1: anlauf") + 100 + (silent ? kSilentReceive : kPromptReceive));
        EXPECT_EQ(rig.view.bar, std::vector<float>{100.0f});
        EXPECT_EQ(rig.view.events, (std::vector<std::string>{"open progress", "close progress", "message " + kSent}));
        EXPECT_EQ(rig.view.messages[0].icon, MessageIcon::None);
        EXPECT_FALSE(rig.com.isOpen());
    }
}

TEST(HeaterStartUp, PortHeldGivesThePortErrorNoNoticeAndTheDialogCloses) {
    Rig rig(kHeaterTable);
    PortSession polling = rig.shared.open(4);
    // Start-up closes the dialog even after a port error, where send() would keep it open.
    EXPECT_EQ(rig.procedure.startUp(), AfterPass::Close);
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"open progress", "message " + kPortError, "close progress"}));
    EXPECT_EQ(rig.view.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(rig.com.writes.empty());
    EXPECT_TRUE(rig.com.isOpen());
}

// Re-entrancy --------------------------------------------------------------------------------------

TEST(Reentrancy, EntryPointsArrivingDuringASendingPassAreRefused) {
    Rig rig(kHeaterTable);
    passCheck(rig);
    std::vector<AfterPass> nested;
    // The whole pass takes 18101 pumps, so pump 2000 falls well inside it. The handler acts at
    // that one count, and refused calls must return without pumping or showing anything.
    rig.pump.onPump = [&](std::int64_t n) {
        if (n != 2000) return;
        EXPECT_TRUE(rig.procedure.busy());
        nested.push_back(rig.procedure.send());
        nested.push_back(rig.procedure.startUp());
        nested.push_back(rig.procedure.readAll());
    };

    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    EXPECT_EQ(nested, std::vector<AfterPass>(3, AfterPass::Refused));
    EXPECT_EQ(rig.com.messages, std::vector<std::string>{"1: start"});
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
    EXPECT_FALSE(rig.procedure.busy());
}

TEST(Reentrancy, CloseDuringReadingIsDeferredUntilThePassEnds) {
    Rig rig(kStorageTable);
    bool deferred = false;
    rig.pump.onPump = [&](std::int64_t n) {
        // The pass is not cut short: both storage fields are still read, and the request shows in
        // the result, Close instead of StayOpen.
        if (n == 100) deferred = rig.procedure.deferClose();
    };

    EXPECT_EQ(rig.procedure.readAll(), AfterPass::Close);

    EXPECT_TRUE(deferred);
    EXPECT_EQ(rig.com.messages.size(), 2u) << "the pass ran to its end";
    EXPECT_FALSE(rig.com.isOpen());
}

TEST(Reentrancy, CloseWhileTheConfirmationIsUpClosesTheDialogAfterNo) {
    Rig rig(kControllerTable);
    passCheck(rig);
    rig.view.confirmationAnswer = MessageAnswer::No;
    // The pass counts as running from the confirmation on, before a port is opened, so a close at
    // that point is deferred. No alone would give StayOpen.
    rig.view.onMessage = [&](const Message&) { EXPECT_TRUE(rig.procedure.deferClose()); };
    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);
}

TEST(Reentrancy, CloseOutsideAPassIsNotDeferredAndAnOldRequestIsForgotten) {
    Rig rig(kStorageTable);
    // The false result tells the caller to close the dialog itself, since no pass will do it
    // later.
    EXPECT_FALSE(rig.procedure.deferClose());
    rig.pump.onPump = [&](std::int64_t n) {
        if (n == 1) rig.procedure.deferClose();
    };
    EXPECT_EQ(rig.procedure.readAll(), AfterPass::Close);
    rig.pump.onPump = nullptr;
    // The request belonged to the pass before; if it were kept, this load would close the dialog
    // without having been asked.
    EXPECT_EQ(rig.procedure.readAll(), AfterPass::StayOpen);
}

// The program's end -----------------------------------------------------------------------------

// Where the end is requested in the first exchange of a reading pass: during the send, during the wait
// for the answer, and from a module that stays silent (which would otherwise end in the warning).
struct EndCase {
    const char* name;
    bool silent;
    // Must fall within the first exchange, as the test expects a single message. With a prompt
    // answer, 100 + 1001 pumps follow the send, so the waiting case has a narrow window: a change
    // to the first tag's length or to the pump counts means choosing it again.
    std::int64_t atPump;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ReadingEndTest : public ::testing::TestWithParam<EndCase> {};

INSTANTIATE_TEST_SUITE_P(Points, ReadingEndTest,
                         ::testing::Values(EndCase{"DuringTheSend", false, 3000},
                                           EndCase{"WaitingForTheAnswer", false, 20600},
                                           EndCase{"SilentModule", true, 40000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ReadingEndTest, ReadingPassStopsAfterItsCurrentExchangeWithoutAMessage) {
    Rig rig(kHeaterTable);
    rig.module.silent = GetParam().silent;
    bool inUse = false;
    rig.pump.onPump = [&](std::int64_t n) {
        if (n != GetParam().atPump) return;
        // Has to be read before the request, while the pass still holds its session; the check
        // after the pass expects the opposite.
        inUse = rig.shared.inUse();
        rig.shared.requestEnd();
    };

    EXPECT_EQ(rig.procedure.readAll(), AfterPass::Close);

    EXPECT_TRUE(inUse);
    EXPECT_EQ(rig.com.messages, std::vector<std::string>{rig.readOf(0)});
    // The exchange is finished without further pumps, even when the request comes in the middle of
    // the send; the message is still recorded whole.
    EXPECT_EQ(rig.pump.count(), GetParam().atPump) << "no pump after the request";
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"open progress", "close progress"}));
    EXPECT_FALSE(rig.com.isOpen());
    EXPECT_FALSE(rig.shared.inUse());
    EXPECT_FALSE(rig.procedure.busy());
}

TEST_P(SendingTest, SendingPassRunsToItsEndAfterTheEndIsRequested) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.procedure.markChanged(0);
    rig.procedure.markChanged(1);
    // Built before the pass from the texts as they stand; the heater's and controller's writes
    // have empty values apart from the controller's type field, which is not among these two
    // unless the table places it there.
    std::vector<std::string> expected{rig.writeOf(0, rig.view.fields[0]), rig.writeOf(1, rig.view.fields[1])};
    if (&rig.table != &kStorageTable) expected.push_back(rig.prefix() + "start");
    // Pump 2000 comes during the first write. Unlike a reading pass, the remaining marked member,
    // the start request and the final notice still follow, so the module is not left with half of
    // the settings.
    rig.pump.onPump = [&](std::int64_t n) {
        if (n == 2000) rig.shared.requestEnd();
    };

    EXPECT_EQ(rig.procedure.send(), AfterPass::Close);

    EXPECT_EQ(rig.com.messages, expected);
    EXPECT_EQ(rig.view.messageTexts(), (std::vector<std::string>{kConfirmation, kSent}));
    EXPECT_FALSE(rig.com.isOpen());
    EXPECT_FALSE(rig.shared.inUse());
}

TEST_P(SendingTest, NoPassStartsOnceTheEndIsRequested) {
    Rig rig(*GetParam().table);
    passCheck(rig);
    rig.procedure.markChanged(0);
    rig.shared.requestEnd();

    // A load answers Close, so that its dialog goes away, while send and start-up are refused;
    // none of them opens the port, a window or a message.
    EXPECT_EQ(rig.procedure.readAll(), AfterPass::Close);
    EXPECT_EQ(rig.procedure.send(), AfterPass::Refused);
    EXPECT_EQ(rig.procedure.startUp(), AfterPass::Refused);

    EXPECT_EQ(rig.com.opens, 0);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_TRUE(rig.view.events.empty());
    EXPECT_EQ(rig.pump.count(), 0);
}

}  // namespace
}  // namespace vemro
