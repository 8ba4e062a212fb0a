// frmVergleich: a module's parameters from two sources side by side, every differing one marked.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/modules/ParameterSnapshot.h"

namespace vemro {

// One column of the comparison: its heading and what it holds.
struct ComparedSide {
    QString heading;  // "Gelesen" or the snapshot's file name
    ParameterSnapshot snapshot;
};

class frmVergleich : public QDialog {
    Q_OBJECT
public:
    // `captions` names each member of the table's txt_einstellung as the dialog labels it; `notes` are
    // shown below the table (entries of a newer version that were ignored). Deletes itself when closed.
    frmVergleich(const DialogTable& table, const std::vector<QString>& captions, const ComparedSide& left,
                 const ComparedSide& right, const QStringList& notes, QWidget* parent);

    // The members that differ, as marked.
    const std::vector<int>& differing() const { return differing_; }

private:
    std::vector<int> differing_;
};

}  // namespace vemro
