// Looking up a gateway's host name without blocking the window.
#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace vemro::ui {

// Asks the system's resolver for `host` (Windows-1252) and hands `done` whether it found an address, on
// the user-interface thread; nothing comes once `context` is gone. An address in place of a name is found
// at once, without a resolver.
using HostLookup = std::function<void(const std::string& host, QObject* context, std::function<void(bool found)> done)>;

HostLookup systemHostLookup();

}  // namespace vemro::ui
