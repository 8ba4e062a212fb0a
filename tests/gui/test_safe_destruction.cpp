// A window asked to go is destroyed at the first processing of events with none of its handlers on the stack.
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <vector>

#include "gui/toolkit/SafeDestruction.h"

using vemro::ui::SafeDestruction;

namespace {

class Window : public QWidget {
public:
    SafeDestruction destruction{*this};
};

// What a pump does for a handler that waits: the events pending now are processed.
void pump() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

class TestSafeDestruction : public QObject {
    Q_OBJECT

private slots:
    void destroyedOnceNoHandlerIsOnTheStack_data() {
        QTest::addColumn<int>("handlers");         // handlers of the window on the stack, nested
        QTest::addColumn<bool>("now");             // destroyNow() instead of destroyLater()
        QTest::addColumn<bool>("beforeHandlers");  // asked for before the handlers start
        QTest::newRow("later, no handler") << 0 << false << false;
        QTest::newRow("now, no handler") << 0 << true << false;
        QTest::newRow("later, from a handler that waits") << 1 << false << false;
        QTest::newRow("now, from a handler that waits") << 1 << true << false;
        QTest::newRow("later, from the inner of two handlers") << 2 << false << false;
        QTest::newRow("later, just before a handler starts to wait") << 1 << false << true;
    }
    void destroyedOnceNoHandlerIsOnTheStack() {
        QFETCH(int, handlers);
        QFETCH(bool, now);
        QFETCH(bool, beforeHandlers);
        auto* window = new Window;
        QPointer<Window> alive(window);
        const auto ask = [&] { now ? window->destruction.destroyNow() : window->destruction.destroyLater(); };

        if (beforeHandlers) ask();
        std::vector<std::unique_ptr<SafeDestruction::HandlerScope>> scopes;
        for (int i = 0; i < handlers; ++i)
            scopes.push_back(std::make_unique<SafeDestruction::HandlerScope>(window->destruction));
        if (!beforeHandlers) ask();
        if (now && handlers == 0) {
            QVERIFY(alive.isNull());
            return;
        }
        QVERIFY(window->destruction.requested());
        // Not while it is asked for, nor while a handler of it waits in a pump.
        QVERIFY(!alive.isNull());
        pump();
        QCOMPARE(alive.isNull(), handlers == 0);
        while (!scopes.empty()) {
            scopes.pop_back();
            // Ending a handler never destroys the window under the handler's caller.
            QVERIFY(!alive.isNull());
            pump();
            QCOMPARE(alive.isNull(), scopes.empty());
        }
        QVERIFY(alive.isNull());
    }
};

QTEST_MAIN(TestSafeDestruction)
#include "test_safe_destruction.moc"
