// frmMain against the simulated plant: cycles fill the schematic, the log and the chart; a silent plant,
// a device that disappears and a close in the middle of a cycle.
#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/config/ProfileFile.h"
#include "core/monitor/PollingCycle.h"
#include "gui/monitor/frmMain.h"
#include "support/ProgramTexts.h"
#include "support/EndsWithTest.h"
#include "support/SimulatedPlant.h"
#include "support/TempDir.h"
#include "gui/toolkit/Cp1252.h"
#include "gui/toolkit/MessageBox.h"
#include "app/Program.h"
#include "gui/toolkit/Schematic.h"

using namespace vemro;

namespace {

struct Shown {
    std::string text;
    MessageIcon icon;
};

}  // namespace

class TestMonitoring : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> dir_;
    std::filesystem::path logDir_;
    std::unique_ptr<test::SimulatedPlant> plant_;
    std::unique_ptr<Program> program_;
    std::unique_ptr<frmMain> window_;
    std::vector<Shown> shown_;

    // The plant with `faults`, the settings file that points COM1 at it through the link `deviceName`
    // and logs into the folder `logFolder` (both Windows-1252 text, in the test's folder; the folder is
    // made), and the loaded main window with refreshing switched on.
    void start(const QStringList& faults = {}, const std::string& logFolder = {},
               const std::string& deviceName = "ttyVEMRO") {
        dir_ = std::make_unique<test::TempDir>();
        const auto onDisk = [this](const std::string& name) {
            return dir_->path() / QFile::encodeName(ui::fromCp1252(name)).toStdString();
        };
        logDir_ = logFolder.empty() ? dir_->path() : onDisk(logFolder);
        std::filesystem::create_directories(logDir_);
        dir_->write("Einstellungen.ini",
                    "[Programm]\r\nCOMPort=1\r\nAkInterval=1\r\nLogging=True\r\nPumpQuantum=2\r\nLogVerzeichnis=" +
                        dir_->str() + "/" + logFolder +
                        "\r\n[Heizung]\r\nAdresse=1\r\nAbfrage1=tempbrenner\r\nAbfrage2=tempkessel\r\n"
                        "[Regler]\r\nAdresse=2\r\nAbfrage1=tempraum\r\n[Schnittstellen]\r\nCOM1=" +
                        dir_->str() + "/" + deviceName + "\r\n");
        plant_ = std::make_unique<test::SimulatedPlant>(QString::fromStdString(dir_->str() + "/Einstellungen.ini"),
                                                        QFile::decodeName(onDisk(deviceName).c_str()), faults);
        QVERIFY2(!plant_->device().isEmpty(), "vemro-modsim gave no device");
        program_ = std::make_unique<Program>(dir_->str());
        window_ = std::make_unique<frmMain>(*program_);
        window_->show();
        switchOn();
    }

    void switchOn() {
        window_->findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->trigger();
        QVERIFY(refreshing());
    }

    bool refreshing() const {
        return window_->findChild<QAction*>(QStringLiteral("mnu_aktualisieren"))->isChecked() &&
               window_->findChild<QTimer*>(QStringLiteral("tmr_reload"))->isActive();
    }

    QString caption(const char* name) const { return window_->findChild<QLabel*>(QLatin1String(name))->text(); }

    QColor indicator() const { return window_->findChild<ui::Panel*>(QStringLiteral("pic_aktualisieren"))->color(); }

    // The lines of the one log file in the log folder; empty when there is none.
    QStringList logLines() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(logDir_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("TempLog_") && name.ends_with(".csv")) files.push_back(entry.path());
        }
        if (files.empty()) return {};
        [&] { QCOMPARE(files.size(), std::size_t(1)); }();
        std::ifstream in(files[0], std::ios::binary);
        QString text = QString::fromLatin1(std::string(std::istreambuf_iterator<char>(in), {}));
        [&] { QVERIFY(text.endsWith("\r\n")); }();
        text.chop(2);
        return text.split("\r\n");
    }

    // The cells of a flat spreadsheet file, row by row: "string" for a text, "float <value>" for a number.
    static QList<QStringList> sheetCells(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QXmlStreamReader xml(&file);
        QList<QStringList> rows;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.qualifiedName() == QLatin1String("table:table-row")) rows.append(QStringList());
            if (xml.qualifiedName() != QLatin1String("table:table-cell") || rows.isEmpty()) continue;
            const QXmlStreamAttributes a = xml.attributes();
            const QString type = a.value(QLatin1String("office:value-type")).toString();
            const double value = a.value(QLatin1String("office:value")).toDouble();
            if (type == QLatin1String("float"))
                rows.last() << QStringLiteral("float ") + QString::number(value);
            else if (!type.isEmpty())
                rows.last() << type;
        }
        rows.removeAll(QStringList());
        return rows;
    }

    // Rows of the chart's data; 0 while the chart window has not been loaded.
    std::size_t chartRows() const {
        const frmChart* chart = window_->chart().window();
        return chart ? chart->grid().rowCount() : 0;
    }

    // The newest chart sample as room;burner;tank.
    QString lastSample() const {
        const ChartGrid& grid = window_->chart().window()->grid();
        QStringList values;
        for (int column = 1; column <= ChartGrid::kColumnCount; ++column) {
            values << QString::number(grid.value(grid.rowCount(), column).value_or(-1));
        }
        return values.join(";");
    }

    QString shownRow() const {
        return caption("lbl_tempraum") + ";" + caption("lbl_tempbrenner") + ";" + caption("lbl_tempkessel");
    }

    // The shown temperatures as the chart takes them: whole numbers, halves to the even neighbour.
    QString shownSample() const {
        QStringList values;
        for (const char* name : {"lbl_tempraum", "lbl_tempbrenner", "lbl_tempkessel"}) {
            values << QString::number(std::nearbyint(QString(caption(name)).replace(',', '.').toDouble()));
        }
        return values.join(";");
    }

private slots:
    void init() {
        shown_.clear();
        ui::setMessageHook([this](const std::string& text, MessageIcon icon, MessageButtons buttons) {
            shown_.push_back({text, icon});
            return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        });
    }

    void cleanup() {
        window_.reset();
        program_.reset();
        plant_.reset();
        dir_.reset();
        ui::setMessageHook({});
    }

    void cycleFillsLabelsLogAndChart() {
        start();
        window_->reloadTick();

        QVERIFY(shown_.empty());
        // The plant answers with a decimal point; the labels show a decimal comma.
        const QRegularExpression number(QStringLiteral("^-?[0-9]+(,[0-9]+)?$"));
        for (const char* name : {"lbl_tempbrenner", "lbl_tempkessel", "lbl_tempraum"}) {
            QVERIFY2(number.match(caption(name)).hasMatch(), qPrintable(QString(name) + "=" + caption(name)));
        }
        QCOMPARE(logLines(), QStringList({"Raumtemperatur;Brennertemperatur;Kesseltemperatur", shownRow()}));
        QVERIFY(program_->log().open);
        // The chart window is loaded, hidden, and holds the sample as numbers.
        QVERIFY(window_->chart().window());
        QVERIFY(!window_->chart().window()->isVisible());
        QCOMPARE(lastSample(), shownSample());
        const std::size_t rows = chartRows();
        QCOMPARE(window_->pollingCycle().missedAnswers(), 0);
        QVERIFY(!window_->com().isOpen());
        QVERIFY(refreshing());
        // The flash of the cycle start ends in yellow.
        QTRY_COMPARE_WITH_TIMEOUT(indicator(), QColor(255, 255, 0), 10000);

        // A second cycle goes on in the same log.
        window_->reloadTick();
        QCOMPARE(logLines().size(), 3);
        QCOMPARE(logLines().last(), shownRow());
        QCOMPARE(chartRows(), rows + 1);
        QCOMPARE(lastSample(), shownSample());
    }

    // "Verl\xE4ufe" and "Ger\xE4t" stand in the settings file in Windows-1252; on the disk they are
    // UTF-8 names. The cycle opens the device and the log lands in that folder.
    void pathsWithUmlautsFromTheSettingsFile() {
        start({}, "Verl\xE4ufe", "Ger\xE4t");
        window_->reloadTick();
        QVERIFY(shown_.empty());
        QVERIFY(program_->log().open);
        QCOMPARE(std::filesystem::path(program_->log().path).parent_path(), logDir_);
        QCOMPARE(logLines(), QStringList({"Raumtemperatur;Brennertemperatur;Kesseltemperatur", shownRow()}));
        // The settings keep the text as it stands in the file.
        QCOMPARE(program_->settings().LogDirectory, dir_->str() + "/Verl\xE4ufe");
    }

    // The log as LibreOffice reads it with the German CSV import (";" between fields, Windows-1252,
    // German number format): every value of every row is a number, the number shown in its label.
    void logReadsAsNumbersInAGermanSpreadsheet() {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) {
            QSKIP("no spreadsheet program: LibreOffice (soffice) is not installed, so the German import of "
                  "the log cannot be tried");
        }
        start();
        QStringList rows;
        for (int cycle = 0; cycle < 3; ++cycle) {
            window_->reloadTick();
            rows << shownRow();
        }
        QVERIFY(shown_.empty());
        QCOMPARE(logLines(), QStringList{"Raumtemperatur;Brennertemperatur;Kesseltemperatur"} + rows);

        // The import's options: ";" (59), '"' (34), Windows-1252 (1), from line 1, German (1031).
        const QString log = QFile::decodeName(program_->log().path.c_str());
        QTemporaryDir out;
        QProcess convert;
        convert.setProcessChannelMode(QProcess::ForwardedChannels);
        vemro::test::endWithTest(convert);
        convert.start(soffice,
                      {"-env:UserInstallation=" + QUrl::fromLocalFile(out.filePath("profile")).toString(), "--headless",
                       "--infilter=CSV:59,34,1,1,,1031", "--convert-to", "fods", "--outdir", out.path(), log});
        QVERIFY(convert.waitForFinished(300000));
        QCOMPARE(convert.exitCode(), 0);
        const QList<QStringList> cells = sheetCells(out.filePath(QFileInfo(log).completeBaseName() + ".fods"));
        QCOMPARE(cells.size(), rows.size() + 1);
        QCOMPARE(cells[0], QStringList({"string", "string", "string"}));
        const QLocale german(QLocale::German);
        for (int i = 0; i < rows.size(); ++i) {
            QStringList expected;
            for (const QString& field : rows[i].split(';'))
                expected << QStringLiteral("float ") + QString::number(german.toDouble(field));
            QCOMPARE(cells[i + 1], expected);
        }
    }

    void silentPlantStopsRefreshing() {
        start({"--silent", "all"});
        window_->reloadTick();

        QCOMPARE(shown_.size(), std::size_t(1));
        QCOMPARE(shown_[0].text, std::string(kNoMoreValuesMessage));
        QCOMPARE(shown_[0].icon, MessageIcon::Warning);
        QVERIFY(!refreshing());
        QCOMPARE(indicator(), QColor(255, 0, 0));
        QCOMPARE(window_->pollingCycle().missedAnswers(), 0);
        QVERIFY(caption("lbl_tempbrenner").isEmpty());
        QCOMPARE(chartRows(), std::size_t(0));
        QVERIFY(!program_->log().open);
        QVERIFY(logLines().isEmpty());
        QVERIFY(!window_->com().isOpen());
    }

    void deviceDisappearsMidCycle() {
        // Three answers make the first cycle; the fourth is the last the device gives.
        start({"--hangup-after", "4"});
        window_->reloadTick();
        QVERIFY(shown_.empty());
        const QStringList firstCycle = logLines();
        QCOMPARE(firstCycle.size(), 2);
        const std::size_t rows = chartRows();

        window_->reloadTick();
        QCOMPARE(shown_.size(), std::size_t(1));
        QCOMPARE(shown_[0].text, std::string(kNoMoreValuesMessage));
        QVERIFY(!refreshing());
        QVERIFY(!program_->log().open);
        QCOMPARE(logLines(), firstCycle);

        switchOn();
        window_->reloadTick();
        QCOMPARE(shown_.size(), std::size_t(2));
        QCOMPARE(shown_[1].text, std::string(kPortFailedMessage));
        QCOMPARE(shown_[1].icon, MessageIcon::Information);
        QVERIFY(!refreshing());
        QCOMPARE(indicator(), QColor(255, 0, 0));
        QVERIFY(!window_->port().held());
        QCOMPARE(logLines(), firstCycle);
        QCOMPARE(chartRows(), rows);
    }

    void closeDuringCycle() {
        start();
        window_->reloadTick();
        const QStringList firstCycle = logLines();
        QCOMPARE(firstCycle.size(), 2);
        program_->settings().RefreshSeconds = 3;
        QSignalSpy ended(window_.get(), &frmMain::programEnded);

        // The close request arrives at the first pump of the next cycle, as a click would. While the
        // cycle is on the stack, the close waits: nothing is saved or closed yet.
        bool closedInCycle = false;
        bool endedInCycle = true;
        QTimer::singleShot(0, window_.get(), [&] {
            closedInCycle = window_->pollingCycle().running();
            window_->close();
            endedInCycle = ended.count() > 0 || !window_->isVisible();
        });
        window_->reloadTick();
        QVERIFY(closedInCycle);
        QVERIFY(!endedInCycle);
        QCOMPARE(shown_.size(), std::size_t(1));
        QCOMPARE(shown_[0].text, test::kQuitQuestionText);
        QVERIFY(!window_->pollingCycle().running());

        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
        QVERIFY(!window_->isVisible());
        QCOMPARE(shown_.size(), std::size_t(1));
        QVERIFY(!program_->log().open);
        QCOMPARE(logLines(), firstCycle);
        QVERIFY(!window_->com().isOpen());
        QVERIFY(!window_->port().held());
        QCOMPARE(ReadIni(dir_->str(), "Einstellungen", "Programm", "AkInterval"), std::string("3"));
        // Ticks after the end do nothing.
        window_->reloadTick();
        QCOMPARE(logLines(), firstCycle);
    }
};

QTEST_MAIN(TestMonitoring)
#include "test_monitoring.moc"
