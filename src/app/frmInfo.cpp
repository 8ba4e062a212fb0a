// The information window and its text.
#include "app/frmInfo.h"

#include <QLabel>

#include "ui/Cp1252.h"
#include "ui/DialogKeys.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"

namespace vemro {

std::string informationText(const std::string& schoolWebAddress) {
    const std::string address = schoolWebAddress.empty() ? std::string(kDefaultSchoolWebAddress) : schoolWebAddress;
    // "\xFC" "ner" is the program's own wording and stays as it is.
    return "Dieses Programm dient zum Steuern der Vemro Hardware.\r"
           "Es wurde im Rahmen der Vemro Projektarbeit an der \r"
           "Brackwald (" +
           address +
           ")\r"
           "erstellt.\r"
           "F\xFC" "r mehr Informationen \xFC" "ner dieses Programm werfen\r"
           "Sie einen Blick in die Dokumentation des Projektes.";
}

frmInfo::frmInfo(const Settings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
    // The layout is measured for the forms' small sans-serif type; Arial 8.25 has its widths.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    setFont(font);
    setFixedSize(ui::twips(4560), ui::twips(3030));

    auto* lbl_info = new QLabel(this);
    lbl_info->setObjectName(QStringLiteral("lbl_info"));
    lbl_info->setTextFormat(Qt::PlainText);
    lbl_info->setWordWrap(true);
    lbl_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_info->setGeometry(ui::twipsRect(120, 120, 4335, 2775));
    // The carriage returns show as line breaks, as in every message of the program.
    lbl_info->setText(ui::messageDisplayText(informationText(settings.SchoolWebAddress)));
    ui::useDialogKeys(this);
}

}  // namespace vemro
