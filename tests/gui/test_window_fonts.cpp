// Every window's type on a system without Arial and without the desktop's font aliases, as on a Windows
// that lacks Arial: each window, each of its controls, the menus and the message boxes resolve to
// Arial or Liberation Sans, never to the system's substitute (here a serif face).
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/Program.h"
#include "app/frmInfo.h"
#include "app/frmStart.h"
#include "gui/config/frmEinstellungen.h"
#include "gui/modules/frmFortschritt.h"
#include "gui/modules/frmHeizung.h"
#include "gui/modules/frmRegler.h"
#include "gui/modules/frmSpeicher.h"
#include "gui/monitor/frmChart.h"
#include "gui/monitor/frmMain.h"
#include "support/DialogHarness.h"
#include "support/Fakes.h"
#include "support/TempDir.h"
#include "gui/toolkit/Controls.h"
#include "gui/toolkit/MessageBox.h"

using namespace vemro;

namespace {

const QStringList kFormFamilies = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};

// The widgets of `window` (itself included) whose type resolves to another family, with that family.
QStringList foreignFonts(const QWidget* window) {
    QList<const QWidget*> widgets{window};
    for (const QWidget* w : window->findChildren<QWidget*>()) widgets.append(w);
    QStringList found;
    for (const QWidget* w : widgets) {
        const QString family = QFontInfo(w->font()).family();
        if (!kFormFamilies.contains(family)) {
            found.append(QStringLiteral("%1 %2: %3")
                             .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), family));
        }
    }
    return found;
}

}  // namespace

class TestWindowFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Without the aliases, a request for Arial alone resolves to the system's substitute (a serif
        // face with the fonts of the package's dependencies); where it does not, nothing is shown.
        const QString substitute = QFontInfo(QFont(QStringLiteral("Arial"))).family();
        if (kFormFamilies.contains(substitute)) QSKIP("Arial alone resolves to a form family here");
        // What main() does for the menus, the message boxes and the windows without a type of their own.
        ui::useProgramFont();
    }

    void everyWindowHasTheFormsType_data() {
        QTest::addColumn<QString>("window");
        for (const char* name : {"frmMain", "frmChart", "frmEinstellungen", "frmHeizung", "frmRegler", "frmSpeicher",
                                 "frmInfo", "frmStart", "frmFortschritt"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void everyWindowHasTheFormsType() {
        QFETCH(QString, window);
        test::DialogHarness h;
        test::CountingPump pump;
        test::ScriptedPort com{pump};
        SharedPort port{com};
        Settings settings;
        test::TempDir dir;
        dir.write("Einstellungen.ini", "[Programm]\r\nCOMPort=1\r\nAkInterval=2\r\n");
        std::unique_ptr<Program> program;
        std::unique_ptr<QWidget> w;
        if (window == "frmMain") {
            program = std::make_unique<Program>(dir.str());
            w = std::make_unique<frmMain>(*program);
        }
        if (window == "frmChart") w = std::make_unique<frmChart>();
        if (window == "frmEinstellungen") w = std::make_unique<frmEinstellungen>(settings, port, [](int) {});
        if (window == "frmHeizung") w = std::make_unique<frmHeizung>(h.settings, h.shared, h.pump, h.ctrlKeys);
        if (window == "frmRegler") w = std::make_unique<frmRegler>(h.settings, h.shared, h.pump, h.ctrlKeys);
        if (window == "frmSpeicher") w = std::make_unique<frmSpeicher>(h.settings, h.shared, h.pump);
        if (window == "frmInfo") w = std::make_unique<frmInfo>(settings);
        if (window == "frmStart") w = std::make_unique<frmStart>([] {});
        if (window == "frmFortschritt") w = std::make_unique<frmFortschritt>();
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList foreign = foreignFonts(w.get());
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral("; "))));

        // The main window's menus are windows of their own.
        if (auto* main = qobject_cast<frmMain*>(w.get())) {
            for (QMenu* menu : main->menuBar()->findChildren<QMenu*>()) {
                const QStringList inMenu = foreignFonts(menu);
                QVERIFY2(inMenu.isEmpty(), qPrintable(inMenu.join(QStringLiteral("; "))));
            }
        }
    }

    void messageBoxesHaveTheFormsType() {
        QStringList foreign;
        bool seen = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            seen = true;
            foreign = foreignFonts(box);
            box->done(0);
        });
        ui::showMessage(nullptr, "Die Einstellungen konnten nicht gespeichert werden.", MessageIcon::Warning);
        QVERIFY(seen);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral("; "))));
    }
};

int main(int argc, char** argv) {
    // The system's fonts without its configuration: no alias takes Arial to Liberation Sans.
    const vemro::test::TempDir fonts;
    fonts.write("fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                              "<fontconfig><dir>/usr/share/fonts</dir><dir>/usr/local/share/fonts</dir>"
                              "<cachedir>" +
                                  fonts.str() + "/cache</cachedir></fontconfig>\n");
    qputenv("FONTCONFIG_FILE", QByteArray::fromStdString(fonts.str() + "/fonts.conf"));
    QApplication app(argc, argv);
    TestWindowFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_fonts.moc"
