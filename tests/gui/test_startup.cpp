// The run of the program: splash window, main window two seconds later, info window, and the end.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/Startup.h"
#include "app/frmInfo.h"
#include "app/frmStart.h"
#include "core/config/ProfileFile.h"
#include "gui/monitor/frmMain.h"
#include "support/ProgramTexts.h"
#include "support/SimulatedPlant.h"
#include "support/TempDir.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"

using namespace vemro;

namespace {

QWidget* visibleTopLevel(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    }
    return nullptr;
}

// Runs `check` on the modal window that `open` brings up, then closes that window.
void inModalWindow(const std::function<void()>& open, const std::function<void(QWidget*)>& check) {
    bool checked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll.stop();
            check(modal);
            checked = true;
            modal->close();
        }
    });
    poll.start(20);
    open();
    QVERIFY(checked);
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ui::setMessageHook({}); }

    void splashShowsNameAndVersion() {
        QPointer<frmStart> splash = showSplash([] {});
        QVERIFY(QTest::qWaitForWindowExposed(splash.data()));
        const auto text = [&](const char* name) { return splash->findChild<QLabel*>(QLatin1String(name))->text(); };

        // The build's version (the CMake project's, 1.0.0 now), each number in decimal.
        QCOMPARE(text("lblVersion"), QStringLiteral("Version %1.%2.%3")
                                         .arg(VEMRO_VERSION_MAJOR)
                                         .arg(VEMRO_VERSION_MINOR)
                                         .arg(VEMRO_VERSION_PATCH));
        QCOMPARE(text("lblProductName"), QStringLiteral("Vemro Control"));
        QCOMPARE(text("lblCompanyProduct"), QStringLiteral("Projektarbeit Vemro Orlam Trevan"));
        QCOMPARE(text("lblWarning"),
                 QStringLiteral("Warnung: Programm nur in Verbindung mit der Hardware des Vemro Projektes verwenden"));
        // The labels sized to their texts stay inside the frame, the version ending where it was designed.
        const QRect frame = splash->findChild<QGroupBox*>(QStringLiteral("Frame1"))->rect();
        for (QLabel* label : splash->findChildren<QLabel*>()) {
            QVERIFY2(frame.contains(label->geometry()), qPrintable(label->objectName()));
            QVERIFY2(label->sizeHint().width() <= label->width() || label->wordWrap(), qPrintable(label->objectName()));
        }

        // No title bar, not in the taskbar, centred on the screen.
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->windowType(), Qt::SplashScreen);
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY((splash->geometry().center() - centre).manhattanLength() <= 2);

        // Keys, clicks and close requests leave it up; only its timer closes it.
        QTest::keyClick(splash.data(), Qt::Key_Escape);
        QTest::mouseClick(splash.data(), Qt::LeftButton);
        splash->close();
        QVERIFY(splash->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 20000);
    }

    void mainWindowFollowsTheSplash() {
        QElapsedTimer clock;
        clock.start();
        int shown = 0;
        qint64 shownAfter = 0;
        bool timerOffFirst = false;
        std::unique_ptr<QWidget> main;
        QPointer<frmStart> splash;
        splash = showSplash([&] {
            ++shown;
            shownAfter = clock.elapsed();
            // Off before the main window loads, so that a slow load cannot make it fire again.
            timerOffFirst = !splash->findChild<QTimer*>(QStringLiteral("tmr_close"))->isActive();
            main = std::make_unique<QWidget>();
            main->show();
        });
        QVERIFY(splash->isVisible());
        QCOMPARE(shown, 0);

        QTRY_VERIFY_WITH_TIMEOUT(main && main->isVisible(), 20000);
        // The splash's two seconds: never shorter, and later only by what the machine takes.
        QVERIFY2(shownAfter >= 2000, qPrintable(QString::number(shownAfter)));
        QVERIFY(timerOffFirst);
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 10000);
        QTest::qWait(100);
        QCOMPARE(shown, 1);
    }

    void informationTextHasSixLines_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("from the settings") << "https://schule.example/vemro"
                                           << "https://schule.example/vemro";
        QTest::newRow("default") << "" << kDefaultSchoolWebAddress;
    }

    void informationTextHasSixLines() {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        const std::string text = informationText(address.toStdString());
        // Lines joined by a single carriage return, no line feed.
        QVERIFY(text.find('\n') == std::string::npos);
        const QStringList lines = QString::fromLatin1(text).split('\r');
        QCOMPARE(lines,
                 QStringList({"Dieses Programm dient zum Steuern der Vemro Hardware.",
                              "Es wurde im Rahmen der Vemro Projektarbeit an der ", "Brackwald (" + shown + ")",
                              "erstellt.", QString::fromUtf8("Für mehr Informationen üner dieses Programm werfen"),
                              "Sie einen Blick in die Dokumentation des Projektes."}));

        Settings settings;
        settings.SchoolWebAddress = address.toStdString();
        frmInfo info(settings);
        QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
        QCOMPARE(info.findChild<QLabel*>(QStringLiteral("lbl_info"))->text(), lines.join('\n'));
    }

    void menuOpensSettingsAndInfoModally() {
        test::TempDir dir;
        dir.write("Einstellungen.ini", "[Programm]\r\nCOMPort=1\r\nAkInterval=3\r\nWebadresse=https://x.example\r\n"
                                       "[Schnittstellen]\r\nCOM1=" +
                                           dir.str() + "/missing\r\n");
        Program program(dir.str());
        frmMain window(program);
        attachSettingsAndInfo(window, program.settings());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        inModalWindow([&] { window.findChild<QAction*>(QStringLiteral("mnu_info"))->trigger(); },
                      [](QWidget* modal) {
                          QCOMPARE(modal->objectName(), QStringLiteral("frmInfo"));
                          QVERIFY(modal->findChild<QLabel*>(QStringLiteral("lbl_info"))
                                      ->text()
                                      .contains("Brackwald (https://x.example)"));
                      });
        inModalWindow([&] { window.findChild<QAction*>(QStringLiteral("mnu_einstellungen"))->trigger(); },
                      [](QWidget* modal) {
                          QCOMPARE(modal->objectName(), QStringLiteral("frmEinstellungen"));
                          QCOMPARE(modal->findChild<QLineEdit*>(QStringLiteral("txt_reloadtime"))->text(), "3");
                      });
    }

    // From the start to the end as the program runs: the splash, the main window, a polling cycle that
    // loads the hidden chart window and opens a log, then "Wirklich beenden" answered Yes. The event
    // loop must end on its own, with every window gone, the log closed and the settings saved.
    void programRunsFromSplashToEnd() {
        test::TempDir dir;
        const std::string link = dir.str() + "/ttyVEMRO";
        dir.write(
            "Einstellungen.ini",
            "[Programm]\r\nCOMPort=1\r\nAkInterval=1\r\nLogging=True\r\nPumpQuantum=2\r\nLogVerzeichnis=" + dir.str() +
                "\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
                "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n[Schnittstellen]\r\nCOM1=" +
                link + "\r\n");
        test::SimulatedPlant plant(QString::fromStdString(dir.str() + "/Einstellungen.ini"),
                                   QString::fromStdString(link));
        QVERIFY2(!plant.device().isEmpty(), "vemro-modsim did not start");

        std::vector<std::string> questions;
        ui::setMessageHook([&](const std::string& text, MessageIcon, MessageButtons buttons) {
            questions.push_back(text);
            return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        });

        Program program(dir.str());
        QElapsedTimer clock;
        clock.start();
        qint64 mainShownAfter = -1;
        bool splashGoneWithMain = false;
        bool chartLoadedHidden = false;
        bool logOpened = false;
        // The user's part, watched from the event loop.
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (mainShownAfter < 0) {
                if (!visibleTopLevel("frmMain")) return;
                mainShownAfter = clock.elapsed();
                splashGoneWithMain = !visibleTopLevel("frmStart");
                // Refreshing on: the first cycle comes one interval later.
                visibleTopLevel("frmMain")->findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->trigger();
                return;
            }
            auto* window = static_cast<frmMain*>(visibleTopLevel("frmMain"));
            if (!window || !window->chart().window()) return;
            user.stop();
            chartLoadedHidden = !window->chart().window()->isVisible();
            logOpened = program.log().open;
            window->close();
        });
        user.start(50);
        // A program that does not end fails here instead of hanging.
        QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(1); });

        const int exitCode = runProgram(program);

        QCOMPARE(exitCode, 0);
        QVERIFY2(mainShownAfter >= 2000, qPrintable(QString::number(mainShownAfter)));
        QVERIFY(splashGoneWithMain);
        QVERIFY(chartLoadedHidden);
        QVERIFY(logOpened);
        QCOMPARE(questions, std::vector<std::string>({test::kQuitQuestionText}));
        QVERIFY(!program.log().open);
        // The main window and the chart window are gone; nothing else is left on screen.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
            QVERIFY2(!qobject_cast<frmMain*>(w) && !qobject_cast<frmChart*>(w), qPrintable(w->objectName()));
        }
        QCOMPARE(ReadIni(dir.str(), "Einstellungen", "Programm", "Logging"), std::string("True"));
        QCOMPARE(ReadIni(dir.str(), "Einstellungen", "Programm", "AkInterval"), std::string("1"));
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
