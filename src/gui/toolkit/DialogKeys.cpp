// The keys of the program's dialogs, kept by one event filter on the dialog and its controls.
#include "gui/toolkit/DialogKeys.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace vemro::ui {

namespace {

class DialogKeyFilter : public QObject {
public:
    explicit DialogKeyFilter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (auto* button = qobject_cast<QPushButton*>(watched)) {
                    if (button->isEnabled() && !key->isAutoRepeat()) button->click();
                    return true;
                }
                // Any other control sees the key as a key of its own (a field's KeyDown); what it passes on
                // ends here, as there is no default button to take it.
                return watched == dialog_;
            case Qt::Key_Escape:
                if (!key->isAutoRepeat()) dialog_->reject();
                return true;
            default: return false;
        }
    }

private:
    QDialog* dialog_;
};

}  // namespace

void useDialogKeys(QDialog* dialog) {
    auto* filter = new DialogKeyFilter(dialog);
    dialog->installEventFilter(filter);
    for (QWidget* w : dialog->findChildren<QWidget*>()) w->installEventFilter(filter);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

}  // namespace vemro::ui
