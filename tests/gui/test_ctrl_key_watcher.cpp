// The Control key watcher: real key and mouse events through the application, as the Ctrl test queries them.
#include <QtTest>

#include "gui/toolkit/CtrlKeyWatcher.h"

using vemro::ui::CtrlKeyWatcher;

class CtrlKeyWatcherTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheEvents_data();
    void followsTheEvents();
};

void CtrlKeyWatcherTest::followsTheEvents_data() {
    // p: Ctrl pressed, P: Ctrl press repeated by the keyboard, r: Ctrl released, R: repeat release,
    // c: a click with Ctrl held, n: a click without it, q: an earlier query
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("state");
    QTest::newRow("nothing") << "" << 0x0000;
    QTest::newRow("pressed and held") << "p" << 0x8001;
    QTest::newRow("pressed and let go") << "pr" << 0x0001;
    QTest::newRow("held since an earlier query") << "pq" << 0x8000;
    QTest::newRow("key repeat is no new press") << "pqRP" << 0x8000;
    QTest::newRow("let go and pressed again") << "pqrp" << 0x8001;
    QTest::newRow("pressed while another program had the keyboard") << "c" << 0x8001;
    QTest::newRow("released while another program had the keyboard") << "pqn" << 0x0000;
    QTest::newRow("a click with Ctrl held changes nothing") << "pqc" << 0x8000;
}

void CtrlKeyWatcherTest::followsTheEvents() {
    QFETCH(QString, events);
    QFETCH(int, state);

    CtrlKeyWatcher watcher;
    QWidget target;
    for (QChar e : events) {
        switch (e.toLatin1()) {
            case 'p': QTest::keyPress(&target, Qt::Key_Control, Qt::ControlModifier); break;
            case 'r': QTest::keyRelease(&target, Qt::Key_Control); break;
            case 'P': {
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, QString(), true);
                QApplication::sendEvent(&target, &repeat);
                break;
            }
            case 'R': {
                QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, QString(), true);
                QApplication::sendEvent(&target, &repeat);
                break;
            }
            case 'c': QTest::mouseClick(&target, Qt::LeftButton, Qt::ControlModifier); break;
            case 'n': QTest::mouseClick(&target, Qt::LeftButton, Qt::NoModifier); break;
            case 'q': watcher.query(); break;
        }
    }
    QCOMPARE(int(watcher.query()), state);
}

QTEST_MAIN(CtrlKeyWatcherTest)
#include "test_ctrl_key_watcher.moc"
