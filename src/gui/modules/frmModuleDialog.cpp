// The shared part of the module settings dialogs.
#include "gui/modules/frmModuleDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

#include "core/modules/CtrlReveal.h"
#include "gui/modules/frmFortschritt.h"
#include "gui/toolkit/CtrlKeyWatcher.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/DialogKeys.h"
#include "gui/toolkit/MessageBox.h"
#include "gui/toolkit/Twips.h"

namespace vemro {

frmModuleDialog::frmModuleDialog(const DialogTable& table, ChangeEvent changeEvent, const Settings& settings,
                                 SharedPort& port, Pump& pump, ui::CtrlKeyWatcher* ctrlKeys, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      table_(table),
      procedure_(table, *this, port, pump, settings),
      ctrlKeys_(ctrlKeys),
      changeEvent_(changeEvent),
      fields_(table.tags.size(), nullptr) {
    ui::useModuleDialogFont(this);
}

frmModuleDialog::~frmModuleDialog() = default;

void frmModuleDialog::setDesign(std::string_view caption, int clientWidth, int clientHeight, int left, int top) {
    setWindowTitle(ui::fromCp1252(caption));
    clientTwips_ = QRect(left, top, clientWidth, clientHeight);
    setFixedSize(ui::twips(clientWidth), ui::twips(clientHeight));
    move(ui::twips(left), ui::twips(top));
}

std::vector<QLineEdit*> frmModuleDialog::addFields(std::span<const FieldLayout> fields,
                                                   std::span<QWidget* const> containers) {
    std::vector<QLineEdit*> boxes;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldLayout& f = fields[i];
        QWidget* in = containers[static_cast<std::size_t>(f.container)];
        if (!f.label.name.empty()) add<QLabel>(in, f.label);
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
    box->setProperty("Index", index);
    fields_.at(static_cast<std::size_t>(index)) = box;
    if (changeEvent_ == ChangeEvent::KeyDown) {
        box->installEventFilter(this);
        // A paste or drop with the mouse changes the text without any key: marking it as well keeps
        // such an edit from being dropped silently while "Einstellungen gesendet" reports success.
        connect(box, &QLineEdit::textEdited, this, [this, index] { procedure_.markChanged(index); });
    } else {
        connect(box, &QLineEdit::textChanged, this, [this, index] { onFieldChange(index); });
    }
    return box;
}

void frmModuleDialog::connectOkAndCancel(QPushButton* ok, QPushButton* cancel) {
    cancel_ = cancel;
    connect(ok, &QPushButton::clicked, this, [this] { runPass(&TransferProcedure::send); });
    connect(cancel, &QPushButton::clicked, this, [this] { requestClose(); });
}

void frmModuleDialog::setStartStopOptions(QRadioButton* start, QRadioButton* stop) { startStop_ = {start, stop}; }

void frmModuleDialog::setKeyboardOrder(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    firstFocus_ = order.size() ? *order.begin() : nullptr;
}

QLineEdit* frmModuleDialog::field(int index) const {
    if (index < 0 || index >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

std::string frmModuleDialog::fieldText(int index) const {
    const QLineEdit* box = field(index);
    return box ? ui::toCp1252(box->text()) : std::string();
}

void frmModuleDialog::setFieldText(int index, const std::string& text) {
    if (QLineEdit* box = field(index)) box->setText(ui::fromCp1252(text));
}

std::string frmModuleDialog::startStopTag() const {
    for (const QRadioButton* option : startStop_) {
        if (option && option->isChecked()) return ui::toCp1252(option->property("Tag").toString());
    }
    return {};
}

void frmModuleDialog::openProgress() {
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
    if (ctrlKeys_ && !revealsAdvanced(ctrlKeys_->query())) collapseAdvanced();
    const AfterPass loaded = procedure_.readAll();
    if (loaded == AfterPass::Close) {
        closeDialog();
        return;
    }
    setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    setReadable(loaded != AfterPass::Waiting);
    show();
    activateWindow();
}

// The session that releases the port is still on the stack (a cycle's close, down in a pump): the
// reading pass starts from the event loop once that call has returned.
void frmModuleDialog::portReleased() {
    QMetaObject::invokeMethod(
        this, [this] { readAfterWaiting(); }, Qt::QueuedConnection);
}

void frmModuleDialog::readAfterWaiting() {
    if (closing() || !procedure_.waiting()) return;
    ui::SafeDestruction::HandlerScope scope(destruction_);
    const AfterPass read = procedure_.readAll();
    if (read == AfterPass::Close) {
        closeDialog();
    } else if (read != AfterPass::Waiting) {
        setReadable(true);
    }
}

void frmModuleDialog::setReadable(bool read) {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != cancel_) {
            w->setEnabled(read);
        } else if (!read) {
            // The one control left would take the focus, and an Enter meant for a field would close the
            // dialog: it is clicked or left by Escape meanwhile.
            cancelFocus_ = w->focusPolicy();
            w->setFocusPolicy(Qt::NoFocus);
        } else if (cancelFocus_) {
            w->setFocusPolicy(*std::exchange(cancelFocus_, std::nullopt));
        }
    }
    if (read && firstFocus_) firstFocus_->setFocus();
}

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
    if ((procedure_.*entry)() == AfterPass::Close) closeDialog();
}

void frmModuleDialog::requestClose() {
    if (closing()) return;
    // While a pass runs, the pass closes the dialog when it ends.
    if (procedure_.deferClose()) return;
    closeDialog();
}

void frmModuleDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
    requestClose();
}

// Escape (ui::useDialogKeys) is the close box.
void frmModuleDialog::reject() { requestClose(); }

bool frmModuleDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && changeEvent_ == ChangeEvent::KeyDown) {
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
    destruction_.destroyLater();
}

void ModuleDialogSlot::request(bool modal, const std::function<frmModuleDialog*()>& create) {
    if (dialog_ && !dialog_->closing()) {
        // Still loading: it comes up by itself when its reading pass is over.
        if (dialog_->isVisible()) {
            dialog_->raise();
            dialog_->activateWindow();
        }
        return;
    }
    dialog_ = create();
    dialog_->openDialog(modal);
}

frmModuleDialog* ModuleDialogSlot::current() const { return dialog_ && !dialog_->closing() ? dialog_.data() : nullptr; }

}  // namespace vemro
