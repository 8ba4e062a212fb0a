// The running program for one fault case: a settings folder, the simulated plant, the main window with
// the module dialogs, the messages it showed, and the looks at its state that every case makes.
#pragma once

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ModuleDialogs.h"
#include "core/bus/CommandLanguage.h"
#include "faults/FaultPlant.h"
#include "gui/modules/frmModuleDialog.h"
#include "core/monitor/PollingCycle.h"
#include "gui/monitor/frmMain.h"
#include "support/TempDir.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"
#include "gui/toolkit/Schematic.h"

namespace vemro::test {

struct Shown {
    std::string text;
    MessageIcon icon;
    bool operator==(const Shown&) const = default;
};

// What the cases compare with: the red of a switched-off refresh indicator, no message at all, and
// the heater dialog's number of fields.
inline const QColor kRed(255, 0, 0);
inline const std::vector<Shown> kNone;
inline constexpr int kHeaterFields = 10;

// A dialog's child of kind W named `name`.
template <class W>
W* child(QWidget* dialog, const char* name) {
    return dialog->findChild<W*>(QLatin1String(name));
}

// A cycle that takes longer than this hangs; a normal one takes well under a second, the longest
// failing one (seven time-outs) about two.
inline constexpr qint64 kCycleLimitMs = 60000;

// Counts how often a widget has been shown.
class ShowCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) ++count;
        return QObject::eventFilter(watched, event);
    }
};

class FaultRig {
public:
    FaultRig() {
        std::filesystem::create_directory(logDir());
        ui::setMessageHook([this](const std::string& text, MessageIcon icon, MessageButtons buttons) {
            shown.push_back({text, icon});
            return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        });
    }
    ~FaultRig() {
        watcher.reset();
        window.reset();
        program.reset();
        plant.reset();
        ui::setMessageHook({});
    }
    FaultRig(const FaultRig&) = delete;
    FaultRig& operator=(const FaultRig&) = delete;

    std::string logDir() const { return dir.str() + "/logs"; }
    std::string settingsPath() const { return dir.str() + "/Einstellungen.ini"; }

    // A settings file that polls both modules of the plant once a second, pumpQuantumUs a pump.
    std::string standardSettings(bool logging = true) const {
        const std::string lines[] = {"[Programm]",
                                     "COMPort=1",
                                     "AkInterval=1",
                                     std::string("Logging=") + (logging ? "True" : "False"),
                                     "PumpQuantum=" + std::to_string(pumpQuantumUs),
                                     "LogVerzeichnis=" + logDir(),
                                     "[Heizung]",
                                     "Adresse=1",
                                     "Abfrage1=tempbrenner",
                                     "Abfrage2=tempkessel",
                                     "[Regler]",
                                     "Adresse=2",
                                     "Abfrage1=tempraum",
                                     "[Schnittstellen]",
                                     "COM1=" + dir.str() + "/ttyVEMRO"};
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    }

    // A driver program's line says its cycle gave up on the modules, while the plant answered every
    // message: the answers came after the time-out because the machine was slow, and the run shows that
    // delay, not its case.
    bool gaveUpOnAnsweringPlant(const QString& driverLine) const {
        const QString gaveUp = QStringLiteral("message ") + QString::fromLatin1(kNoMoreValuesMessage).trimmed();
        return driverLine == gaveUp && QTest::qWaitFor([this] { return plant->answeredEveryMessage(); }, 10000);
    }

    bool startPlant(const QStringList& faults = {}) {
        plant = std::make_unique<FaultPlant>(dir.str(), faults);
        return !plant->device().isEmpty();
    }

    // Loads the main window from the settings folder, with the module dialogs, and shows it.
    void load() {
        program = std::make_unique<Program>(dir.str());
        window = std::make_unique<frmMain>(*program);
        attachModuleDialogs(*window, *program);
        window->findChild<ui::Panel*>(QStringLiteral("pic_systemfehler"))->installEventFilter(&faultShows);
        window->show();
    }

    // The standard settings, the plant with `faults` and the loaded window.
    bool start(const QStringList& faults = {}, bool logging = true) {
        dir.write("Einstellungen.ini", standardSettings(logging));
        if (!startPlant(faults)) return false;
        load();
        return true;
    }

    QAction* refreshItem() const { return window->findChild<QAction*>(QStringLiteral("mnu_aktualisieren")); }
    bool reloadTimerOn() const { return window->findChild<QTimer*>(QStringLiteral("tmr_reload"))->isActive(); }
    // Refreshing on: the menu item checked and the timer running; off: neither.
    bool refreshing() const { return refreshItem()->isChecked() && reloadTimerOn(); }
    bool refreshOff() const { return !refreshItem()->isChecked() && !reloadTimerOn(); }
    QColor indicator() const { return window->findChild<ui::Panel*>(QStringLiteral("pic_aktualisieren"))->color(); }
    bool loggingIndicatorShown() const {
        return window->findChild<ui::Panel*>(QStringLiteral("pic_logging"))->isVisible();
    }
    // The refresh toggle from the menu. The cases run every cycle themselves: the timer stays on, but
    // its first tick is moved an hour away so that it never starts a cycle of its own in a wait.
    void switchOn() {
        refreshItem()->trigger();
        auto* reload = window->findChild<QTimer*>(QStringLiteral("tmr_reload"));
        if (reload->isActive()) reload->start(3600 * 1000);
    }

    QString caption(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name))->text(); }
    // The three temperatures as the log writes them: room;burner;tank.
    QString shownRow() const {
        return caption("lbl_tempraum") + ";" + caption("lbl_tempbrenner") + ";" + caption("lbl_tempkessel");
    }

    // One polling cycle, as a tick of tmr_reload runs it. False when it did not end within the limit.
    // eventsDuringCycle tells whether a call queued before it ran while it waited.
    [[nodiscard]] bool cycle() {
        auto handled = std::make_shared<bool>(false);
        QTimer::singleShot(0, window.get(), [handled] { *handled = true; });
        QElapsedTimer took;
        took.start();
        window->reloadTick();
        lastCycleMs = took.elapsed();
        eventsDuringCycle = *handled;
        // A call queued before the cycle that the cycle did not run goes now, not in a later case.
        QApplication::processEvents();
        if (lastCycleMs < kCycleLimitMs) return true;
        qWarning("the cycle took %lld ms", static_cast<long long>(lastCycleMs));
        return false;
    }

    // The window is still responsive: a call queued now is handled.
    bool queuedCallHandled() {
        bool ran = false;
        QMetaObject::invokeMethod(
            window.get(), [&ran] { ran = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&] { return ran; }, 10000);
    }

    // The log files in the log folder, in the order they were started: only the open log is written
    // to, so the one written to last is the newest.
    std::vector<std::string> logFiles() const {
        std::vector<std::filesystem::directory_entry> entries;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(logDir(), ec))
            if (entry.path().filename().string().starts_with("TempLog_")) entries.push_back(entry);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.last_write_time() < b.last_write_time(); });
        std::vector<std::string> files;
        for (const auto& entry : entries) files.push_back(entry.path().string());
        return files;
    }
    // The lines of a log file; a last line without its CR LF comes back with "<partial>" in front.
    static QStringList logLines(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QString text = QString::fromLatin1(file.readAll());
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (lines.last().isEmpty()) {
            lines.removeLast();
        } else {
            lines.last().prepend(QStringLiteral("<partial>"));
        }
        return lines;
    }
    static QStringList withHeader(const QStringList& rows) {
        return QStringList{QStringLiteral("Raumtemperatur;Brennertemperatur;Kesseltemperatur")} + rows;
    }

    std::size_t chartRows() const {
        const frmChart* chart = window->chart().window();
        return chart ? chart->grid().rowCount() : 0;
    }

    // The open module dialog named `name` ("frmHeizung" ...), also while it is loading.
    frmModuleDialog* dialog(const char* name) const {
        for (auto* d : window->findChildren<frmModuleDialog*>(QLatin1String(name)))
            if (!d->closing()) return d;
        return nullptr;
    }
    bool dialogGone(const char* name) const {
        return QTest::qWaitFor([&] { return window->findChildren<frmModuleDialog*>(QLatin1String(name)).empty(); },
                               10000);
    }

    // Hangs the device up as soon as `condition` holds, checked every millisecond from inside whatever
    // waits then (a cycle, a dialog's pass).
    void hangUpWhen(std::function<bool()> condition) {
        watcher = std::make_unique<QTimer>();
        watcher->setInterval(1);
        QObject::connect(watcher.get(), &QTimer::timeout, watcher.get(), [this, condition] {
            if (!condition()) return;
            watcher->stop();
            hungUp = plant->control("hangup");
        });
        watcher->start();
    }
    bool linkGone() const {
        return QTest::qWaitFor([&] { return !std::filesystem::is_symlink(plant->link()); }, 10000);
    }

    std::vector<Shown> takeShown() {
        std::vector<Shown> taken;
        taken.swap(shown);
        return taken;
    }

    // An answer as the label shows it.
    static QString shownValue(const QByteArray& answer) {
        return QString::fromLatin1(readPollAnswer(answer.toStdString()));
    }
    // What the labels show after a cycle whose exchanges are `exchanges`: for every poll query answered,
    // its answer as shown, by label name.
    static std::map<QString, QString> answeredCaptions(const std::vector<Exchange>& exchanges) {
        std::map<QString, QString> captions;
        for (std::size_t i = 0; i + 1 < exchanges.size(); ++i) {
            if (exchanges[i].kind != "RX" || exchanges[i + 1].kind != "TX") continue;
            const QString query = exchanges[i].text.section(QStringLiteral(": "), 1);
            captions["lbl_" + query] = shownValue(FaultPlant::decoded(exchanges[i + 1].text));
        }
        return captions;
    }

    TempDir dir;
    // 2 us: a silent module times out after 0.2 s, and a character goes out every 2 ms.
    int pumpQuantumUs = 2;
    std::unique_ptr<FaultPlant> plant;
    std::unique_ptr<Program> program;
    std::unique_ptr<frmMain> window;
    std::vector<Shown> shown;
    qint64 lastCycleMs = 0;
    bool eventsDuringCycle = false;
    std::unique_ptr<QTimer> watcher;
    bool hungUp = false;
    // How often the "System Fehler" indicator has come up, once for each missed answer that is retried
    // while it is hidden.
    ShowCounter faultShows;
};

}  // namespace vemro::test

namespace QTest {
// Lets a failed comparison of message lists show them.
template <>
inline char* toString(const std::vector<vemro::test::Shown>& shown) {
    QByteArray text = "[";
    for (const auto& s : shown) {
        QByteArray one = QByteArray::fromStdString(s.text).replace('\r', "\\r");
        text += "\"" + one + "\"/" + QByteArray::number(static_cast<int>(s.icon)) + " ";
    }
    return qstrdup(text + "]");
}
}  // namespace QTest
