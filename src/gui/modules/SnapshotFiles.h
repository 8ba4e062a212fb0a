// Where the module dialogs' snapshots go and come from: the folders, the file dialogs, the local time.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "core/base/LocalDateTime.h"

class QWidget;

namespace vemro {

// Program paths (UTF-8 on Linux, Windows-1252 text on Windows).
struct SnapshotFolders {
    std::string logDir;   // a new snapshot's folder; empty: the current folder
    std::string dataDir;  // the delivered Werkseinstellungen_<module>.ini; empty: none
};

// A path as the file dialogs have it, as the core's file functions take it, and back.
std::string programPathOf(const QString& path);
QString widgetPathOf(const std::string& programPath);

// The local date and time now.
LocalDateTime localNow();

// The file dialog for a new snapshot, proposing `proposed` (a program path); an existing file is
// replaced only after the dialog's own question. Empty when cancelled.
QString askSnapshotToSave(QWidget* parent, const QString& title, const std::string& proposed);
// The file dialog for snapshots to read, opening in the log folder and offering the data folder beside
// it; one file, or several when `most` is more than 1 (the caller refuses too many). Empty when cancelled.
QStringList askSnapshotsToOpen(QWidget* parent, const QString& title, const SnapshotFolders& folders, int most);

}  // namespace vemro
