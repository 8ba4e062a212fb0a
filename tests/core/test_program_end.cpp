// The program's end: the quit question with the ticks held, and the close once nothing of the bus is on
// the stack, in every state the program can be in when "Ja" is answered.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "core/bus/PortSession.h"
#include "core/config/ProfileFile.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/ProgramEnd.h"
#include "support/Fakes.h"
#include "support/MonitorFakes.h"
#include "support/ProgramTexts.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

using test::readBytes;
using test::RecordingMainWindow;
using test::TempDir;

constexpr char kHeaderLine[] = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n";

class ProgramEndTest : public ::testing::Test, protected test::CycleParts {
protected:
    void SetUp() override {
        settings.SettingsDir = dir.str();
        settings.SettingsBaseName = "Einstellungen";
        settings.ComPortNumber = 3;
        settings.RefreshSeconds = 2;
        settings.LoggingEnabled = true;
        settings.HeaterPrefix = "1: ";
        settings.ControllerPrefix = "2: ";
        settings.HeaterQueries = {"tempbrenner", "tempkessel"};
        settings.ControllerQueries = {"tempraum"};
        com.responder = [this](const std::string& message) -> std::optional<std::string> {
            if (silent) return std::nullopt;
            return message == "2: tempraum" ? "21\r" : "65\r";
        };
        toggle.toggle();
        ASSERT_TRUE(StartLog(log, dir.str(), clock));
        logPath = log.path;
    }
    void TearDown() override { stopLogQuietly(log); }

    std::string saved(const char* key) const { return ReadIni(dir.str(), "Einstellungen", "Programm", key); }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : window.messages) texts.push_back(m.text);
        return texts;
    }
    // The close is done: settings saved, log and chart closed, the end reported once.
    void expectEnded() const {
        EXPECT_TRUE(end.ended());
        EXPECT_TRUE(window.commandsDisabled);
        EXPECT_EQ(window.programEnds, 1);
        EXPECT_EQ(window.chartCloses, 1);
        EXPECT_FALSE(log.open);
        EXPECT_EQ(saved("COMPort"), "3");
        EXPECT_EQ(saved("AkInterval"), "2");
        EXPECT_EQ(saved("Logging"), "True");
        EXPECT_FALSE(com.isOpen());
    }
    void expectNothingEnded() const {
        EXPECT_FALSE(end.ended());
        EXPECT_FALSE(window.commandsDisabled);
        EXPECT_EQ(window.programEnds, 0);
        EXPECT_EQ(window.chartCloses, 0);
        EXPECT_TRUE(log.open);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Einstellungen.ini"));
    }

    TempDir dir;
    std::string logPath;
    bool silent = false;
    PollingCycle cycle{settings, shared, pump, log, dir.str(), clock, window, toggle};
    ProgramEnd end{settings, log, shared, cycle, window};
};

TEST_F(ProgramEndTest, TheQuestionIsAskedWithTheQuestionIconAndYesNo) {
    window.answer = MessageAnswer::No;
    EXPECT_FALSE(end.requestClose());
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, test::kQuitQuestionText);
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(window.messages[0].buttons, MessageButtons::YesNo);
}

TEST_F(ProgramEndTest, NeinLeavesEverythingAsItWas) {
    window.answer = MessageAnswer::No;
    EXPECT_FALSE(end.requestClose());
    expectNothingEnded();
    EXPECT_FALSE(end.confirmed());
    EXPECT_TRUE(window.reloadTimer);
    EXPECT_TRUE(window.checked);
    EXPECT_FALSE(shared.endRequested());

    // asked again on the next attempt; refreshing goes on meanwhile
    cycle.run();
    EXPECT_EQ(com.opens, 1);
    EXPECT_FALSE(end.requestClose());
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kQuitQuestion, kQuitQuestion}));
}

class QuestionTicksTest : public ProgramEndTest, public ::testing::WithParamInterface<MessageAnswer> {};

INSTANTIATE_TEST_SUITE_P(Answers, QuestionTicksTest, ::testing::Values(MessageAnswer::Yes, MessageAnswer::No),
                         [](const auto& info) { return info.param == MessageAnswer::Yes ? "Ja" : "Nein"; });

TEST_P(QuestionTicksTest, TicksWhileTheQuestionIsOpenAreDropped) {
    window.answer = GetParam();
    window.whileMessageShown = [this](const RecordingMainWindow::Message&) {
        cycle.run();
        cycle.run();
    };
    end.requestClose();
    EXPECT_EQ(com.opens, 0);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kQuitQuestion});

    window.whileMessageShown = nullptr;
    cycle.run();
    EXPECT_EQ(com.opens, GetParam() == MessageAnswer::No ? 1 : 0);
}

TEST_F(ProgramEndTest, JaWhenIdleClosesAtOnce) {
    EXPECT_TRUE(end.requestClose());
    expectEnded();
    EXPECT_FALSE(window.reloadTimer);
    EXPECT_EQ(window.closeRequests, 0);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kQuitQuestion});
    EXPECT_EQ(readBytes(logPath), kHeaderLine);

    // a later close asks nothing and ends nothing twice; ticks do nothing
    EXPECT_TRUE(end.requestClose());
    cycle.run();
    EXPECT_EQ(window.programEnds, 1);
    EXPECT_EQ(com.opens, 0);
    EXPECT_EQ(window.messages.size(), 1u);
}

TEST_F(ProgramEndTest, FailedSaveWarnsWithThePathAndTheProgramStillEnds) {
    settings.SettingsDir = test::folderText(dir.path() / "gone");
    EXPECT_TRUE(end.requestClose());
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[1].text,
              "Die Einstellungen konnten nicht gespeichert werden.\r" + settingsFilePath(settings));
    EXPECT_EQ(window.messages[1].icon, MessageIcon::Warning);
    EXPECT_EQ(window.messages[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(window.programEnds, 1);
    EXPECT_FALSE(log.open);
}

// Where "Ja" falls in a polling cycle: while a query goes out, while its answer is awaited, among the
// retries after missed answers, during the silence that would stop refreshing with its message, and
// with the device gone (every read fails).
struct CycleMoment {
    const char* name;
    bool silent;
    bool deviceGone;
    std::int64_t atPump;
};

void PrintTo(const CycleMoment& m, std::ostream* os) { *os << m.name; }

class CycleMomentTest : public ProgramEndTest, public ::testing::WithParamInterface<CycleMoment> {};

constexpr std::int64_t kSilentExchange = 5000 + 1000 * 14 + 1000 + 1000 + 98999;

INSTANTIATE_TEST_SUITE_P(Moments, CycleMomentTest,
                         ::testing::Values(CycleMoment{"MidSend", false, false, 3000},
                                           CycleMoment{"AwaitingTheAnswer", false, false, 21500},
                                           CycleMoment{"RetryingAfterAMiss", true, false, 3 * kSilentExchange + 500},
                                           CycleMoment{"SeventhSilence", true, false, 6 * kSilentExchange + 50000},
                                           CycleMoment{"DeviceGone", false, true, 50000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CycleMomentTest, JaWaitsForTheCycleToLeaveTheStackThenCloses) {
    silent = GetParam().silent;
    if (GetParam().deviceGone) com.readError = PortError::NoDevice;
    bool closedInCycle = true;
    pump.onPump = [&](std::int64_t n) {
        if (n == GetParam().atPump) closedInCycle = end.requestClose();
    };
    cycle.run();

    EXPECT_FALSE(closedInCycle);
    EXPECT_EQ(pump.count(), GetParam().atPump) << "the cycle ends after its current exchange";
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_EQ(window.programEnds, 0);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kQuitQuestion});
    EXPECT_TRUE(window.samples.empty());
    EXPECT_EQ(readBytes(logPath), kHeaderLine);

    // the window's close again, now that the cycle is gone
    EXPECT_TRUE(end.requestClose());
    expectEnded();
    EXPECT_EQ(window.messages.size(), 1u);
}

TEST_F(ProgramEndTest, NeinDuringACycleLetsItGoOn) {
    window.answer = MessageAnswer::No;
    pump.onPump = [&](std::int64_t n) {
        if (n == 3000) {
            EXPECT_FALSE(end.requestClose());
        }
    };
    cycle.run();
    EXPECT_EQ(com.messages.size(), 3u);
    EXPECT_EQ(window.samples.size(), 1u);
    EXPECT_EQ(readBytes(logPath), std::string(kHeaderLine) + "21;65;65\r\n");
    EXPECT_EQ(window.closeRequests, 0);
    expectNothingEnded();
}

// A module dialog's pass (reading or sending) is on the stack when "Ja" comes: the close waits until
// it has returned, and a second close request meanwhile asks nothing.
TEST_F(ProgramEndTest, JaDuringAPassWaitsUntilThePassHasLeftTheStack) {
    {
        SharedPort::Use pass(shared);
        PortSession session = shared.open(3);
        ASSERT_TRUE(session);
        EXPECT_FALSE(end.requestClose());
        EXPECT_TRUE(shared.endRequested());
        EXPECT_TRUE(window.commandsDisabled);
        EXPECT_FALSE(end.requestClose());
        EXPECT_EQ(window.closeRequests, 0);
        EXPECT_EQ(window.programEnds, 0);
        EXPECT_TRUE(log.open);
        session.close();
        // the pass's own message after its session: still on the stack
        EXPECT_EQ(window.closeRequests, 0);
    }
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kQuitQuestion});
    EXPECT_TRUE(end.requestClose());
    expectEnded();
}

// The system's request to end (a signal, the console's close, the session's end) is "Ja" without the
// question, wherever it falls: idle, while the question is open (answered "Nein" by the box's closing),
// in the middle of a cycle.
TEST_F(ProgramEndTest, EndUnaskedWhenIdleAsksNothingAndClosesThroughTheWindow) {
    end.endUnasked();
    EXPECT_TRUE(end.confirmed());
    EXPECT_TRUE(shared.endRequested());
    EXPECT_FALSE(window.reloadTimer);
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_EQ(window.programEnds, 0);

    EXPECT_TRUE(end.requestClose());
    expectEnded();
    EXPECT_TRUE(window.messages.empty());
    // a second request once ended changes nothing
    end.endUnasked();
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_EQ(window.programEnds, 1);
}

TEST_F(ProgramEndTest, EndUnaskedWhileTheQuestionIsOpenCountsAsJa) {
    window.answer = MessageAnswer::No;
    window.whileMessageShown = [this](const RecordingMainWindow::Message&) { end.endUnasked(); };
    EXPECT_TRUE(end.requestClose());
    expectEnded();
    EXPECT_EQ(window.closeRequests, 0) << "the open question's own request does the close";
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kQuitQuestion});
}

TEST_F(ProgramEndTest, EndUnaskedDuringACycleStopsItAfterItsCurrentExchange) {
    pump.onPump = [&](std::int64_t n) {
        if (n == 21500) end.endUnasked();
    };
    cycle.run();
    EXPECT_EQ(pump.count(), 21500);
    EXPECT_TRUE(window.samples.empty());
    EXPECT_EQ(readBytes(logPath), kHeaderLine);
    ASSERT_EQ(window.closeRequests, 1);
    EXPECT_TRUE(end.requestClose());
    expectEnded();
    EXPECT_TRUE(window.messages.empty());
}

}  // namespace
}  // namespace vemro
