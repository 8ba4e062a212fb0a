// The comparison window of the module dialogs.
#include "gui/modules/frmVergleich.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "gui/toolkit/Controls.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/DialogKeys.h"

namespace vemro {

namespace {

// Builds a read-only table that puts two parameter snapshots side by side, with a summary and the
// caller's notes below it. The constructor does all the work: it compares the two value lists
// once, before any widget exists, and that result decides both which parameter rows are marked and
// the number in the summary. The address is compared separately, so a differing address marks its
// row without entering the count.
const QColor kMarked(255, 226, 140);

// A missing value gets a text of its own, so it can be told from one that is present but empty,
// which leaves the cell blank.
QString shown(const std::optional<std::string>& value) {
    return value ? ui::fromCp1252(*value) : ui::fromCp1252("(fehlt)");
}

// Only the clock part is padded: day 5, month 3, 2024 at 7:04:09 gives "5.3.2024 07:04:09".
QString timeOf(const LocalDateTime& t) {
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(t.day)
        .arg(t.month)
        .arg(t.year)
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

}  // namespace

frmVergleich::frmVergleich(const DialogTable& table, const std::vector<QString>& captions, const ComparedSide& left,
                           const ComparedSide& right, const QStringList& notes, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      differing_(differingFields(left.snapshot.values, right.snapshot.values)) {
    setObjectName(QStringLiteral("frmVergleich"));
    // Closing deletes the window, so it must be created with new, and a pointer to it is invalid
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vergleich ") + ui::fromCp1252(table.module));
    ui::useModuleDialogFont(this);
    ui::useDialogKeys(this);

    auto* grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("tbl_vergleich"));
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Parameter"), left.heading, right.heading});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);

    // Appends one row; the grid takes ownership of its items. A marked row also carries a sign in
    // the first column and bold type, so it does not rely on colour alone.
    const auto addRow = [grid](const QString& name, const QString& a, const QString& b, bool marked) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        const QStringList cells{marked ? QStringLiteral("\u2260") : QString(), name, a, b};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (marked) {
                item->setBackground(kMarked);
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            grid->setItem(row, c, item);
        }
    };
    addRow(QStringLiteral("Adresse"), ui::fromCp1252(left.snapshot.address), ui::fromCp1252(right.snapshot.address),
           left.snapshot.address != right.snapshot.address);
    // The table's tags set the number of rows, not the snapshots: with 5 tags and only 4 values on
    // one side, the fifth row reads "(fehlt)" there.
    for (std::size_t i = 0; i < table.tags.size(); ++i) {
        const auto at = [i](const ComparedSide& side) {
            return i < side.snapshot.values.size() ? side.snapshot.values[i] : std::optional<std::string>();
        };
        const bool marked = std::find(differing_.begin(), differing_.end(), static_cast<int>(i)) != differing_.end();
        // A tag without a caption is listed under its own name.
        addRow(i < captions.size() ? captions[i] : ui::fromCp1252(table.tags[i]), shown(at(left)), shown(at(right)),
               marked);
    }
    // Version and time are passed as unmarked, even when they differ.
    addRow(QStringLiteral("Version"), ui::fromCp1252(left.snapshot.version), ui::fromCp1252(right.snapshot.version),
           false);
    addRow(QStringLiteral("Zeit"), timeOf(left.snapshot.time), timeOf(right.snapshot.time), false);
    grid->resizeColumnsToContents();
    grid->resizeRowsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);

    const int count = static_cast<int>(differing_.size());
    auto* summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("lbl_ergebnis"));
    // Plain text keeps characters such as "<" in a note from being read as markup.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    QString text = count == 0   ? ui::fromCp1252("Keine Unterschiede.")
                   : count == 1 ? ui::fromCp1252("1 Wert ist verschieden.")
                                : QStringLiteral("%1 Werte sind verschieden.").arg(count);
    for (const QString& note : notes) text += QStringLiteral("\n") + note;
    summary->setText(text);

    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the "e" would become part of it.
    auto* close = new QPushButton(ui::fromCp1252("Schlie\xDF"
                                                 "en"),
                                  this);
    close->setObjectName(QStringLiteral("cmd_schliessen"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addWidget(summary);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Measured only after the rows are filled and sized to their contents, as the sums become the
    // grid's minimum size.
    int width = 0;
    for (int c = 0; c < grid->columnCount(); ++c) width += grid->columnWidth(c);
    int height = grid->horizontalHeader()->height();
    for (int r = 0; r < grid->rowCount(); ++r) height += grid->rowHeight(r);
    // Columns of 300 pixels in all with a frame of 1 give 326, raised to 360; columns of 400 give
    // 426.
    grid->setMinimumSize(std::max(width + 2 * grid->frameWidth() + 24, 360), height + 2 * grid->frameWidth());
}

}  // namespace vemro
