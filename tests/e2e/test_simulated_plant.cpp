// The plant simulated inside the program against vemro-modsim on a pseudo-terminal: the polling cycle
// puts out the same bytes at the same pace and reads answers of the same form; the main window shows
// the simulation's values; a bad entry takes the path of a port that does not open.
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/RefreshToggle.h"
#include "gui/monitor/frmMain.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/ProgramPort.h"
#include "support/MonitorFakes.h"
#include "support/SimulatedPlant.h"
#include "support/TempDir.h"

using namespace vemro;

namespace {

// Counts the pumps the core asks for, passing them on.
class PumpCounter : public Pump {
public:
    explicit PumpCounter(Pump& inner) : inner_(inner) {}
    void pump() override {
        ++count;
        inner_.pump();
    }
    // Counts the pumps that really ran, as the inner pump reports them, so a wait that ends early
    // adds fewer than `maxPumps`.
    std::int64_t pumpUntil(std::int64_t maxPumps, const std::function<bool()>& ready) override {
        const std::int64_t ran = inner_.pumpUntil(maxPumps, ready);
        count += ran;
        return ran;
    }
    // Only ever grows. WirePort takes differences of it, so the starting value does not matter.
    std::int64_t count = 0;

private:
    Pump& inner_;
};

// What went over the line: every write with the pumps since the write before it when nothing was read
// in between (-1 otherwise), and the answers read, cut at their carriage returns.
struct Wire {
    struct Write {
        std::string bytes;
        std::int64_t pumpsAfterWrite;
        // Compares the pumps as well as the bytes, so comparing two write lists checks the pace
        // along with the content.
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    std::vector<std::string> answers;
};

// Com as the cycle uses it, noting what goes out and what comes in.
class WirePort : public SerialPort {
public:
    // Keeps references only: the port, the counter and the wire must outlive this object. `pump`
    // must be the counter the cycle itself pumps through, or every distance between writes would
    // come out as 0.
    WirePort(SerialPort& inner, const PumpCounter& pump, Wire& wire) : inner_(inner), pump_(pump), wire_(wire) {}

    PortError setCommPort(std::int16_t n) override { return inner_.setCommPort(n); }
    std::int16_t commPort() const override { return inner_.commPort(); }
    PortError setSettings(const std::string& settings) override { return inner_.setSettings(settings); }
    PortError setHandshaking(int mode) override { return inner_.setHandshaking(mode); }
    PortError setInputMode(int mode) override { return inner_.setInputMode(mode); }
    PortError setInputLen(int length) override { return inner_.setInputLen(length); }
    PortError open() override { return inner_.open(); }
    PortError close() override { return inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    PortError write(std::string_view bytes) override {
        // A write at count 100 followed by one at 140 is noted with 40. The first write, and one
        // that follows an answer, get -1, because the time an answer takes belongs to the module
        // and may differ between two runs. The write is noted before it is passed on, so a failing
        // one is on record too.
        wire_.writes.push_back({std::string(bytes), lastWasWrite_ ? pump_.count - lastWrite_ : -1});
        lastWasWrite_ = true;
        lastWrite_ = pump_.count;
        return inner_.write(bytes);
    }
    PortError read(std::string& received) override {
        const PortError e = inner_.read(received);
        // An empty read does not count as reading. Looking in vain for an answer leaves the
        // distance between two writes measurable.
        if (received.empty()) return e;
        lastWasWrite_ = false;
        for (const char c : received) {
            // An answer may arrive in pieces over several reads: "21" and then ".5\r" become one
            // entry, "21.5\r", with its carriage return kept. Characters that no carriage return
            // follows stay here and never reach `answers`.
            partial_ += c;
            if (c != '\r') continue;
            wire_.answers.push_back(partial_);
            partial_.clear();
        }
        return e;
    }
    PortError discardInput() override { return inner_.discardInput(); }
    Readiness readiness() const override { return inner_.readiness(); }

private:
    SerialPort& inner_;
    const PumpCounter& pump_;
    Wire& wire_;
    std::string partial_;
    std::int64_t lastWrite_ = 0;
    bool lastWasWrite_ = false;
};

// Three questions in all, two to address 1 and one to address 2. The count of answers expected
// below depends on this.
const std::string kModules = "[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
                             "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n";

}  // namespace

class TestSimulatedPlant : public QObject {
    Q_OBJECT

private:
    std::vector<std::string> shown_;

    // `cycles` polling cycles on COMn as the program runs them, with what went over the line.
    static Wire poll(Program& program, ui::ProgramPort& com, std::int16_t n, int cycles,
                     std::vector<std::string>& messages) {
        // Declared before the port that writes into it, so it is destroyed after that port.
        Wire wire;
        // Changes the program's own settings and is not put back, so each call has to name its
        // port.
        program.settings().ComPortNumber = n;
        PumpCounter pump(program.pump());
        WirePort port(com, pump, wire);
        SharedPort shared(port);
        test::RecordingMainWindow window;
        test::FixedClock clock;
        RefreshToggle toggle(program.settings(), window);
        toggle.toggle();
        PollingCycle cycle(program.settings(), shared, pump, program.log(), program.logDirectory(), clock, window,
                           toggle);
        for (int i = 0; i < cycles; ++i) cycle.run();
        // The recording window ends with this function, so its message texts are copied out for
        // the caller.
        for (const auto& m : window.messages) messages.push_back(m.text);
        return wire;
    }

    // A file that cannot be opened gives an empty list, not an error.
    static std::vector<std::string> transcript(const std::string& path, const std::string& kind) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::string> lines;
        // "<milliseconds> <kind> <text>"
        for (std::string line; std::getline(in, line);) {
            // The blank after `kind` is part of the comparison, so a longer kind with the same
            // beginning does not match. For "1234 RX 1: tempraum" the blank is at 4, "RX " is
            // compared from 5, and the text is taken from 4 + 2 + 2 = 8.
            const std::size_t blank = line.find(' ');
            if (blank == std::string::npos || line.compare(blank + 1, kind.size() + 1, kind + " ") != 0) continue;
            lines.push_back(line.substr(blank + kind.size() + 2));
        }
        return lines;
    }

    // `devices` ends the file under its section heading, so it must consist of whole "COMn=..."
    // lines, each with its line end.
    std::unique_ptr<Program> programOn(const test::TempDir& dir, const std::string& devices) {
        dir.write("Einstellungen.ini", "[Programm]\r\nCOMPort=1\r\nAkInterval=1\r\nLogging=False\r\n" + kModules +
                                           "[Schnittstellen]\r\n" + devices);
        return std::make_unique<Program>(dir.str());
    }

private slots:
    void init() {
        shown_.clear();
        // Answers at once in place of a dialog, so no test waits for a click, and keeps the text
        // for the test to compare. QtTest calls this before each test function and each data row,
        // so every one starts with an empty list.
        ui::setMessageHook([this](const std::string& text, MessageIcon, MessageButtons buttons) {
            shown_.push_back(text);
            return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        });
    }
    // The hook captures this object, so it is taken out again after each test.
    void cleanup() { ui::setMessageHook({}); }

    void cyclePutsOutTheSameBytesAtTheSamePaceAsToTheModules() {
        test::TempDir dir;
        const std::string transcriptFile = dir.str() + "/transcript.txt";
        const auto program = programOn(dir, "COM1=" + dir.str() + "/ttyVEMRO\r\nCOM2=simulation:30\r\n");
        // Started after `programOn`, because the simulator is given the Einstellungen.ini written
        // there. Its speed of 30 matches the entry for COM2.
        test::SimulatedPlant plant(
            QString::fromStdString(dir.str() + "/Einstellungen.ini"), QString::fromStdString(dir.str() + "/ttyVEMRO"),
            {"--running", "--speed", "30", "--transcript", QString::fromStdString(transcriptFile)});
        QVERIFY2(!plant.device().isEmpty(), "vemro-modsim gave no device");
        ui::ProgramPort com;
        program->loadSettings(com);

        std::vector<std::string> messages;
        const Wire pty = poll(*program, com, 1, 3, messages);
        const Wire simulated = poll(*program, com, 2, 3, messages);
        QCOMPARE(messages, std::vector<std::string>{});

        // Every command, character by character with its pauses, in the same order.
        QVERIFY(!pty.writes.empty());
        QVERIFY(simulated.writes == pty.writes);
        // The modules heard what went out: the transcript's messages are the commands.
        std::string written;
        for (const auto& w : pty.writes) written += w.bytes;
        std::string heard;
        for (const std::string& m : transcript(transcriptFile, "RX")) heard += m + "\r";
        // Carriage returns are dropped on both sides, so this compares the characters of the
        // commands and their order, not where each message was cut.
        QCOMPARE(QString::fromLatin1(written).remove('\r'), QString::fromLatin1(heard).remove('\r'));

        // One answer to each of the three questions of a cycle, in the modules' own form.
        QCOMPARE(pty.answers.size(), std::size_t(9));
        QCOMPARE(simulated.answers.size(), pty.answers.size());
        // A point and exactly one decimal: "21.5\r" fits, "21,5\r" and "21\r" do not. Only the
        // form is checked, as the two plants need not have the same temperatures at the same
        // moment.
        const QRegularExpression form(QStringLiteral("^-?[0-9]+\\.[0-9]\r$"));
        for (std::size_t i = 0; i < pty.answers.size(); ++i) {
            QVERIFY2(form.match(QString::fromLatin1(pty.answers[i])).hasMatch(), pty.answers[i].c_str());
            QVERIFY2(form.match(QString::fromLatin1(simulated.answers[i])).hasMatch(), simulated.answers[i].c_str());
        }
        QVERIFY(!com.isOpen());
    }

    void mainWindowShowsTheSimulationsValues() {
        test::TempDir dir;
        const auto program = programOn(dir, "COM1=simulation:30\r\n");
        frmMain window(*program);
        window.show();
        window.findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->trigger();
        // The window shows a decimal comma where the line carries a point, and the decimals may be
        // missing. An empty caption fails.
        const QRegularExpression number(QStringLiteral("^-?[0-9]+(,[0-9]+)?$"));
        const auto caption = [&window](const char* name) {
            return window.findChild<QLabel*>(QLatin1String(name))->text();
        };
        // Called directly, so the first values are there without waiting for the timer.
        window.reloadTick();
        QCOMPARE(shown_, std::vector<std::string>{});
        for (const char* name : {"lbl_tempbrenner", "lbl_tempkessel", "lbl_tempraum"})
            QVERIFY2(number.match(caption(name)).hasMatch(), qPrintable(QString(name) + "=" + caption(name)));
        QCOMPARE(window.pollingCycle().missedAnswers(), 0);
        // The heater runs from the start: thirty times faster, its burner warms within seconds.
        const QString first = caption("lbl_tempbrenner");
        // The waiting macro runs the event loop, so the window's own timer does the polling from
        // here on.
        QTRY_VERIFY_WITH_TIMEOUT(caption("lbl_tempbrenner") != first, 60000);
        QCOMPARE(shown_, std::vector<std::string>{});
        QVERIFY(window.findChild<QTimer*>(QStringLiteral("tmr_reload"))->isActive());
    }

    void badEntryIsAPortThatDoesNotOpen_data() {
        QTest::addColumn<QString>("entry");
        QTest::newRow("gateway without a port") << "tcp:";
        // One past the range would be 65536; 70000 does not fit a 16-bit port number either.
        QTest::newRow("gateway port out of range") << "tcp:127.0.0.1:70000";
        QTest::newRow("simulation at a nonsense speed") << "simulation:schnell";
    }
    void badEntryIsAPortThatDoesNotOpen() {
        QFETCH(QString, entry);
        test::TempDir dir;
        const auto program = programOn(dir, "COM1=" + entry.toStdString() + "\r\n");
        frmMain window(*program);
        window.show();
        window.findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->trigger();
        window.reloadTick();
        // The whole list is compared: the message must appear exactly once, with no other beside
        // it.
        QCOMPARE(shown_, std::vector<std::string>{kPortFailedMessage});
        // The failed opening also switches the refreshing off again, so the action triggered above
        // is no longer checked.
        QVERIFY(!window.findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->isChecked());
        QVERIFY(!window.com().isOpen());
    }
};

QTEST_MAIN(TestSimulatedPlant)
#include "test_simulated_plant.moc"
