// The progress window.
#include "gui/modules/frmFortschritt.h"

#include <QProgressBar>

#include "core/modules/TransferView.h"
#include "gui/toolkit/Controls.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

frmFortschritt::frmFortschritt()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      fortschritt_(ui::control<QProgressBar>(this, {"fortschritt", "", 0, 0, 4575, 375})) {
    setObjectName(QStringLiteral("frmFortschritt"));
    setWindowTitle(ui::fromCp1252("Fortschritt"));
    setFixedSize(ui::twips(4560), ui::twips(375));
    move(ui::twips(6930), ui::twips(3960));
    // The window only reports; the dialog whose pass runs keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);

    fortschritt_->setRange(0, static_cast<int>(kProgressMaximum));
    fortschritt_->setValue(0);
    fortschritt_->setTextVisible(false);
}

void frmFortschritt::setProgress(float value) {
    // The bar draws whole steps; 99.9 after nine heater fields shows as 99.
    fortschritt_->setValue(static_cast<int>(value));
}

}  // namespace vemro
