// frmEinstellungen, the program settings dialog: serial port, polling interval and logging switch.
#pragma once

#include <QDialog>
#include <functional>

#include "bus/PortSession.h"
#include "config/Settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vemro {

// Created afresh for every opening and shown modally. OK applies the entries to the settings in memory
// (the file receives them when the program ends); Abbrechen and the close box change nothing.
class frmEinstellungen : public QDialog {
    Q_OBJECT
public:
    // The interval of tmr_reload in milliseconds: frmMain::setReloadInterval, which keeps the timer's
    // on switch, so that 0 stops the ticks of a running refresh and a later interval resumes them.
    using ReloadIntervalSetter = std::function<void(int milliseconds)>;

    // Form_Load: probes the ports for the list, presets the interval and the logging switch.
    frmEinstellungen(Settings& settings, SharedPort& port, ReloadIntervalSetter setReloadInterval,
                     QWidget* parent = nullptr);

private:
    void buildControls();
    void FillComPortList();
    void cmd_ok_Click();

    Settings& settings_;
    SharedPort& port_;
    ReloadIntervalSetter setReloadInterval_;

    QComboBox* cmb_comports_ = nullptr;
    QLineEdit* txt_reloadtime_ = nullptr;
    QCheckBox* chk_logging_ = nullptr;
    QPushButton* cmd_ok_ = nullptr;
    QPushButton* cmd_abbrechen_ = nullptr;
    QLabel* lbl_hinweis_ = nullptr;
};

}  // namespace vemro
