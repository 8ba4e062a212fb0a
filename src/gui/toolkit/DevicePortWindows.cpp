// The serial device port on Windows: the Win32 port, COMn itself, described from the system's list of ports.
#include "gui/toolkit/DevicePort.h"

#include <QString>

#include "core/bus/WinSerialPort.h"
#include "gui/toolkit/Cp1252.h"

#include <windows.h>
// windows.h first: the device set-up headers build on it.
#include <devguid.h>
#include <setupapi.h>

namespace vemro::ui {

namespace {

// A device property from the system's list of ports as UTF-8; empty when it has none.
std::string deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t value[256] = {};
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, nullptr, reinterpret_cast<BYTE*>(value),
                                             sizeof value - sizeof(wchar_t), nullptr)) {
        return {};
    }
    return QString::fromWCharArray(value).toStdString();
}

// The entry of the system's list of ports whose port name is COMn.
void describeFromPortList(std::int16_t n, DeviceFacts& d) {
    const HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return;
    const std::wstring wanted = L"COM" + std::to_wstring(n);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t name[64] = {};
        DWORD size = sizeof name - sizeof(wchar_t);
        DWORD type = 0;
        const bool match = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size) ==
                               ERROR_SUCCESS &&
                           type == REG_SZ && wanted == name;
        ::RegCloseKey(key);
        if (!match) continue;
        d.serialPort = true;
        d.description = toCp1252(QString::fromStdString(deviceProperty(set, device, SPDRP_FRIENDLYNAME)));
        d.manufacturer = toCp1252(QString::fromStdString(deviceProperty(set, device, SPDRP_MFG)));
        break;
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

}  // namespace

std::unique_ptr<SerialPort> makeDevicePort(const DeviceMap&, const std::string&) {
    return std::make_unique<WinSerialPort>();
}

void setDeviceTable(SerialPort&, const DeviceMap&, const std::string&) {}

DeviceFacts describeDevice(std::int16_t n, const DeviceMap& map, const std::string& baseDir) {
    DeviceFacts d;
    d.device = deviceForComPort(n, map, baseDir);
    if (d.device.empty()) return d;
    // Windows has no file to look at for a COM port: whether it is there shows when it is opened.
    d.exists = true;
    d.accessible = true;
    describeFromPortList(n, d);
    return d;
}

}  // namespace vemro::ui
