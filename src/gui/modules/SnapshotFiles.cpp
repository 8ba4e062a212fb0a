// The module dialogs' snapshot files: folders, file dialogs and the local time.
#include "gui/modules/SnapshotFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QUrl>
#include <filesystem>

#include "core/base/AtomicFile.h"
#include "core/config/FolderText.h"

namespace vemro {

namespace {

// Asks the user for snapshot files to write or read, and converts paths between the dialogs'
// QString and the program's own text. Proposed names and folders go through widgetPathOf on their
// way into a dialog. The chosen paths come back as the dialog has them, so a caller needs
// programPathOf before handing them to the core's file functions.
constexpr char kFilter[] = "Sicherungen (*.ini);;Alle Dateien (*)";

// The program's own file dialog, the same on every desktop (and under Xvfb, where no desktop runs).
void prepare(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(QString::fromUtf8(kFilter).split(QStringLiteral(";;")));
}

}  // namespace

// Going through UTF-16 keeps umlauts intact whatever the system's narrow encoding is.
std::string programPathOf(const QString& path) { return folderText(std::filesystem::path(path.toStdU16String())); }

QString widgetPathOf(const std::string& programPath) {
    return QString::fromStdU16String(fileSystemPath(programPath).u16string());
}

// The clock is read once, so date and time belong to the same instant even around midnight.
LocalDateTime localNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

QString askSnapshotToSave(QWidget* parent, const QString& title, const std::string& proposed) {
    QFileDialog dialog(parent, title);
    prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one: "test" becomes "test.ini".
    dialog.setDefaultSuffix(QStringLiteral("ini"));
    const QString path = widgetPathOf(proposed);
    // The proposal is split into folder and name; a relative one is resolved against the current
    // folder.
    dialog.setDirectory(QFileInfo(path).absolutePath());
    dialog.selectFile(QFileInfo(path).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QStringList askSnapshotsToOpen(QWidget* parent, const QString& title, const SnapshotFolders& folders, int most) {
    QFileDialog dialog(parent, title);
    prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(most > 1 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // An empty log folder stands for the current one, while an empty data folder just gets no
    // sidebar entry.
    const QString logDir = widgetPathOf(folders.logDir.empty() ? std::string(".") : folders.logDir);
    dialog.setDirectory(QDir(logDir).absolutePath());
    QList<QUrl> places{QUrl::fromLocalFile(QDir(logDir).absolutePath())};
    if (!folders.dataDir.empty()) places << QUrl::fromLocalFile(QDir(widgetPathOf(folders.dataDir)).absolutePath());
    dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

}  // namespace vemro
