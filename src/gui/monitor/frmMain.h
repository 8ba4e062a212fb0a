// The main window frmMain: plant schematic, status strip, menus and the monitoring timers and port.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "core/bus/PortSession.h"
#include "core/monitor/Clock.h"
#include "core/monitor/MainWindowView.h"
#include "core/monitor/PollingCycle.h"
#include "core/monitor/ProgramEnd.h"
#include "core/monitor/RefreshToggle.h"
#include "gui/monitor/RunningProgram.h"
#include "gui/monitor/frmChart.h"
#include "gui/toolkit/ProgramPort.h"

class QAction;
class QLabel;
class QTimer;

namespace vemro::ui {
class Panel;
}  // namespace vemro::ui

namespace vemro {

// The windows that frmMain opens from its menus and double-click targets, supplied by whoever builds
// them; a hook that is not set does nothing. Whoever fills one keeps to this: asking for a window that
// is already open brings that window to the front instead of opening a second one. In particular a
// double-click on "Heizung" (a modal request) while the heater dialog is open modeless raises the open
// dialog and does not fail.
struct MainWindowHooks {
    std::function<void(bool modal)> openHeaterDialog;  // frmHeizung
    std::function<void()> openControllerDialog;        // frmRegler, modeless
    std::function<void()> openStorageDialog;           // frmSpeicher, modeless
    std::function<void()> openSettingsDialog;          // frmEinstellungen, modal
    std::function<void()> openInfoWindow;              // frmInfo, modal
};

class frmMain : public QMainWindow, public MainWindowView {
    Q_OBJECT
public:
    // Loads the window: builds its controls and loads `program`'s settings through the port Com
    // (RunningProgram::loadSettings: the pump's quantum and the port's device table with them). Refreshing is off.
    explicit frmMain(RunningProgram& program, QWidget* parent = nullptr);
    ~frmMain() override;

    MainWindowHooks hooks;

    // Com as the polling cycle, the dialogs and the port probe share it.
    SharedPort& port() { return port_; }
    ui::ProgramPort& com() { return com_; }
    // The refresh toggle (mnu_aktualisieren and the refresh indicator's double-clicks).
    RefreshToggle& refreshToggle() { return toggle_; }
    // MissedAnswers lives in the cycle.
    PollingCycle& pollingCycle() { return *cycle_; }
    ChartWindowHolder& chart() { return chart_; }

    // The Timer event of tmr_reload: one polling cycle.
    void reloadTick();

    // The system asks the program to end: "Ja" without the question (ProgramEnd::endUnasked).
    void endUnasked() { end_->endUnasked(); }

    // MainWindowView
    void showSample(const Sample& sample) override;
    void setRefreshIndicator(IndicatorColour colour) override;
    void setRefreshFlashTimer(bool on) override;
    void showSystemFault() override;
    void setLoggingIndicatorVisible(bool visible) override;
    void setReloadInterval(int milliseconds) override;
    void setReloadTimer(bool on) override;
    bool refreshChecked() const override;
    void setRefreshChecked(bool checked) override;
    MessageAnswer showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) override;
    void addChartSample(const ChartRow& values, std::int64_t time) override;
    void disableCommands() override;
    void closeChart() override;
    void closeLater() override;
    void endProgram() override;
    std::string pathText(const std::string& path) const override;

signals:
    // The close has been confirmed and carried out: settings saved, log and chart closed. The program
    // ends here.
    void programEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What buildSchematic makes, one control per row of its tables.
    struct SchematicControls;
    static SchematicControls buildSchematic(QWidget* client);
    // The double-click targets, indicators and series labels among the schematic's controls.
    void connectSchematic(const SchematicControls& made);
    void buildMenus();
    void buildTimers();
    void onDoubleClick(QObject* target, std::function<void()> action);
    void applyReloadTimer();

    RunningProgram& program_;
    ui::ProgramPort com_;
    SharedPort port_{com_};
    SystemClock clock_;
    RefreshToggle toggle_;
    std::optional<PollingCycle> cycle_;
    std::optional<ProgramEnd> end_;
    ChartWindowHolder chart_;

    ui::Panel* refreshIndicator_ = nullptr;
    ui::Panel* loggingIndicator_ = nullptr;
    ui::Panel* faultIndicator_ = nullptr;
    std::array<QLabel*, kSeriesCount> seriesLabels_{};  // in the order of kMonitoredSeries
    QAction* refreshAction_ = nullptr;
    QTimer* reloadTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    QTimer* faultTimer_ = nullptr;
    int reloadInterval_ = 0;
    bool reloadOn_ = false;

    // Double-click targets; every other label swallows double-clicks.
    std::map<QObject*, std::function<void()>> doubleClicks_;

    bool centred_ = false;
    bool commandsEnabled_ = true;
};

}  // namespace vemro
