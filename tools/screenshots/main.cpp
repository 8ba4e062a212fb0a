// vemro-screenshots: saves a PNG of each of the program's windows, filled from vemro-modsim.
#include <pty.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/frmInfo.h"
#include "core/monitor/LogReader.h"
#include "core/monitor/PastRunChart.h"
#include "core/base/Application.h"
#include "app/frmStart.h"
#include "gui/config/frmEinstellungen.h"
#include "gui/modules/frmHeizung.h"
#include "gui/modules/frmRegler.h"
#include "gui/modules/frmSpeicher.h"
#include "gui/modules/frmVergleich.h"
#include "gui/monitor/frmChart.h"
#include "gui/monitor/frmMain.h"
#include "gui/toolkit/CtrlKeyWatcher.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"

namespace {

using namespace vemro;

// Lets timers, the flash of the refresh indicator and layouts settle.
void settle(int milliseconds) {
    // A local event loop keeps the windows working during the wait, which a plain sleep would not.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget& window, const QString& folder, const char* name) {
    window.show();
    // Showing a window only queues its layout and painting, so these events are handled before the
    // picture is taken.
    settle(300);
    const QString file = folder + "/" + name;
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", qPrintable(file));
    return saved;
}

// Both vemro-modsim and the program under test get this file, so they agree on the module
// addresses. COM1 names the link the simulator creates in the same folder, COM2 the one BusyDevice
// adds later.
void writeSettings(const QString& folder) {
    QFile file(folder + "/Einstellungen.ini");
    file.open(QIODevice::WriteOnly);
    file.write("[Programm]\r\nCOMPort=1\r\nAkInterval=2\r\nLogging=True\r\nPumpQuantum=10\r\n"
               "LogVerzeichnis=.\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
               "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n[Schnittstellen]\r\nCOM1=ttyVEMRO\r\n"
               "COM2=ttyBELEGT\r\n");
}

// A second serial device, ttyBELEGT in `folder`, that another program holds open while it lives, so
// that the settings dialog shows its note about a busy port.
class BusyDevice {
public:
    explicit BusyDevice(const QString& folder) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        // The slave's real name is assigned by the system, so a link gives it the fixed name that
        // the settings mention.
        QFile::link(QString::fromLocal8Bit(::ttyname(slave_)), folder + "/ttyBELEGT");
        holder_.setPortName(folder + "/ttyBELEGT");
        holder_.open(QIODevice::ReadWrite);
    }
    ~BusyDevice() {
        // The port is closed before the pty under it. The descriptors are still -1 if openpty()
        // failed.
        holder_.close();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    BusyDevice(const BusyDevice&) = delete;
    BusyDevice& operator=(const BusyDevice&) = delete;

private:
    int master_ = -1;
    int slave_ = -1;
    QSerialPort holder_;
};

// A log of this program's form: the tank heating from 40 degrees at `rise` degrees a sample towards 75,
// the burner swinging, the room near 20.
QString writeLog(const QString& folder, const char* name, double rise) {
    // With a rise of 0.10 the tank reaches 75 at sample 350, with 0.16 at sample 219, so both
    // curves climb and level off within the 600 samples.
    QFile file(folder + "/" + name);
    file.open(QIODevice::WriteOnly);
    file.write("Raumtemperatur;Brennertemperatur;Kesseltemperatur\r\n");
    // One decimal with a comma, as in 40,1; the semicolon is therefore free to separate the
    // columns.
    const auto text = [](double v) { return QString::number(v, 'f', 1).replace('.', ','); };
    for (int i = 0; i < 600; ++i) {
        const double tank = std::min(75.0, 40.0 + rise * i);
        // The rise also shifts the phase, by 3.0 or 4.8 radians for the two runs, so their burner
        // curves do not lie on each other.
        const double burner = 62.0 + 8.0 * std::sin(i / 25.0 + rise * 30);
        const double room = 20.0 + 0.4 * std::sin(i / 90.0);
        file.write((text(room) + ";" + text(burner) + ";" + text(tank) + "\r\n").toLatin1());
    }
    return file.fileName();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vemro;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(vemro::kApplicationTitle));
    const QString out =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots")).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir work;
    writeSettings(work.path());

    // A plant that has run a while, so that the three temperatures differ.
    QProcess plant;
    plant.start(QCoreApplication::applicationDirPath() + "/vemro-modsim",
                QStringList{"--settings", work.path() + "/Einstellungen.ini", "--link", work.path() + "/ttyVEMRO",
                            "--control", work.path() + "/control", "--running"});
    // The simulator prints its device path only after the control FIFO and the link exist, so its
    // first output means that both can be used.
    if (!plant.waitForReadyRead(10000)) {
        std::fprintf(stderr, "vemro-screenshots: vemro-modsim did not start\n");
        return 1;
    }
    QFile control(work.path() + "/control");
    control.open(QIODevice::WriteOnly);
    // The simulator runs each command at its newline, so the last one needs its newline too.
    control.write("set tempbrenner 64.5\nset tempkessel 47.2\nset tempraum 20.6\n");
    control.close();

    // Answers message boxes in place of a user, since nobody is there to click: No to a yes/no
    // question, otherwise Ok.
    ui::setMessageHook([](const std::string&, MessageIcon, MessageButtons b) {
        return b == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    });
    Program program(work.path().toStdString());
    frmMain window(program);
    bool ok = true;

    window.show();
    window.refreshToggle().toggle();
    window.reloadTick();
    settle(800);
    ok &= save(window, out, "main.png");

    for (int sample = 0; sample < 600; ++sample) {
        const int phase = sample % 120;
        // A triangle with a period of 120 samples: 60 at phase 0, up to 120 at phase 60, and back
        // to 61 at phase 119.
        const int burner = phase < 60 ? 60 + phase : 180 - phase;
        // The room alternates between 20 and 21 every 150 samples, and the tank steps from 45 to
        // 49, one step every 40 samples, then starts again.
        window.chart().addData({static_cast<std::int16_t>(20 + (sample / 150) % 2), static_cast<std::int16_t>(burner),
                                static_cast<std::int16_t>(45 + (sample / 40) % 5)},
                               QDateTime::currentSecsSinceEpoch());
    }
    window.chart().show();
    if (QWidget* chart = window.chart().window()) ok &= save(*chart, out, "chart.png");
    window.chart().closeAll();

    // Two past runs of the tank heating up, before and after a change of the burner's parameters: a
    // window of the first with the measuring cursors set, then the second drawn over it.
    const QString before = writeLog(work.path(), "TempLog_24.12.2026_9_0_0.csv", 0.10);
    const QString after = writeLog(work.path(), "TempLog_24.12.2026_14_0_0.csv", 0.16);
    const auto readRun = [](const QString& file) {
        LogReadResult result = readLogs({std::filesystem::path(file.toStdString())});
        return std::make_shared<PastRunChart>(std::move(result.run), 2);
    };
    {
        frmChart past(readRun(before));
        past.view()->placeCursor(60);
        past.view()->placeCursor(360);
        ok &= save(past, out, "past-run.png");
        // The cursors belong to the first picture only and would otherwise appear in the
        // comparison as well.
        past.view()->clearCursors();
        past.view()->setComparison(readRun(after), past.runName(), QStringLiteral("TempLog_24.12.2026_14_0_0.csv"));
        ok &= save(past, out, "comparison.png");
    }

    ui::CtrlKeyWatcher ctrlKeys;
    // Makes, opens, saves and deletes one module dialog. For the advanced form the watcher is told
    // that Control is down before the dialog is made and up again once it is open, so the key does
    // not carry over to the next dialog.
    auto dialog = [&](auto make, bool advanced, const char* name) {
        if (advanced) ctrlKeys.controlPressed();
        frmModuleDialog* d = make();
        d->openDialog(false);
        if (advanced) ctrlKeys.controlReleased();
        ok &= save(*d, out, name);
        d->hide();
        delete d;
    };
    Settings& s = program.settings();
    Pump& pump = program.pump();
    dialog([&] { return new frmHeizung(s, window.port(), pump, ctrlKeys); }, false, "heater.png");
    dialog([&] { return new frmHeizung(s, window.port(), pump, ctrlKeys); }, true, "heater-advanced.png");
    dialog([&] { return new frmRegler(s, window.port(), pump, ctrlKeys); }, false, "controller.png");
    dialog([&] { return new frmRegler(s, window.port(), pump, ctrlKeys); }, true, "controller-advanced.png");
    dialog([&] { return new frmSpeicher(s, window.port(), pump); }, false, "storage.png");

    // The comparison with the delivered state, after two parameters were changed on the plant.
    control.open(QIODevice::WriteOnly);
    control.write("set heater zuendtemp 55\nset heater pellets 110\n");
    control.close();
    // The commands are carried out in another process, so it gets a moment before the dialog
    // opens.
    settle(300);
    {
        frmHeizung heater(s, window.port(), pump, ctrlKeys);
        heater.openDialog(false);
        const QString delivered = QCoreApplication::applicationDirPath() + "/Werkseinstellungen_Heizung.ini";
        if (frmVergleich* comparison = heater.compareWith({delivered})) {
            ok &= save(*comparison, out, "compare.png");
        } else {
            std::fprintf(stderr, "vemro-screenshots: no comparison with %s\n", qPrintable(delivered));
            // A missing comparison makes the exit status 1, but the remaining pictures are still
            // taken.
            ok = false;
        }
        heater.hide();
    }

    {
        // Declared before the dialog, so that the busy port exists while the dialog is built and
        // is released only after the dialog is gone.
        BusyDevice busy(work.path());
        frmEinstellungen settingsDialog(s, window.port(), [](int) {});
        if (auto* list = settingsDialog.findChild<QComboBox*>(QStringLiteral("cmb_comports"))) list->setCurrentIndex(0);
        ok &= save(settingsDialog, out, "settings.png");
    }
    frmInfo info(s);
    ok &= save(info, out, "info.png");
    auto* splash = new frmStart([] {});
    ok &= save(*splash, out, "splash.png");
    splash->deleteLater();

    // terminate() sends SIGTERM, which the simulator turns into an orderly exit. Waiting for it
    // lets it finish before the temporary folder with its FIFO and link is deleted.
    plant.terminate();
    plant.waitForFinished(5000);
    // One picture that could not be saved is enough for status 1.
    return ok ? 0 : 1;
}
