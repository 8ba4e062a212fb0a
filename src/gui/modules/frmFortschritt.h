// frmFortschritt: the progress window that shows how far a reading or sending pass has got.
#pragma once

#include <QWidget>

class QProgressBar;

namespace vemro {

// Created empty for each pass, shown without owner and not modal, destroyed at the end of the pass.
// It only displays the value the transfer procedure keeps; closing it by hand hides it and changes
// nothing else.
class frmFortschritt : public QWidget {
    Q_OBJECT
public:
    frmFortschritt();

    // Shows `value` (0 to 100) on the bar `fortschritt`.
    void setProgress(float value);

private:
    QProgressBar* fortschritt_;
};

}  // namespace vemro
