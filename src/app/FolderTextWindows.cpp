// A Qt folder as the core takes folders, on Windows: Windows-1252 text made from the wide path.
#include "app/Program.h"

#include "core/base/SettingsPath.h"

namespace vemro {

std::string folderText(const QString& folder) { return settingsTextFromPath(folder.toStdWString()); }

}  // namespace vemro
