// The shared part of the module settings dialogs.
#include "gui/modules/frmModuleDialog.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPalette>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <utility>

#include "core/base/SettingsPath.h"
#include "core/base/AtomicFile.h"
#include "core/modules/CtrlReveal.h"
#include "core/modules/ParameterSnapshot.h"
#include "gui/modules/frmFortschritt.h"
#include "gui/modules/frmVergleich.h"
#include "gui/toolkit/CtrlKeyWatcher.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/DialogKeys.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

// Runs one module settings dialog around a TransferProcedure. A derived constructor lays out the
// controls with add and addFields and wires them up; openDialog then reads the module and shows
// the window. The procedure reaches back through the TransferView overrides for field texts,
// progress and messages, while clicks reach it through runPass. Because a pass or a file dialog
// lets further events in, the handlers that may wait hold a HandlerScope and test closing() again
// afterwards. One index links the table's tags, fields_, captions_ and the procedure's changed
// flags. ModuleDialogSlot keeps the current dialog and replaces it once it is closing.
frmModuleDialog::frmModuleDialog(const DialogTable& table, ChangeEvent changeEvent, const Settings& settings,
                                 SharedPort& port, Pump& pump, ui::CtrlKeyWatcher* ctrlKeys, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      table_(table),
      settings_(settings),
      procedure_(table, *this, port, pump, settings),
      ctrlKeys_(ctrlKeys),
      changeEvent_(changeEvent),
      fields_(table.tags.size(), nullptr),
      captions_(table.tags.size()) {
    ui::useModuleDialogFont(this);
}

frmModuleDialog::~frmModuleDialog() = default;

void frmModuleDialog::setDesign(std::string_view caption, int clientWidth, int clientHeight, int left, int top) {
    setWindowTitle(ui::fromCp1252(caption));
    // Kept in twips, because collapseAdvanced later takes its shift off the designed height before
    // converting to pixels.
    clientTwips_ = QRect(left, top, clientWidth, clientHeight);
    setFixedSize(ui::twips(clientWidth), ui::twips(clientHeight));
    move(ui::twips(left), ui::twips(top));
}

// An entry's position in `fields` becomes its member index everywhere: in the tags, the captions,
// fields_ and the changed flags. The list must therefore follow the tag order and have no more
// entries than the table has tags.
std::vector<QLineEdit*> frmModuleDialog::addFields(std::span<const FieldLayout> fields,
                                                   std::span<QWidget* const> containers) {
    std::vector<QLineEdit*> boxes;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldLayout& f = fields[i];
        // This index is unchecked, so the layout's container numbers must match the order of the
        // array passed in. In the controller dialog, for instance, container 3 is the dialog
        // itself.
        QWidget* in = containers[static_cast<std::size_t>(f.container)];
        if (!f.label.name.empty()) add<QLabel>(in, f.label);
        // A member without a label (the controller's type report) is named by its tag, capitalised.
        QString caption = ui::fromCp1252(f.label.caption.empty() ? table_.tags[i] : f.label.caption);
        // The isEmpty test keeps caption[0] away from an empty string, which has no first
        // character to replace.
        if (f.label.caption.empty() && !caption.isEmpty()) caption[0] = caption[0].toUpper();
        captions_[i] = caption;
        boxes.push_back(addField(in, static_cast<int>(i), f));
    }
    return boxes;
}

QLineEdit* frmModuleDialog::addField(QWidget* in, int index, const FieldLayout& layout) {
    const std::string name = "txt_einstellung_" + std::to_string(index);
    auto* box = add<QLineEdit>(in, {name,
                                    layout.text,
                                    layout.left,
                                    layout.top,
                                    layout.width,
                                    285,
                                    {},
                                    table_.tags[static_cast<std::size_t>(index)]});
    // eventFilter reads this property back to learn which member a key press belongs to.
    box->setProperty("Index", index);
    fields_.at(static_cast<std::size_t>(index)) = box;
    // In KeyDown dialogs keys are seen by the event filter and other edits by textEdited, which Qt
    // does not emit for setText. Values the program writes through setFieldText therefore leave
    // the flag alone.
    if (changeEvent_ == ChangeEvent::KeyDown) {
        box->installEventFilter(this);
        // A paste or drop with the mouse changes the text without any key: marking it as well keeps
        // such an edit from being dropped silently while "Einstellungen gesendet" reports success.
        connect(box, &QLineEdit::textEdited, this, [this, index] { procedure_.markChanged(index); });
    } else {
        // Unlike textEdited, textChanged also fires when setText alters the text, so values filled
        // in by a pass reach onFieldChange as well. The controller dialog relies on this to show
        // the reported type in its check boxes. Connecting after add has built the box keeps its
        // designed text from counting as a change.
        connect(box, &QLineEdit::textChanged, this, [this, index] { onFieldChange(index); });
    }
    return box;
}

std::array<QPushButton*, 3> frmModuleDialog::addSnapshotButtons(int top) {
    // Three buttons across the width of OK and Abbrechen below them, the longest caption the widest.
    const ui::ControlLayout layouts[] = {
        {"cmd_sichern", "Sichern\x85", 120, top, 1155, kSnapshotButtonHeight,
         "Speichert die gelesenen Werte in einer Datei"},
        {"cmd_vergleichen", "Vergleichen\x85", 1395, top, 1215, kSnapshotButtonHeight,
         "Zeigt die gelesenen Werte neben einer Sicherung, oder zwei Sicherungen nebeneinander"},
        {"cmd_wiederherstellen", "Wiederherstellen\x85", 2730, top, 1365, kSnapshotButtonHeight,
         "L\xE4"
         "dt eine Sicherung in die Felder; OK sendet die abweichenden Werte"},
    };
    // The row runs from 120 to 2730 + 1365 = 4095 twips with gaps of 120: the first button ends at
    // 120 + 1155 = 1275 and the second starts at 1395.
    std::array<QPushButton*, 3> buttons{};
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i] = add<QPushButton>(this, layouts[i]);
    // One type for the row, small enough that every caption fits its button with a little room.
    constexpr int kCaptionRoom = 10;
    // Starting from the first button's font, the size drops by a quarter point until every caption
    // fits, or until it reaches 6 points, where it stops even if one is still too wide. From 8
    // points that is at most eight steps. A font sized in pixels reports -1 points and is left as
    // it is.
    QFont font = buttons[0]->font();
    // Both sides are in pixels, as add has already converted the widths from twips: a caption 70
    // wide needs a button of at least 80.
    const auto fits = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        return std::all_of(buttons.begin(), buttons.end(), [&](QPushButton* b) {
            return metrics.horizontalAdvance(b->text()) + kCaptionRoom <= b->width();
        });
    };
    while (!fits(font) && font.pointSizeF() > 6.0) font.setPointSizeF(font.pointSizeF() - 0.25);
    for (QPushButton* b : buttons) b->setFont(font);
    connect(buttons[0], &QPushButton::clicked, this, [this] { saveSnapshot(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { compareSnapshots(); });
    connect(buttons[2], &QPushButton::clicked, this, [this] { restoreSnapshot(); });
    return buttons;
}

void frmModuleDialog::connectOkAndCancel(QPushButton* ok, QPushButton* cancel) {
    // Remembered so that setReadable can leave this one button usable while the load waits for the
    // port.
    cancel_ = cancel;
    connect(ok, &QPushButton::clicked, this, [this] { runPass(&TransferProcedure::send); });
    connect(cancel, &QPushButton::clicked, this, [this] { requestClose(); });
}

void frmModuleDialog::setStartStopOptions(QRadioButton* start, QRadioButton* stop) { startStop_ = {start, stop}; }

// Each control is chained behind the one before it, so A, B, C gives the pairs A-B and B-C. The
// calls must run from first to last, since each pair builds on the previous one.
void frmModuleDialog::setKeyboardOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    firstFocus_ = order.size() ? *order.begin() : nullptr;
}

// Returns null for an index out of range and also for a member whose box has not been made yet;
// fieldText and setFieldText depend on that.
QLineEdit* frmModuleDialog::field(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

// An empty result can mean an empty box or no box at all. The procedure works with Windows-1252
// bytes, so the text is converted here and back again in setFieldText.
std::string frmModuleDialog::fieldText(int index) const {
    const QLineEdit* box = field(index);
    return box ? ui::toCp1252(box->text()) : std::string();
}

void frmModuleDialog::setFieldText(int index, const std::string& text) {
    if (QLineEdit* box = field(index)) box->setText(ui::fromCp1252(text));
}

// Gives the Tag of whichever option is checked, or an empty string if neither is. A dialog that
// never called setStartStopOptions has two null entries and also gets the empty string.
std::string frmModuleDialog::startStopTag() const {
    for (const QRadioButton* option : startStop_) {
        if (option && option->isChecked()) return ui::toCp1252(option->property("Tag").toString());
    }
    return {};
}

void frmModuleDialog::openProgress() {
    // Created without a parent, so progress_ is its sole owner and it can appear while the dialog
    // itself is still hidden during loading. Opening again replaces the previous window.
    progress_ = std::make_unique<frmFortschritt>();
    progress_->show();
}

void frmModuleDialog::showProgress(float value) {
    if (progress_) progress_->setProgress(value);
}

// The progress window has no handler that pumps, so none of its handlers can be on the stack below the
// pass that destroys it here.
void frmModuleDialog::closeProgress() { progress_.reset(); }

MessageAnswer frmModuleDialog::showMessage(const std::string& text, MessageIcon icon, MessageButtons buttons) {
    // While loading, the dialog is not on screen yet: the box then belongs to the window that opened it.
    return ui::showMessage(isVisible() ? this : parentWidget(), text, icon, buttons);
}

void frmModuleDialog::openDialog(bool modal) {
    ui::SafeDestruction::HandlerScope scope(destruction_);
    // No default button, so Enter in a field never starts sending; Enter on a focused button clicks it.
    ui::useDialogKeys(this);
    // Decided once, before the reading pass. The result also goes to planRestore later, so a
    // restore knows whether the advanced section is on view.
    advancedShown_ = !ctrlKeys_ || revealsAdvanced(ctrlKeys_->query());
    if (!advancedShown_) collapseAdvanced();
    const AfterPass loaded = procedure_.readAll();
    // Taken after the pass, because this is the reading time a snapshot will carry.
    readTime_ = localNow();
    // The dialog has not been shown yet, and the scope above is still held, so destruction waits
    // until this handler has returned.
    if (loaded == AfterPass::Close) {
        closeDialog();
        return;
    }
    // Has to come before show(), as Qt applies a changed modality only when a window is shown.
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    setReadable(loaded != AfterPass::Waiting);
    show();
    activateWindow();
}

// The session that releases the port is still on the stack (a cycle's close, down in a pump): the
// reading pass starts from the event loop once that call has returned.
void frmModuleDialog::portReleased() {
    // With `this` as the context object, Qt drops the queued call if the dialog is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this, [this] { readAfterWaiting(); }, Qt::QueuedConnection);
}

void frmModuleDialog::readAfterWaiting() {
    // The queued call may arrive late: the dialog may have been closed meanwhile, or an earlier
    // call may already have done the reading.
    if (closing() || !procedure_.waiting()) return;
    ui::SafeDestruction::HandlerScope scope(destruction_);
    const AfterPass read = procedure_.readAll();
    readTime_ = localNow();
    if (read == AfterPass::Close) {
        // If the pass has to wait once more, neither branch runs; the controls stay disabled until
        // the next portReleased.
        closeDialog();
    } else if (read != AfterPass::Waiting) {
        setReadable(true);
    }
}

void frmModuleDialog::setReadable(bool read) {
    // Direct children are enough: disabling a frame disables what is inside it.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != cancel_) {
            w->setEnabled(read);
        } else if (!read) {
            // The one control left would take the focus, and an Enter meant for a field would close the
            // dialog: it is clicked or left by Escape meanwhile.
            cancelFocus_ = w->focusPolicy();
            w->setFocusPolicy(Qt::NoFocus);
        } else if (cancelFocus_) {
            // The exchange empties cancelFocus_, so the saved policy is put back once. A dialog
            // that read at once never saved one and skips this branch.
            w->setFocusPolicy(*std::exchange(cancelFocus_, std::nullopt));
        }
    }
    if (read && firstFocus_) firstFocus_->setFocus();
    // Must follow the loop, which has just enabled every button: after a pass that read nothing,
    // Sichern and Wiederherstellen are switched off again here.
    updateSnapshotButtons();
}

void frmModuleDialog::updateSnapshotButtons() {
    const bool read = procedure_.readAnything() && !procedure_.waiting();
    // Vergleichen is left out because it can also compare two files without any values read. A
    // dialog without the snapshot row finds no buttons and nothing happens.
    for (const char* name : {"cmd_sichern", "cmd_wiederherstellen"}) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(name))) button->setEnabled(read);
    }
}

// Takes the values from the procedure, not from the boxes, so edits not yet sent do not get into a
// snapshot.
ParameterSnapshot frmModuleDialog::readSnapshot() const {
    const std::string& prefix =
        table_.readPrefix == ModulePrefix::Heater ? settings_.HeaterPrefix : settings_.ControllerPrefix;
    return {&table_, addressOfPrefix(prefix), programVersion(), readTime_, procedure_.readValues()};
}

void frmModuleDialog::showText(const std::string& text, MessageIcon icon) {
    ui::showMessage(this, text, icon, MessageButtons::Ok);
}

// Each of these runs a nested event loop (a file dialog, a message box) from a click. A pass waits by
// pumping, so one started below it would stall until the loop ends: none starts while a pass runs.
void frmModuleDialog::saveSnapshot() {
    if (closing() || busy() || !procedure_.readAnything()) return;
    ui::SafeDestruction::HandlerScope scope(destruction_);
    // The proposed name uses the present time, while the snapshot itself carries readTime_.
    const std::string proposed = joinPath(folders_.logDir, snapshotFileName(table_, localNow()));
    const QString chosen = askSnapshotToSave(this, QStringLiteral("Sichern"), proposed);
    // The file dialog ran its own event loop, during which this dialog may have been closed.
    if (chosen.isEmpty() || closing()) return;
    saveSnapshotTo(chosen);
}

bool frmModuleDialog::saveSnapshotTo(const QString& chosen) {
    const std::string path = programPathOf(chosen);
    // The qualification is needed: inside the class, the plain name would find the member
    // saveSnapshot. An empty reason means success.
    const std::string reason = vemro::saveSnapshot(path, readSnapshot());
    if (!reason.empty()) showText(snapshotSaveFailedMessage(shownProgramPath(path), reason), MessageIcon::Warning);
    return reason.empty();
}

std::optional<ParameterSnapshot> frmModuleDialog::loadChecked(const QString& chosen, QStringList* notes) {
    const std::string path = programPathOf(chosen);
    const std::string shown = shownProgramPath(path);
    SnapshotLoad loaded = loadSnapshot(path);
    if (!loaded.snapshot) {
        showText(snapshotRefusedMessage(shown, loaded.refusal), MessageIcon::Information);
        return std::nullopt;
    }
    // Tables are told apart by address, so a snapshot fits only if it points to this dialog's own
    // table object. planRestore is called here merely for the wording of its refusal.
    if (loaded.snapshot->table != &table_) {
        showText(snapshotRefusedMessage(shown, planRestore(*loaded.snapshot, table_, {}, true).refusal),
                 MessageIcon::Information);
        return std::nullopt;
    }
    // A comparison passes `notes` and shows them in its window; a restore passes null, so the user
    // gets a message box before the fields are filled.
    if (!loaded.ignored.empty()) {
        const std::string note = snapshotIgnoredMessage(shown, loaded.ignored);
        if (notes) {
            *notes << ui::messageDisplayText(note);
        } else {
            showText(note, MessageIcon::Information);
        }
    }
    return std::move(loaded.snapshot);
}

void frmModuleDialog::compareSnapshots() {
    if (closing() || busy()) return;
    ui::SafeDestruction::HandlerScope scope(destruction_);
    const QStringList chosen = askSnapshotsToOpen(this, QStringLiteral("Vergleichen"), folders_, 2);
    if (chosen.isEmpty() || closing()) return;
    compareWith(chosen);
}

frmVergleich* frmModuleDialog::compareWith(const QStringList& chosen) {
    if (chosen.isEmpty() || chosen.size() > 2) {
        showText("Bitte eine Sicherung w\xE4hlen, oder zwei, um sie miteinander zu vergleichen.",
                 MessageIcon::Information);
        return nullptr;
    }
    QStringList notes;
    std::vector<ComparedSide> sides;
    // One file is compared with the values read, two files with each other, so `sides` holds
    // exactly two entries when the window is made.
    if (chosen.size() == 1) sides.push_back({QStringLiteral("Gelesen"), readSnapshot()});
    for (const QString& file : chosen) {
        std::optional<ParameterSnapshot> snapshot = loadChecked(file, &notes);
        // loadChecked may have shown a message box, so closing() is tested after each file.
        if (!snapshot || closing()) return nullptr;
        sides.push_back({QFileInfo(file).fileName(), std::move(*snapshot)});
    }
    auto* window = new frmVergleich(table_, captions_, sides[0], sides[1], notes, this);
    window->show();
    return window;
}

void frmModuleDialog::restoreSnapshot() {
    if (closing() || busy() || procedure_.waiting() || !procedure_.readAnything()) return;
    ui::SafeDestruction::HandlerScope scope(destruction_);
    const QStringList chosen = askSnapshotsToOpen(this, QStringLiteral("Wiederherstellen"), folders_, 1);
    if (chosen.isEmpty() || closing()) return;
    restoreFrom(chosen.front());
}

void frmModuleDialog::restoreFrom(const QString& file) {
    if (closing() || busy() || procedure_.waiting()) return;
    const std::optional<ParameterSnapshot> snapshot = loadChecked(file, nullptr);
    // busy() is tested again as well, because a message box in loadChecked lets other events run
    // before the fields are touched.
    if (!snapshot || closing() || busy()) return;
    const std::string shown = shownProgramPath(programPathOf(file));
    const RestorePlan plan = planRestore(*snapshot, table_, procedure_.readValues(), advancedShown_);
    if (!plan.refusal.empty()) {
        showText(snapshotRefusedMessage(shown, plan.refusal), MessageIcon::Information);
        return;
    }
    procedure_.restore(plan.fields, snapshot->values);
    restored_ = plan.fields;
    // Visits every box, not just the restored ones, so marks from an earlier restore disappear. If
    // the last restore marked members 0 and 2 and this one only 2, box 0 gets its normal colour
    // back and loses its tooltip.
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
        QLineEdit* box = fields_[static_cast<std::size_t>(i)];
        const bool marked = std::find(restored_.begin(), restored_.end(), i) != restored_.end();
        box->setProperty("Restored", marked);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, marked ? QColor(255, 226, 140) : QPalette().color(QPalette::Base));
        box->setPalette(palette);
        const auto& read = procedure_.readValues()[static_cast<std::size_t>(i)];
        box->setToolTip(marked ? ui::fromCp1252("Aus der Sicherung; gelesen: " + read.value_or("(nichts)"))
                               : QString());
    }
    // Runs before the messages below, so a derived dialog has brought its own state in line before
    // a message box lets events in.
    onRestored();
    if (!plan.leftOut.empty()) {
        std::vector<std::string> names;
        for (int i : plan.leftOut) names.push_back(ui::toCp1252(captions_[static_cast<std::size_t>(i)]));
        showText(snapshotLeftOutMessage(names), MessageIcon::Information);
    }
    if (plan.fields.empty()) showText(snapshotUnchangedMessage(shown), MessageIcon::Information);
}

// Positions are computed from the designed places rather than the current ones, so a second call
// would not shift the controls further. Names that this dialog does not have are skipped.
void frmModuleDialog::collapseAdvanced() {
    const int shift = kCollapsedLayout.shiftTwips;
    const auto made = [this](std::string_view name) {
        return designed_.constFind(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    };
    for (std::string_view name : kCollapsedLayout.movedUp) {
        const auto c = made(name);
        if (c != designed_.cend()) c->control->move(ui::twips(c->twips.left()), ui::twips(c->twips.top() - shift));
    }
    if (const auto c = made(kCollapsedLayout.hidden); c != designed_.cend()) c->control->hide();
    setFixedSize(ui::twips(clientTwips_.width()), ui::twips(clientTwips_.height() - shift));
}

void frmModuleDialog::onFieldChange(int index) { procedure_.markChanged(index); }

void frmModuleDialog::runPass(AfterPass (TransferProcedure::*entry)()) {
    if (closing()) return;
    ui::SafeDestruction::HandlerScope scope(destruction_);
    // closeDialog runs while the scope is still held, so the dialog outlives the rest of this
    // handler.
    if ((procedure_.*entry)() == AfterPass::Close) closeDialog();
}

void frmModuleDialog::requestClose() {
    if (closing()) return;
    // While a pass runs, the pass closes the dialog when it ends.
    if (procedure_.deferClose()) return;
    closeDialog();
}

void frmModuleDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from hiding the window itself, since requestClose may have to
    // put the closing off until a pass ends.
    event->ignore();
    requestClose();
}

// Escape (ui::useDialogKeys) is the close box.
void frmModuleDialog::reject() { requestClose(); }

bool frmModuleDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && changeEvent_ == ChangeEvent::KeyDown) {
        // Derived dialogs install this filter on other widgets too; those without an Index
        // property give an invalid value and are passed over. Any other key in a field counts,
        // even an arrow key that leaves the text as it was.
        const QVariant index = watched->property("Index");
        const int key = static_cast<const QKeyEvent*>(event)->key();
        // Tab and Shift+Tab move the focus on; they are no key of the field and change nothing.
        if (index.isValid() && key != Qt::Key_Tab && key != Qt::Key_Backtab) procedure_.markChanged(index.toInt());
    }
    return QDialog::eventFilter(watched, event);
}

void frmModuleDialog::closeDialog() {
    if (closing()) return;
    hide();
    // From here closing() is true, so later requests and a second closeDialog return at once.
    destruction_.destroyLater();
}

void ModuleDialogSlot::request(bool modal, const std::function<frmModuleDialog*()>& create) {
    // A dialog that is closing but not yet destroyed counts as gone, so a new one can be made
    // beside it. After its destruction the QPointer is null.
    if (dialog_ && !dialog_->closing()) {
        // Still loading: it comes up by itself when its reading pass is over.
        if (dialog_->isVisible()) {
            dialog_->raise();
            dialog_->activateWindow();
        }
        return;
    }
    // Stored before openDialog, whose reading pass may let events in: a second request arriving
    // then finds this dialog and returns instead of creating another.
    dialog_ = create();
    dialog_->openDialog(modal);
}

frmModuleDialog* ModuleDialogSlot::current() const { return dialog_ && !dialog_->closing() ? dialog_.data() : nullptr; }

}  // namespace vemro
