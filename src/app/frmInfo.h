// frmInfo, the information window: a fixed text about the program, shown modally from the menu.
#pragma once

#include <QDialog>
#include <string>

#include "core/config/Settings.h"

namespace vemro {

// The school's web address when the settings give none.
inline constexpr char kDefaultSchoolWebAddress[] = "https://www.brackwald-schule.example";

// The information text in Windows-1252: six lines, each joined to the next by a carriage return; the
// third names the school and its web address (`schoolWebAddress`, or the default when it is empty).
std::string informationText(const std::string& schoolWebAddress);

// No buttons: the user closes it with its close box.
class frmInfo : public QDialog {
    Q_OBJECT
public:
    // Form_Load: sets lbl_info to the information text with the settings' web address.
    explicit frmInfo(const Settings& settings, QWidget* parent = nullptr);
};

}  // namespace vemro
