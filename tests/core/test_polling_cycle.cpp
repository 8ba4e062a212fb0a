// The polling cycle: what goes on the line, what the window shows, charts and logs, and every ending path.
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "core/bus/PortSession.h"
#include "core/monitor/LogTime.h"
#include "core/monitor/PollingCycle.h"
#include "support/FailingWriter.h"
#include "support/Fakes.h"
#include "support/MonitorFakes.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

using test::fileNames;
using test::readBytes;
using test::RecordingMainWindow;
using test::TempDir;

using Sample = std::array<std::int16_t, 3>;

// The column order room, burner, tank is also the order of the three values in a Sample. The
// polling order differs: with the lists from SetUp the burner and tank are asked first and the
// room last.
constexpr char kHeaderLine[] = "Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n";
// A query as the fake port records it: the prefix set in SetUp followed by the query's name. The
// CRs sent around it are not part of the recorded text, so these constants also serve as keys into
// `answers`.
constexpr char kBurnerQuery[] = "1: tempbrenner";
constexpr char kTankQuery[] = "1: tempkessel";
constexpr char kRoomQuery[] = "2: tempraum";
// Pumps of one exchange with a silent module: send CR, each character, CR; then a full time-out.
constexpr std::int64_t kSilentBurnerExchangePumps = 5000 + 1000 * 14 + 1000 + 1000 + 98999;

// One call of cycle->run() stands for one tick of the refresh timer. A test first sets `settings`,
// `answers` and `silences`, then runs the cycle and reads the results from the fake port, the fake
// window and the log file. Changes made to the settings after the cycle was built still count at
// its next run.
class PollingCycleTest : public ::testing::Test, protected test::CycleParts {
protected:
    void SetUp() override {
        settings.ComPortNumber = 3;
        settings.RefreshSeconds = 2;
        settings.HeaterPrefix = "1: ";
        settings.ControllerPrefix = "2: ";
        settings.HeaterQueries = {"tempbrenner", "tempkessel"};
        settings.ControllerQueries = {"tempraum"};
        // Plays the module. `silences` is asked before `answers`, so a test can make a query fail
        // a few times and then succeed without touching its answer.
        com.responder = [this](const std::string& message) -> std::optional<std::string> {
            if (!silences.empty()) {
                bool silent = silences.front();
                // The entry is used up whether it is true or false. A false therefore lets one
                // message through to `answers` and moves the silence on to a later one.
                silences.pop_front();
                if (silent) return std::nullopt;
            }
            auto it = answers.find(message);
            // A query with no entry counts as silence. A test that polls an extra query has to add
            // its answer first, or the cycle runs into the missed-answer rule.
            if (it == answers.end()) return std::nullopt;
            return it->second;
        };
        makeCycle(dir.str());
        toggle.toggle();  // refreshing on, as it is whenever tmr_reload ticks
    }
    // Closes the log while its folder still exists: `dir` belongs to this class and is destroyed
    // before `log`, which belongs to a base class. Some systems refuse to delete a file that is
    // still open.
    void TearDown() override { StopLog(log); }

    // Replaces the cycle by one that puts its logs into the given folder. Window, port, log and
    // toggle are the same objects as before, so refreshing stays switched on and a test can call
    // this before its first run.
    void makeCycle(const std::string& logDirectory) {
        cycle = std::make_unique<PollingCycle>(settings, shared, pump, log, logDirectory, clock, window, toggle);
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : window.messages) texts.push_back(m.text);
        return texts;
    }
    // The state after a cycle has ended refreshing by itself: switch and both timers off, red
    // indicator, the count of misses back at 0, log closed and port released. As the log is closed
    // by then, callers that read the file afterwards keep its path from before.
    void expectRefreshingStopped() const {
        EXPECT_FALSE(window.checked);
        EXPECT_FALSE(window.reloadTimer);
        EXPECT_FALSE(window.flashTimer);
        EXPECT_EQ(window.indicator, IndicatorColour::Red);
        EXPECT_EQ(cycle->missedAnswers(), 0);
        EXPECT_FALSE(log.open);
        EXPECT_FALSE(shared.held());
    }

    // With logging on, a first cycle in which the burner misses twice before it answers; returns the
    // bytes written so far.
    std::size_t runWithTwoMisses() {
        settings.LoggingEnabled = true;
        silences = {true, true};
        cycle->run();
        EXPECT_EQ(cycle->missedAnswers(), 2);
        EXPECT_TRUE(log.open);
        return com.writes.size();
    }

    // Holds the logs of one test. It starts out empty, so a test can count the files in it to tell
    // whether a log was made.
    TempDir dir;
    std::unique_ptr<PollingCycle> cycle;
    // What the module replies to each query, with the CR that ends an answer. Clearing the map
    // makes the module silent for good, while `silences` is for a limited number of misses.
    std::map<std::string, std::string> answers{{kBurnerQuery, "65\r"}, {kTankQuery, "48\r"}, {kRoomQuery, "21\r"}};
    // Consumed one per message before `answers` is asked: true keeps the module silent.
    std::deque<bool> silences;
};

TEST_F(PollingCycleTest, NormalCycleFillsTheLabelsChartsAndLogs) {
    settings.LoggingEnabled = true;
    cycle->run();

    EXPECT_EQ(com.messages, (std::vector<std::string>{kBurnerQuery, kTankQuery, kRoomQuery}));
    EXPECT_EQ(com.commPort(), 3);
    // The cycle is expected to set the port number from the settings and an input length of 0, and
    // to open and close the port once per run rather than keep it between ticks.
    EXPECT_EQ(com.inputLen, 0);
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(com.closes, 1);
    EXPECT_FALSE(shared.held());

    EXPECT_EQ(window.caption("lbl_tempbrenner"), "65");
    EXPECT_EQ(window.caption("lbl_tempkessel"), "48");
    EXPECT_EQ(window.caption("lbl_tempraum"), "21");
    // Room, burner, tank, although the room was asked last: the values are put in order after
    // polling.
    EXPECT_EQ(window.samples, (std::vector<Sample>{{21, 65, 48}}));
    ASSERT_TRUE(log.open);
    // The name carries the fake clock's date and time without leading zeros. The clock stands
    // still during a test, so a log started later in the same test gets the same name.
    EXPECT_EQ(log.path, test::folderText(dir.path() / "TempLog_5.3.2011_9_7_3.csv"));
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n");

    // the green flash of the cycle start; refreshing stays on
    EXPECT_EQ(window.indicator, IndicatorColour::Green);
    EXPECT_TRUE(window.flashTimer);
    EXPECT_TRUE(window.checked);
    EXPECT_TRUE(window.reloadTimer);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_FALSE(cycle->running());

    // the next cycle writes into the same file
    cycle->run();
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n21;65;48\r\n");
    EXPECT_EQ(com.opens, 2);
    EXPECT_EQ(com.closes, 2);
}

struct AnswerCase {
    const char* answer;
    const char* caption;
    std::int16_t chartValue;
};

// Prints the answer as a quoted string with its CR escaped, so that a failing case does not break
// up the line of the test report.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.answer)); }

class PollAnswerTest : public PollingCycleTest, public ::testing::WithParamInterface<AnswerCase> {};

// The label and the log show a decimal comma; the chart rounds either separator as the point form.
TEST_P(PollAnswerTest, LabelShowsTheNumberAndTheChartItsValue) {
    answers[kRoomQuery] = GetParam().answer;
    settings.LoggingEnabled = true;
    cycle->run();
    EXPECT_EQ(window.caption("lbl_tempraum"), GetParam().caption);
    EXPECT_EQ(window.samples, (std::vector<Sample>{{GetParam().chartValue, 65, 48}}));
    // The room is the first column, so its caption opens the row. For "abc" the caption is empty
    // and the row reads ";65;48", while the chart gets 0.
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + GetParam().caption + ";65;48\r\n");
    EXPECT_TRUE(window.messages.empty());
}

// Halves go to the even neighbour: 20.5 gives 20, 21.5 gives 22 and -5.5 gives -6. Text after the
// number is dropped, as in "65 C", and so is what follows the CR, so "21\r5" is 21 and not 215.
INSTANTIATE_TEST_SUITE_P(Answers, PollAnswerTest,
                         ::testing::Values(AnswerCase{"65\r", "65", 65}, AnswerCase{"65 C\r", "65", 65},
                                           AnswerCase{"65.7\r", "65,7", 66}, AnswerCase{"65,7\r", "65,7", 66},
                                           AnswerCase{"65.2\r", "65,2", 65}, AnswerCase{"65,2\r", "65,2", 65},
                                           AnswerCase{"-5.5\r", "-5,5", -6}, AnswerCase{"-5,5\r", "-5,5", -6},
                                           AnswerCase{"20.5\r", "20,5", 20}, AnswerCase{"20,5\r", "20,5", 20},
                                           AnswerCase{"21,5\r", "21,5", 22}, AnswerCase{"0,4\r", "0,4", 0},
                                           AnswerCase{"abc\r", "", 0}, AnswerCase{"21\r5", "21", 21}));

TEST_F(PollingCycleTest, WithBothListsEmptyTheLabelsAsTheyStandAreChartedAndLogged) {
    settings.HeaterQueries.clear();
    settings.ControllerQueries.clear();
    settings.LoggingEnabled = true;
    cycle->run();
    EXPECT_TRUE(com.messages.empty());
    // The port is opened and closed even when there is nothing to ask.
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(com.closes, 1);
    // A label without text is charted as 0 but logged as an empty field, so the log keeps apart
    // what the chart cannot: the first row is ";;" and not "0;0;0".
    EXPECT_EQ(window.samples, (std::vector<Sample>{{0, 0, 0}}));

    // the room label comes to show 19 by its own query
    settings.ControllerQueries = {"tempraum"};
    answers[kRoomQuery] = "19\r";
    cycle->run();
    EXPECT_EQ(window.samples.back(), (Sample{19, 0, 0}));
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + ";;\r\n19;;\r\n");
}

// The cycle keeps each series' last value: one no longer polled keeps its label, chart value and log
// text, and the window is told it is missing.
TEST_F(PollingCycleTest, ASeriesNoLongerPolledKeepsItsLastValue) {
    settings.LoggingEnabled = true;
    cycle->run();
    // The burner drops out of the list after one good cycle. The other two answers change, so the
    // second sample shows which values are new (22 and 49) and which one is carried over (65).
    settings.HeaterQueries = {"tempkessel"};
    answers[kTankQuery] = "49\r";
    answers[kRoomQuery] = "22\r";
    cycle->run();
    EXPECT_EQ(window.caption("lbl_tempbrenner"), "65");
    EXPECT_EQ(window.caption("lbl_tempkessel"), "49");
    EXPECT_EQ(window.samples, (std::vector<Sample>{{21, 65, 48}, {22, 65, 49}}));
    // Both samples bear the same time because the fake clock is not moved between the cycles.
    EXPECT_EQ(window.sampleTimes, (std::vector<std::int64_t>(2, clock.epochSeconds)));
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n22;65;49\r\n");
}

TEST_F(PollingCycleTest, AQueryWithoutALabelIsPolledAndItsAnswerDropped) {
    settings.HeaterQueries = {"druck", "tempbrenner"};
    // Without this answer the query would be met with silence and repeated until refreshing stops,
    // and the burner would not be reached.
    answers["1: druck"] = "3\r";
    cycle->run();
    EXPECT_EQ(com.messages, (std::vector<std::string>{"1: druck", kBurnerQuery, kRoomQuery}));
    EXPECT_EQ(window.captions.count("lbl_druck"), 0u);
    EXPECT_EQ(window.caption("lbl_tempbrenner"), "65");
    EXPECT_EQ(window.samples.size(), 1u);
}

TEST_F(PollingCycleTest, AValueBeyond16BitsSkipsTheChartSampleButNotTheLogRow) {
    // 40000 is above 32767, the largest value a 16-bit sample holds. The whole sample is left out,
    // although 21 and 48 would fit, while the log writes the text of the label and has no such
    // limit.
    answers[kBurnerQuery] = "40000\r";
    settings.LoggingEnabled = true;
    cycle->run();
    EXPECT_TRUE(window.samples.empty());
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;40000;48\r\n");
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(PollingCycleTest, SixRetriesThenTheSeventhSilenceStopsRefreshing) {
    settings.LoggingEnabled = true;
    // The log is opened by hand because a cycle that ends during polling has not started one yet.
    // This way the test can see that the ending closes an open log and adds no row to it.
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    const std::string logPath = log.path;
    answers.clear();
    cycle->run();

    // the same query, each time after a full time-out; nothing after it is polled
    EXPECT_EQ(com.messages, std::vector<std::string>(7, kBurnerQuery));
    // 7 times 119999 pumps: a retry follows at once, with no extra wait between the exchanges, and
    // nothing is pumped after the last time-out.
    EXPECT_EQ(pump.count(), 7 * kSilentBurnerExchangePumps);
    // The first six misses are reported to the window as system faults. The seventh brings the
    // message box instead.
    EXPECT_EQ(window.systemFaults, 6);
    ASSERT_EQ(window.messages.size(), 1u);
    // The wording is written out here, while other tests compare with kNoMoreValuesMessage, so a
    // change to the constant's text does not go unnoticed.
    EXPECT_EQ(window.messages[0].text, "Die Hardware meldet keine Werte mehr\rDas Aktualisieren wird abgebrochen");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(window.messages[0].buttons, MessageButtons::Ok);
    expectRefreshingStopped();
    EXPECT_EQ(com.closes, 1);
    EXPECT_TRUE(window.samples.empty());
    EXPECT_EQ(readBytes(logPath), kHeaderLine);
}

TEST_F(PollingCycleTest, TheMessageComesWhileRefreshingIsStillOnAndThePortStillHeld) {
    answers.clear();
    // Runs while the fake window shows the box. The order matters: the box comes first, then
    // refreshing is switched off and the port released. A timer tick can arrive in between, and if
    // it were not dropped it would start a second cycle inside the first.
    window.whileMessageShown = [this](const RecordingMainWindow::Message&) {
        EXPECT_TRUE(window.checked);
        EXPECT_TRUE(shared.held());
        // a tick of tmr_reload during the box is dropped
        cycle->run();
    };
    cycle->run();
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(com.opens, 1);
    expectRefreshingStopped();
}

TEST_F(PollingCycleTest, MissedAnswersAddUpAcrossCyclesUntilTheSeventh) {
    settings.LoggingEnabled = true;
    silences = {true, true, true};
    cycle->run();
    // The answers that came after the three misses do not bring the count back to 0. Misses add up
    // over queries and cycles until refreshing stops.
    EXPECT_EQ(cycle->missedAnswers(), 3);
    EXPECT_EQ(com.messages.size(), 6u);  // the burner query four times, then the other two
    EXPECT_EQ(window.caption("lbl_tempbrenner"), "65");
    EXPECT_TRUE(window.messages.empty());

    // switching refreshing off and on by hand keeps the count and the log
    toggle.toggle();
    toggle.toggle();
    ASSERT_TRUE(window.checked);
    // The burner answers and the tank misses three times, which brings the count from 3 to 6.
    // Misses of different queries thus share one count, and six are still without a message.
    silences = {false, true, true, true};
    cycle->run();
    EXPECT_EQ(cycle->missedAnswers(), 6);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n21;65;48\r\n");

    // One more silence is the seventh in total, so this cycle ends after a single message on the
    // line.
    silences = {true};
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kNoMoreValuesMessage}));
    expectRefreshingStopped();

    // switched on again, the next cycle opens the port and polls normally
    toggle.toggle();
    cycle->run();
    EXPECT_EQ(com.opens, 4);
    EXPECT_EQ(window.messages.size(), 1u);
    // Four cycles ran, but the third one ended early and gave no sample.
    EXPECT_EQ(window.samples.size(), 3u);
    EXPECT_TRUE(log.open);
}

// The ways in which the port can fail before anything is sent. Busy and NoDevice come up on
// opening, BadPortNumber already when the number is set; the user sees the same message for the
// three of them.
enum class PortFault { Busy, NoDevice, BadPortNumber };

class PortFailureTest : public PollingCycleTest, public ::testing::WithParamInterface<PortFault> {};

TEST_P(PortFailureTest, PortThatCannotBeOpenedStopsRefreshing) {
    // Starts from a count of 2 and an open log, so the checks below show that the failure resets
    // the one and closes the other.
    const std::size_t sent = runWithTwoMisses();

    switch (GetParam()) {
        case PortFault::Busy: com.openError = PortError::Busy; break;
        case PortFault::NoDevice: com.openError = PortError::NoDevice; break;
        case PortFault::BadPortNumber: com.commPortError = PortError::InvalidArgument; break;
    }
    cycle->run();

    ASSERT_EQ(window.messages.size(), 1u);
    // The literal is split after \xF6 because a hex escape takes in as many hex digits as follow,
    // and the two letters f would count as such. The byte is the Windows-1252 code of ö.
    EXPECT_EQ(window.messages[0].text, "COMPort konnte nicht ge\xF6"
                                       "ffnet werden.");
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(window.messages[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(window.checked);
    EXPECT_FALSE(window.reloadTimer);
    EXPECT_FALSE(window.flashTimer);
    EXPECT_EQ(window.indicator, IndicatorColour::Red);
    EXPECT_EQ(cycle->missedAnswers(), 0);
    EXPECT_FALSE(log.open);
    // No byte went out after the failure, and the one sample is that of the first cycle.
    EXPECT_EQ(com.writes.size(), sent);
    EXPECT_EQ(window.samples.size(), 1u);
    EXPECT_FALSE(shared.held());
    EXPECT_FALSE(com.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Faults, PortFailureTest,
                         ::testing::Values(PortFault::Busy, PortFault::NoDevice, PortFault::BadPortNumber));

// A module dialog's pass or the port probe of this program holds the port: the ticks meanwhile are
// dropped without a word, and refreshing and the log go on once the port is free again.
TEST_F(PollingCycleTest, TicksWhileThisProgramHoldsThePortAreDropped) {
    const std::size_t sent = runWithTwoMisses();
    // A cycle that really starts turns the indicator green and starts the flash timer. With other
    // values set here beforehand, a dropped tick can be told from one that began and then gave up.
    window.indicator = IndicatorColour::Yellow;
    window.flashTimer = false;

    // Takes the port through the same shared object the cycle uses. That is what tells this case
    // from a port that cannot be opened, which would end refreshing with a message.
    PortSession pass = shared.open(3);
    ASSERT_TRUE(pass);
    cycle->run();
    cycle->run();

    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.checked);
    EXPECT_TRUE(window.reloadTimer);
    EXPECT_EQ(window.indicator, IndicatorColour::Yellow);
    EXPECT_FALSE(window.flashTimer);
    // Dropped ticks are not misses: the count stays at 2 and the log stays open, with no row for
    // the time in between.
    EXPECT_EQ(cycle->missedAnswers(), 2);
    EXPECT_TRUE(log.open);
    EXPECT_EQ(com.writes.size(), sent);
    EXPECT_EQ(window.samples.size(), 1u);
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n");
    // the pass keeps its port
    EXPECT_TRUE(com.isOpen());
    // The one close is that of the first cycle. The dropped ticks have not closed the port under
    // its present holder.
    EXPECT_EQ(com.closes, 1);

    pass.close();
    cycle->run();
    EXPECT_TRUE(window.messages.empty());
    // Five messages from the first cycle with its two retries, and three from this one.
    EXPECT_EQ(com.messages.size(), 8u);
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n21;65;48\r\n");
}

TEST_F(PollingCycleTest, HeldTicksAreDroppedAndReleasedOnesPoll) {
    cycle->holdTicks(true);
    cycle->run();
    // A held tick is dropped before the port is opened, and refreshing itself stays switched on,
    // so releasing the ticks is enough for polling to go on.
    EXPECT_EQ(com.opens, 0);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.checked);

    cycle->holdTicks(false);
    cycle->run();
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(window.samples.size(), 1u);
}

TEST_F(PollingCycleTest, ALogThatCannotBeCreatedIsReportedInEveryCycle) {
    settings.LoggingEnabled = true;
    // The folder does not exist and the cycle does not create it here, so each run tries to start
    // the log, fails and says so.
    makeCycle(dir.str() + "/missing");
    cycle->run();
    cycle->run();
    const std::string text =
        "Das Mitloggen der Daten konnte nicht gestartet werden.\r" + dir.str() + "/missing: Ordner nicht gefunden";
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{text, text}));
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(log.open);
    // The failed log does not hold up the rest: both cycles still poll and chart their values.
    EXPECT_EQ(window.samples.size(), 2u);
    EXPECT_TRUE(window.checked);
}

TEST_F(PollingCycleTest, AFailedRowIsReportedInEveryCycleAndTheLogStaysOpen) {
    // Puts a descriptor whose writes fail into the log and marks it open, so the cycle takes it
    // for a running log and tries to add its row.
    log.fd = test::openFailingWriter(dir);
    ASSERT_GE(log.fd, 0);
    log.open = true;
    cycle->run();
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kLogWriteFailedMessage, kLogWriteFailedMessage}));
    EXPECT_EQ(window.messages[0].icon, MessageIcon::Warning);
    // Ties kLogWriteFailedMessage, compared above, to its exact wording.
    EXPECT_EQ(window.messages[0].text, "Es ist ein Fehler beim Schreiben der Daten auf die Festplatte aufgetreten.");
    EXPECT_TRUE(log.open);
    EXPECT_TRUE(window.checked);
}

// The cycle after the one whose row found the file deleted writes into a new file, with no second
// message, even with logging switched off meanwhile: only the row written into the deleted file is lost.
TEST_F(PollingCycleTest, ADeletedLogIsReportedOnceAndTheRowsGoOnInANewFile) {
    settings.LoggingEnabled = true;
    const std::string folder = dir.str() + "/logs";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    makeCycle(folder);
    cycle->run();
    std::error_code refused;
    std::filesystem::remove_all(folder, refused);
    // Where an open file cannot be deleted, the situation under test cannot arise, so the test is
    // skipped rather than failed.
    if (refused) GTEST_SKIP() << "the system refuses to delete an open file";
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kLogWriteFailedMessage}));
    settings.LoggingEnabled = false;
    cycle->run();
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kLogWriteFailedMessage}));
    // The folder was deleted with the log, so the cycle has made it again. The new file has the
    // old name because the clock stands still.
    EXPECT_EQ(fileNames(folder), (std::vector<std::string>{"TempLog_5.3.2011_9_7_3.csv"}));
    // Four cycles but two rows: the first row went with the deleted file, the second was the
    // failed one, and the third and fourth are in the new file. The chart below has all four
    // samples.
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n21;65;48\r\n");
    EXPECT_EQ(window.samples.size(), 4u);
}

// A new log that cannot be made says so with its folder and reason in every cycle, and is tried again.
TEST_F(PollingCycleTest, ADeletedLogWhoseFolderCannotBeMadeAgainIsTriedInEveryCycle) {
    settings.LoggingEnabled = true;
    const std::string folder = dir.str() + "/logs";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    makeCycle(folder);
    cycle->run();
    std::error_code refused;
    std::filesystem::remove_all(folder, refused);
    if (refused) GTEST_SKIP() << "the system refuses to delete an open file";
    // a plain file where the folder was
    std::ofstream(folder) << "x";
    cycle->run();
    cycle->run();
    cycle->run();
    const std::string startFailed =
        std::string(kLogStartFailedMessage) + "\r" + folder + ": ein Teil des Pfades ist kein Ordner";
    // The first of the three runs finds the file gone and reports the failed write. The other two
    // each try to make a new log and report why that fails.
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kLogWriteFailedMessage, startFailed, startFailed}));
    EXPECT_FALSE(log.open);
    // With the plain file out of the way the next cycle can make the folder and the log by itself.
    // It starts with that cycle's own row; the rows of the failed cycles are not made up for.
    std::filesystem::remove(folder);
    cycle->run();
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n");
    EXPECT_EQ(window.messages.size(), 3u);
}

TEST_F(PollingCycleTest, WithLogZeitEveryRowStartsWithItsLocalTime) {
    settings.LoggingEnabled = true;
    settings.LogTimeColumn = true;
    cycle->run();
    // The expected time is worked out with the same local time functions, so the test holds in
    // whichever time zone it runs.
    EXPECT_EQ(readBytes(log.path),
              "Zeit;" + std::string(kHeaderLine) + logTimeText(localDateTime(clock.epochSeconds)) + ";21;65;48\r\n");
}

TEST_F(PollingCycleTest, LoggingSwitchedOffWhileALogIsOpenKeepsWritingRows) {
    settings.LoggingEnabled = true;
    cycle->run();
    settings.LoggingEnabled = false;
    cycle->run();
    EXPECT_EQ(readBytes(log.path), std::string(kHeaderLine) + "21;65;48\r\n21;65;48\r\n");
    // with logging off and no log open, nothing is started
    StopLog(log);
    cycle->run();
    EXPECT_EQ(fileNames(dir.path()).size(), 1u);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(PollingCycleTest, ATickWhileACycleRunsIsDropped) {
    bool sawRunning = false;
    pump.onPump = [&](std::int64_t n) {
        // The count runs on from pump to pump, so this matches once, in the middle of the cycle.
        // If the inner call were not dropped, the port would be opened a second time and the
        // queries would appear twice.
        if (n != 30000) return;
        sawRunning = cycle->running();
        cycle->run();
    };
    cycle->run();
    EXPECT_TRUE(sawRunning);
    EXPECT_FALSE(cycle->running());
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(com.messages, (std::vector<std::string>{kBurnerQuery, kTankQuery, kRoomQuery}));
    EXPECT_EQ(window.samples.size(), 1u);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(PollingCycleTest, ADeviceThatDisappearsEndsInTheMissedAnswerRuleThenThePortFailure) {
    settings.LoggingEnabled = true;
    cycle->run();
    const std::string logPath = log.path;

    // gone in the middle of the next cycle, after its first answer
    pump.onPump = [&](std::int64_t) {
        // Three messages from the first cycle, then the burner's and the tank's from the second:
        // at five the tank query is out and its answer still to come. From here on writing and
        // reading fail, which the cycle treats like silence.
        if (com.messages.size() == 5) {
            com.writeError = PortError::DeviceGone;
            com.readError = PortError::DeviceGone;
        }
    };
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kNoMoreValuesMessage}));
    expectRefreshingStopped();
    // The burner had answered in the second cycle, but a cycle that breaks off writes no row, not
    // even a partial one.
    EXPECT_EQ(readBytes(logPath), std::string(kHeaderLine) + "21;65;48\r\n");

    // The device is still missing when refreshing is switched on again. Now opening fails, so the
    // other message appears.
    com.openError = PortError::NoDevice;
    toggle.toggle();
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kNoMoreValuesMessage, kPortFailedMessage}));
    expectRefreshingStopped();
}

// Where the close request arrives: during the first query's send, during its answer, in a chain of
// retries, and during the silence that would stop refreshing with a message.
struct StopCase {
    const char* name;
    std::int64_t atPump;
    int silentMessages;
    std::size_t expectedMessages;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopRequestTest : public PollingCycleTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRequestTest, CycleEndsAfterTheCurrentExchangeWithoutPumpsOrMessages) {
    settings.LoggingEnabled = true;
    silences.assign(GetParam().silentMessages, true);
    pump.onPump = [this](std::int64_t n) {
        if (n == GetParam().atPump) cycle->requestStop();
    };
    cycle->run();

    // Nothing is pumped after the request, so closing does not wait for the rest of a time-out.
    EXPECT_EQ(pump.count(), GetParam().atPump);
    // Even when the request comes in the middle of sending, the query is on the line with its full
    // text, and no further one follows.
    EXPECT_EQ(com.messages, std::vector<std::string>(GetParam().expectedMessages, kBurnerQuery));
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.samples.empty());
    EXPECT_FALSE(log.open);
    // Logging is on, yet no file is made, because a stopped cycle ends before it would start a
    // log.
    EXPECT_TRUE(fileNames(dir.path()).empty());
    EXPECT_FALSE(shared.held());
    EXPECT_EQ(com.closes, 1);
    EXPECT_FALSE(cycle->running());

    // later ticks do nothing
    cycle->run();
    // The stop is lasting: a later run of the same cycle does not open the port again.
    EXPECT_EQ(com.opens, 1);
}

// The retry cases add 50000 pumps to a number of full silent exchanges and so land inside the next
// time-out. With 3 exchanges that is pump 409997, in the fourth query; with 6 it is 769994, in the
// seventh, whose silence would otherwise bring up the message.
INSTANTIATE_TEST_SUITE_P(Points, StopRequestTest,
                         ::testing::Values(StopCase{"DuringSend", 3000, 0, 1}, StopCase{"DuringAnswer", 20500, 0, 1},
                                           StopCase{"DuringRetries", 3 * kSilentBurnerExchangePumps + 50000, 9, 4},
                                           StopCase{"DuringSeventhSilence", 6 * kSilentBurnerExchangePumps + 50000, 9,
                                                    7}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(PollingCycleTest, AStopDuringTheLastBoxStillEndsRefreshingCleanly) {
    settings.LoggingEnabled = true;
    ASSERT_TRUE(StartLog(log, dir.str(), clock));
    answers.clear();
    // Here the request comes after the seventh silence, when the box is already up. The cycle must
    // still switch refreshing off, close the log and release the port once the box is closed, and
    // not leave at once.
    window.whileMessageShown = [this](const RecordingMainWindow::Message&) { cycle->requestStop(); };
    cycle->run();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{kNoMoreValuesMessage}));
    expectRefreshingStopped();
    cycle->run();
    EXPECT_EQ(com.opens, 1);
    EXPECT_EQ(window.messages.size(), 1u);
}

}  // namespace
}  // namespace vemro
