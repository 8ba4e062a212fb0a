// What the module settings dialog tests share: a scripted module behind the port, a pump that lets Qt
// events in, answered message boxes and the look-ups into a dialog.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bus/PortSession.h"
#include "core/config/Settings.h"
#include "support/Fakes.h"
#include "gui/toolkit/CtrlKeyWatcher.h"
#include "gui/toolkit/Twips.h"
#include "gui/toolkit/MessageBox.h"

namespace vemro::test {

struct ShownMessage {
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
};

// The module answers a read with the value of its tag and a carriage return, and acknowledges every
// other message with "OK"; a silent module answers nothing.
class DialogHarness {
public:
    static constexpr std::int64_t kEventsEvery = 200;  // pumps between two rounds of Qt events

    DialogHarness() : port(pump), shared(port) {
        settings.ComPortNumber = 1;
        settings.HeaterPrefix = "1: ";
        settings.ControllerPrefix = "2: ";
        pump.onPump = [this](std::int64_t n) {
            if (n % kEventsEvery == 0) QApplication::processEvents();
            if (duringPass) duringPass(n);
        };
        port.responder = [this](const std::string& message) -> std::optional<std::string> {
            // "<prefix><tag>", "<prefix><tag> ?" or "<prefix><tag> <value>"
            const std::string body = message.substr(message.find(": ") + 2);
            const std::string tag = body.substr(0, body.find(' '));
            if (silentModule) return std::nullopt;
            if (body == tag + " ?") return values[tag] + "\r";
            return std::string("OK\r");
        };
        ui::setMessageHook([this](const std::string& text, MessageIcon icon, MessageButtons buttons) {
            messages.push_back({text, icon, buttons});
            return buttons == MessageButtons::YesNo ? confirmation : MessageAnswer::Ok;
        });
    }
    ~DialogHarness() { ui::setMessageHook({}); }
    DialogHarness(const DialogHarness&) = delete;
    DialogHarness& operator=(const DialogHarness&) = delete;

    // The messages that went out after the first `skip`.
    std::vector<std::string> messagesSent(std::size_t skip = 0) const {
        return {port.messages.begin() + static_cast<std::ptrdiff_t>(std::min(skip, port.messages.size())),
                port.messages.end()};
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& m : messages) texts.push_back(m.text);
        return texts;
    }

    CountingPump pump;
    ScriptedPort port;
    SharedPort shared;
    Settings settings;
    ui::CtrlKeyWatcher ctrlKeys;

    std::map<std::string, std::string> values;
    bool silentModule = false;
    std::function<void(std::int64_t)> duringPass;  // runs inside every pump

    std::vector<ShownMessage> messages;
    MessageAnswer confirmation = MessageAnswer::Yes;
};

// The child of `root` named `name`, looked up anywhere below it.
inline QWidget* control(QWidget* root, const char* name) { return root->findChild<QWidget*>(QLatin1String(name)); }

// The progress window frmFortschritt, while one exists.
inline QWidget* progressWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmFortschritt")) return w;
    return nullptr;
}

// The caption of a frame, label or button, the text of a text box.
inline QString captionOf(QWidget* w) {
    if (auto* frame = qobject_cast<QGroupBox*>(w)) return frame->title();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box->text();
    return {};
}

// A layout table of a dialog: each row a control's name, parent, geometry in twips, caption,
// tooltip and Tag, as the window's design gives them.
inline void addLayoutColumns() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("twipsGeometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("tag");
}

inline void layoutRow(const char* name, const QString& parent, QRect twipsGeometry, const QString& caption,
                      const QString& toolTip = {}, const QString& tag = {}) {
    QTest::newRow(name) << QString(name) << parent << twipsGeometry << caption << toolTip << tag;
}

// Checks the current layout row against `dialog`; returns the control, nullptr when it is missing.
inline QWidget* checkLayoutRow(QWidget* dialog) {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, twipsGeometry);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(QString, tag);
    QWidget* w = control(dialog, name.toLatin1().constData());
    if (!w) {
        QTest::qFail("no such control", __FILE__, __LINE__);
        return nullptr;
    }
    [&] {
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(),
                 ui::twipsRect(twipsGeometry.x(), twipsGeometry.y(), twipsGeometry.width(), twipsGeometry.height()));
        QCOMPARE(captionOf(w), caption);
        QCOMPARE(w->toolTip(), toolTip);
        QCOMPARE(w->property("Tag").toString(), tag);
    }();
    return w;
}

// The keyboard order: the controls that take the focus by Tab, from the one that has it when the dialog
// opens round to it again.
inline QStringList focusChain(QWidget* dialog) {
    QWidget* first = dialog->focusWidget();
    QStringList chain;
    if (!first) return chain;
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog) && w->isEnabled()) chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 100);
    chain << first->objectName();
    return chain;
}

// A dialog made for one test; it destroys itself when closed, else it goes at the end of the test.
template <class Dialog>
class TestDialog {
public:
    explicit TestDialog(Dialog* d) : d_(d) {}
    ~TestDialog() { delete d_.data(); }
    TestDialog(const TestDialog&) = delete;
    TestDialog& operator=(const TestDialog&) = delete;

    Dialog* operator->() const { return d_.data(); }
    Dialog* get() const { return d_.data(); }
    bool destroyed() const { return d_.isNull(); }

private:
    QPointer<Dialog> d_;
};

// Lets queued calls run, among them a closed dialog's destruction.
inline void processQueuedEvents() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace vemro::test
