// Where the program keeps its settings file and its logs: beside itself, or in the user's folders once
// installed; and which folder a log goes to.
#pragma once

#include <string>

#include "core/config/Settings.h"

namespace vemro {

// The name of the program's folders under the system's and the user's standard folders.
inline constexpr char kPackageName[] = "vemro-control";

struct ProgramFolders {
    std::string settingsDir;  // holds Einstellungen.ini
    std::string logDir;       // where the temperature logs go unless the settings name a folder
    bool installed = false;
    std::string dataDir;  // the delivered files the program reads (Werkseinstellungen_<module>.ini)
};

// Run from its build or unpacked folder, the program keeps both beside itself. Installed (the seed
// file is there) it keeps its settings in `userConfigDir`/vemro-control and its logs in
// `userDataDir`/vemro-control. The delivered files are beside the program, or installed beside the
// seed. Looks at the disk only to find the seed; creates nothing.
ProgramFolders findProgramFolders(const std::string& programDir, const std::string& userConfigDir,
                                  const std::string& userDataDir);

// For an installed program: creates the user's folders and, when the user has no settings file yet,
// copies the seed there. A folder or file that cannot be made shows later, when the settings are
// saved or a log is started, with those operations' own messages.
void prepareProgramFolders(const ProgramFolders& folders, const std::string& programDir);

// Where log files go: settings.LogDirectory when set (a relative one taken from settings.SettingsDir),
// as folder text like the program's other folders (UTF-8; on Windows Windows-1252, as the core's file
// functions take it there); `defaultLogDir` when the settings name none.
std::string logDirectory(const Settings& settings, const std::string& defaultLogDir);

// True when a new file can be created in `directory` now; the probe file is removed again.
bool acceptsNewFiles(const std::string& directory);

// `preferred` when it accepts new files now, else `fallback`; `preferred` when `fallback` is empty.
std::string folderAcceptingFiles(const std::string& preferred, const std::string& fallback);

// Where log files go unless the settings name a folder: the program's folder; on Windows "C:\" when
// it accepts new files, else the user's Documents folder.
std::string defaultLogDirectory(const std::string& programDir);

}  // namespace vemro
