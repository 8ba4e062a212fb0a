// frmEinstellungen, the program settings dialog: serial port, polling interval and logging switch.
#pragma once

#include <QDialog>

#include "core/bus/PortSession.h"
#include "core/config/PortProbe.h"
#include "core/config/Settings.h"
#include "core/config/SettingsEntries.h"
#include "gui/toolkit/HostLookup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemro {

// Created afresh for every opening and shown modally. OK applies the entries to the settings in memory
// (the file receives them when the program ends); Abbrechen and the close box change nothing. The
// window shows what the core's probe found and hands OK's entries to applySettingsEntries.
class frmEinstellungen : public QDialog {
    Q_OBJECT
public:
    // Form_Load: probes the ports for the list, presets the interval and the logging switch.
    // `setReloadInterval` is frmMain::setReloadInterval, which keeps the timer's on switch, so that 0
    // stops the ticks of a running refresh and a later interval resumes them.
    // The host names of listed gateways go to `lookUpHost`; one that is not found gets a line in the note.
    frmEinstellungen(Settings& settings, SharedPort& port, ReloadIntervalSetter setReloadInterval,
                     QWidget* parent = nullptr, const ui::HostLookup& lookUpHost = ui::systemHostLookup());

private:
    void buildControls();
    void FillComPortList();
    // Looks up the host names of the listed gateways; the answers come while the dialog is open.
    void lookUpGateways(const ui::HostLookup& lookUpHost);
    // Shows probe_.note below the buttons, the window grown to hold it; nothing when it is empty.
    void showNote();
    // Shows the device of the entry the combo box's text names below the list.
    void showDevice(const QString& portText);
    // Moves every control from `top` twips down by `rows` twips, and the window's bottom with them; a
    // control across `top` grows instead.
    void makeRoom(int top, int rows);
    void applyEntries();

    Settings& settings_;
    SharedPort& port_;
    ReloadIntervalSetter setReloadInterval_;
    ProbeResult probe_;

    QComboBox* cmb_comports_ = nullptr;
    QLineEdit* txt_reloadtime_ = nullptr;
    QCheckBox* chk_logging_ = nullptr;
    QPushButton* cmd_ok_ = nullptr;
    QPushButton* cmd_abbrechen_ = nullptr;
    QLabel* lbl_geraet_ = nullptr;
    QLabel* lbl_hinweis_ = nullptr;
};

}  // namespace vemro
