// Message boxes over QMessageBox.
#include "gui/toolkit/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "core/base/Application.h"
#include "gui/toolkit/Cp1252.h"

namespace vemro::ui {

namespace {

// Asks the user through a modal QMessageBox and returns the answer, or passes the question to a
// hook if one is set. The hook lives in a function-local static, one for the whole process, and
// stays until setMessageHook() replaces it; an empty one brings the boxes back.
MessageHook& hook() {
    static MessageHook h;
    return h;
}

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Error: return QMessageBox::Critical;
        case MessageIcon::Question: return QMessageBox::Question;
        case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString messageDisplayText(const std::string& text) {
    QString shown = fromCp1252(text);
    // Pairs go first: "a\r\nb" becomes one line break, whereas replacing the single \r first would
    // leave two.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void setMessageHook(MessageHook h) { hook() = std::move(h); }

MessageAnswer showMessage(QWidget* parent, const std::string& text, MessageIcon icon, MessageButtons buttons) {
    // The hook receives the text as passed in, with its bytes and line ends unconverted, and no
    // box is created.
    if (hook()) return hook()(text, icon, buttons);

    QMessageBox box(toQt(icon), QString::fromLatin1(kApplicationTitle), messageDisplayText(text), QMessageBox::NoButton,
                    parent);
    // A message may name a file or a device: its text can be selected with the mouse and copied. The
    // keyboard stays with the buttons.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (buttons == MessageButtons::YesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Escape or closing the box counts as a click on this button, so clickedButton() is then
        // "Nein" and the answer is No.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? MessageAnswer::Yes : MessageAnswer::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return MessageAnswer::Ok;
}

}  // namespace vemro::ui
