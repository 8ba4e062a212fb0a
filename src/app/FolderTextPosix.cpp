// A Qt folder as the core takes folders, on POSIX systems: its UTF-8 text.
#include "app/Program.h"

namespace vemro {

std::string folderText(const QString& folder) { return folder.toStdString(); }

}  // namespace vemro
