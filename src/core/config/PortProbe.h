// The port probe of frmEinstellungen: which COM numbers can be opened, and what to tell about the others.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bus/PortEntry.h"
#include "core/bus/PortSession.h"
#include "core/bus/SerialPort.h"
#include "core/config/Settings.h"

namespace vemro {

// What the system knows of the device behind a COM number. Texts are Windows-1252.
struct DeviceFacts {
    PortKind kind = PortKind::Device;  // what the COM number's entry names; the fields below describe it
    std::string device{};              // the device path ("COMn" on Windows); empty when the number names none
    bool exists = false;               // the path is there; on Windows only opening the port tells, so always
    bool accessible = false;           // this user may read and write it; always on Windows, as `exists`
    bool serialPort = false;           // the system lists the device among its serial ports
    std::string description{};         // from that list, where it knows them; what a simulation or gateway is
    std::string manufacturer{};
    std::string accessGroup{};  // the group that may open the device (deviceAccessGroup); empty when none
};

// Asks the system about COM numbers; the toolkit layer answers from its list of serial ports.
class DeviceCatalogue {
public:
    virtual ~DeviceCatalogue() = default;
    virtual DeviceFacts describe(std::int16_t n) const = 0;
};

// One entry of the port list: "COM" + number, and the device behind it.
struct ProbedPort {
    std::int16_t number = 0;
    DeviceFacts facts;
};

struct ProbeResult {
    std::vector<ProbedPort> ports;  // the ports that opened, ascending
    // The note below the dialog's buttons, lines separated by "\n"; empty when there is nothing to say.
    std::string note;

    // The listed port that `portText` names ("COM3", as the user may type it); nullptr when none.
    const ProbedPort* find(const std::string& portText) const;
};

// FillComPortList: tries COM1 to COM16 in ascending order with the line parameters of `settings` and
// lists those that open, closing each again. A port that a session holds is listed as it is and never
// touched; while one is held, the other numbers are tried on `spare` (a port object over the same
// devices), otherwise on the shared port itself, which is left closed with the number 16. The note
// names refused ports whose refusal the user can mend (no permission, busy) when the device is a
// serial port of the system or one given in "Schnittstellen", grouped by cause; when nothing is listed
// and there is nothing to mend, it says that no serial port was found and how to give one. A gateway
// entry is listed without being opened: that would connect to it over the network while the dialog
// loads, and many gateways take one client at a time. A "Schnittstellen" entry that names nothing
// usable (PortEntry's error) is never tried; the note names it and what is wrong with it.
ProbeResult FillComPortList(SharedPort& com, SerialPort& spare, const Settings& settings,
                            const DeviceCatalogue& catalogue);

// The list entry of COMn: "COM" + n.
std::string comPortEntry(std::int16_t n);

// The number n of a port text "COMn" as the user may type it: "COM" in any letter case, then decimal
// digits for 1 to 32767, blanks and tabs around it aside; nullopt for any other text. It says nothing
// about whether COMn names a device.
std::optional<std::int16_t> comPortNumberFrom(std::string_view text);

// The line that tells what an entry is: "Gerät: " + device, then " – " + description and the
// manufacturer in brackets where they are known.
std::string deviceLine(const DeviceFacts& facts);

// The line that tells what a listed port is: deviceLine for a device, "COMn – " + what it is for the
// simulation and a gateway ("COM16 – Simulierte Anlage, 30-fach", "COM10 – Gateway 127.0.0.1:4001").
std::string portLine(const ProbedPort& port);

}  // namespace vemro
