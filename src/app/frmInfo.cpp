// The information window and its text.
#include "app/frmInfo.h"

#include <QLabel>

#include "gui/toolkit/Controls.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/DialogKeys.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

std::string informationText(const std::string& schoolWebAddress) {
    const std::string address = schoolWebAddress.empty() ? std::string(kDefaultSchoolWebAddress) : schoolWebAddress;
    // "\xFCner" is the program's own wording and stays as it is.
    return "Dieses Programm dient zum Steuern der Vemro Hardware.\r"
           "Es wurde im Rahmen der Vemro Projektarbeit an der \r"
           "Brackwald (" +
           address +
           ")\r"
           "erstellt.\r"
           "F\xFCr mehr Informationen \xFCner dieses Programm werfen\r"
           "Sie einen Blick in die Dokumentation des Projektes.";
}

frmInfo::frmInfo(const Settings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
    ui::useFormFont(this);
    setFixedSize(ui::twips(4560), ui::twips(3030));

    auto* lbl_info = ui::control<QLabel>(this, {"lbl_info", "", 120, 120, 4335, 2775});
    lbl_info->setWordWrap(true);
    lbl_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The carriage returns show as line breaks, as in every message of the program.
    lbl_info->setText(ui::messageDisplayText(informationText(settings.SchoolWebAddress)));
    ui::useDialogKeys(this);
}

}  // namespace vemro
