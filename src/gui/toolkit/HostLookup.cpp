// The system's resolver behind HostLookup: QHostInfo, which resolves in a thread of its own.
#include "gui/toolkit/HostLookup.h"

#include <QHostInfo>

#include "gui/toolkit/Cp1252.h"

namespace vemro::ui {

HostLookup systemHostLookup() {
    return [](const std::string& host, QObject* context, std::function<void(bool found)> done) {
        QHostInfo::lookupHost(fromCp1252(host), context, [done = std::move(done)](const QHostInfo& info) {
            done(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
        });
    };
}

}  // namespace vemro::ui
