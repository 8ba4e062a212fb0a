// Command-line parsing, the module addresses from the settings file, and the help text.
#include "Options.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/config/ProfileFile.h"

namespace vemro::modsim {

namespace {

// Turns the command line into Options by way of a table, then works out the module addresses and
// supplies the help text. parseOptions looks each argument's name up in the table, fetches a value
// if the entry takes one, and calls the entry's apply function, which writes straight into the
// Options being built. The first error ends the parsing. resolveAddresses works on the finished
// Options, since the explicit addresses must win over the settings file wherever they stood on the
// command line. The help text is written by hand, so a change to the table or to a default needs
// the same change there.
struct OptionEntry {
    std::string_view name;
    bool takesValue;
    // Stores the value; returns an error text, empty when the value was good.
    std::function<std::string(Options&, const std::string&)> apply;
};

// Adapts parseWholeNumber to what apply must return. The text starts with "expects" because
// parseOptions puts the option's name before it and the refused value after it.
std::string wholeNumber(const std::string& value, std::int64_t min, std::int64_t max, std::int64_t& out) {
    if (parseWholeNumber(value, min, max, out)) return {};
    return "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max);
}

// Built on the first call and kept until the program ends, so the entry pointers that parseOptions
// takes into it stay valid.
const std::vector<OptionEntry>& optionTable() {
    static const std::vector<OptionEntry> table = {
        {"--help", false,
         [](Options& o, const std::string&) {
             // Just sets a flag: parsing goes on, and a bad option after --help still ends in an
             // error.
             o.help = true;
             return std::string();
         }},
        {"--settings", true,
         [](Options& o, const std::string& v) {
             o.settingsFile = v;
             return std::string();
         }},
        {"--heater-address", true,
         [](Options& o, const std::string& v) {
             // Assigning makes the optional non-empty even when the text is empty, so
             // "--heater-address=" counts as given and overrides the settings file.
             o.heaterAddress = v;
             return std::string();
         }},
        {"--controller-address", true,
         [](Options& o, const std::string& v) {
             o.controllerAddress = v;
             return std::string();
         }},
        {"--link", true,
         [](Options& o, const std::string& v) {
             o.linkPath = v;
             return std::string();
         }},
        {"--transcript", true,
         [](Options& o, const std::string& v) {
             o.transcriptPath = v;
             return std::string();
         }},
        {"--control", true,
         [](Options& o, const std::string& v) {
             o.controlPath = v;
             return std::string();
         }},
        {"--speed", true,
         [](Options& o, const std::string& v) {
             // The lower bound lies above 0, so a speed of 0 or below is refused. parseReal leaves
             // o.speed at its default when it fails.
             return parseReal(v, 0.001, 100000, o.speed) ? std::string() : "expects a number from 0.001 to 100000";
         }},
        {"--setpoint", true,
         [](Options& o, const std::string& v) {
             return parseReal(v, -50, 100, o.setpoint) ? std::string() : "expects a temperature from -50 to 100";
         }},
        {"--outside", true,
         [](Options& o, const std::string& v) {
             return parseReal(v, -50, 60, o.outside) ? std::string() : "expects a temperature from -50 to 60";
         }},
        {"--running", false,
         [](Options& o, const std::string&) {
             o.running = true;
             return std::string();
         }},
        {"--silent", true,
         [](Options& o, const std::string& v) {
             // With allowOff false, the words "off" and "none" are refused; leaving the option out
             // is what gives SilentModules::None.
             return parseSilentModules(v, false, o.faults.silent) ? std::string() : "expects heater, controller or all";
         }},
        {"--silent-after", true,
         [](Options& o, const std::string& v) { return wholeNumber(v, 0, INT64_MAX, o.faults.silentAfter); }},
        {"--late", true,
         [](Options& o, const std::string& v) { return wholeNumber(v, 0, kMaxLateMillis, o.faults.lateMillis); }},
        {"--garbage", false,
         [](Options& o, const std::string&) {
             o.faults.garbage = true;
             return std::string();
         }},
        {"--no-cr", false,
         [](Options& o, const std::string&) {
             o.faults.noCarriageReturn = true;
             return std::string();
         }},
        {"--flood", true,
         [](Options& o, const std::string& v) {
             // Parsed into a signed 64-bit number first, because floodBytes is a std::size_t and
             // can't be passed to wholeNumber.
             std::int64_t n = 0;
             // The minimum is 1, whereas the "flood" control command also takes 0 to end a flood
             // that is running.
             std::string error = wholeNumber(v, 1, static_cast<std::int64_t>(kMaxFloodBytes), n);
             o.faults.floodBytes = static_cast<std::size_t>(n);
             return error;
         }},
        {"--drop-gap-us", true,
         [](Options& o, const std::string& v) { return wholeNumber(v, 0, kMaxDropGapMicros, o.faults.dropGapMicros); }},
        {"--trickle", true,
         [](Options& o, const std::string& v) {
             // The 60 is typed out here and must follow kMaxTrickleSeconds, which sets the real
             // limit.
             return parseTrickleSeconds(v, o.faults.trickleMicros) ? std::string() : "expects seconds from 0 to 60";
         }},
        {"--hangup-after", true,
         [](Options& o, const std::string& v) { return wholeNumber(v, 1, INT64_MAX, o.faults.hangupAfter); }},
    };
    return table;
}

}  // namespace

// Returns the options together with an error text. After an error the options hold whatever was
// stored before it, so a caller has to look at the error first. An option given twice keeps the
// later value, as each apply overwrites the field.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The first equals sign splits, so "--link=a=b" gives the name "--link" and the value
        // "a=b". Without one, find gives npos and the name is the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionEntry* entry = nullptr;
        for (const OptionEntry& s : optionTable()) {
            // Names must match in full: "--set" is no short form of "--setpoint". An argument that
            // is no option at all finds no entry either and is reported as unknown.
            if (s.name == name) entry = &s;
        }
        if (!entry) {
            result.error = "unknown option " + arg;
            return result;
        }
        std::string value;
        // Tests for the equals sign and not for a non-empty value, so "--running=" is refused
        // although nothing follows the sign, and "--link=" passes an empty value.
        if (equals != std::string::npos) {
            if (!entry->takesValue) {
                result.error = name + " takes no value";
                return result;
            }
            value = arg.substr(equals + 1);
        } else if (entry->takesValue) {
            if (i + 1 >= args.size()) {
                result.error = name + " needs a value";
                return result;
            }
            // Takes the next argument whatever it looks like, which is what lets "--outside -5"
            // work. Advancing i keeps the loop from reading the value as an option of its own.
            value = args[++i];
        }
        // The name, the error and the value join into one sentence: --late abc gives "--late
        // expects a whole number from 0 to 3600000, not "abc"".
        if (std::string error = entry->apply(result.options, value); !error.empty()) {
            result.error = name + " " + error + ", not \"" + value + "\"";
            return result;
        }
    }
    return result;
}

// Three layers, each over the one before: the built-in "1" and "2", the settings file, then the
// explicit addresses. On an error it returns early with the built-in addresses still in place, so
// the error must be checked before they are used.
Addresses resolveAddresses(const Options& options) {
    Addresses a{"1", "2", {}};
    if (!options.settingsFile.empty()) {
        // ReadIni names a file by folder and base name and adds ".ini" itself.
        const std::filesystem::path file(options.settingsFile);
        std::error_code ec;
        // The overload with an error code doesn't throw; a missing file, a folder and a path that
        // can't be examined all end up as "not found".
        if (!std::filesystem::is_regular_file(file, ec)) {
            a.error = "settings file " + options.settingsFile + " not found";
            return a;
        }
        // The comparison is exact, so a name ending in ".INI" is refused too. It matters because
        // the stem taken below loses the ending and ReadIni puts ".ini" back.
        if (file.extension() != ".ini") {
            a.error = "settings file " + options.settingsFile + " must end in .ini";
            return a;
        }
        // A bare file name has no parent path, so "." stands in for the current folder. For
        // example, "conf/vemro.ini" gives dir "conf" and base "vemro", and "vemro.ini" gives "."
        // and "vemro".
        const std::string dir = file.has_parent_path() ? file.parent_path().string() : std::string(".");
        const std::string base = file.stem().string();
        // A missing key reads as the empty address, as the program itself reads it.
        a.heater = ReadIni(dir, base, "Heizung", "Adresse");
        a.controller = ReadIni(dir, base, "Regler", "Adresse");
    }
    // Tests whether the option was given, not whether its text is empty. This has to come after
    // the file is read, or the file's addresses would win.
    if (options.heaterAddress) a.heater = *options.heaterAddress;
    if (options.controllerAddress) a.controller = *options.controllerAddress;
    return a;
}

// A raw string: sequences such as \r and \n in it are printed as a backslash and a letter, as the
// protocol description needs. A closing parenthesis directly followed by a double quote would end
// the string early, so keep that pair out of the text. The defaults named in it (speed 1, setpoint
// 21, outside 5) repeat those of Options, and the addresses "1" and "2" repeat those in
// resolveAddresses.
std::string helpText() {
    return R"(vemro-modsim: the heater and controller modules of the heating demonstrator, simulated on a
pseudo-terminal, for running Vemro Control without the plant.

Usage: vemro-modsim [options]

On start it prints the pseudo-terminal's device path (for example /dev/pts/7) as the first line on
stdout, then answers on it until SIGTERM or SIGINT (or "quit" on the control FIFO), and exits 0.

Modules:
  --settings FILE            take the addresses from FILE's [Heizung] Adresse and [Regler] Adresse
                             (the program's settings file, which must end in .ini); without it the
                             heater is "1" and the controller "2"
  --heater-address A         the heater's address, over the settings file
  --controller-address B     the controller's address, over the settings file

Device and records:
  --link PATH                make PATH a symbolic link to the device (a stale link is replaced; a
                             file that is no link is left alone); removed on exit and on hang-up
  --transcript FILE          append a line per message received, "<ms> RX <text>", and per answer
                             sent, "<ms> TX <text>"; <ms> is milliseconds with three decimals since
                             the simulator's start (monotonic clock); \r, \n, \\ and \xNN stand for
                             control, backslash and non-ASCII bytes; "<ms> FLOOD <n> bytes without
                             CR", CTL (control command) and NOTE (event) lines come in between
  --control PATH             create a FIFO at PATH; each line written to it is a command (below)

Plant:
  --speed F                  the plant runs F times faster than real time (default 1; 30-60 for demos)
  --setpoint C               room setpoint of the controller in degrees Celsius (default 21)
  --outside C                outside temperature the room loses heat to (default 5)
  --running                  the heater runs from the start, as after "start"

Faults:
  --silent heater|controller|all   that module never answers (nor acts on what it hears)
  --silent-after N           after N answers in all, no module answers any more
  --late MS                  every answer leaves MS milliseconds late, into the next exchange
  --garbage                  answers are junk without a digit, ending in CR
  --no-cr                    answers lack the closing CR
  --flood BYTES              on each message that would be answered, send BYTES bytes without any CR
  --drop-gap-us US           a character arriving less than US microseconds after the previous one
                             is lost (the bytes of one burst count as arriving together)
  --trickle SECONDS          answers leave one byte at a time, SECONDS apart (the first SECONDS after
                             the answer was due), as from a very slow module; its TX line comes when
                             the answer's first byte leaves
  --hangup-after N           after N answers the device disappears: once the program has read the
                             last answer (or after a second), the pty closes and the link goes
  --help                     this text

Control commands (one per line on the --control FIFO):
  silent all|heater|controller|off   as --silent; off makes every module answer again
  late MS                    as --late; 0 ends it
  garbage on|off             as --garbage
  nocr on|off                as --no-cr
  flood BYTES                as --flood; 0 ends it
  dropgap US                 as --drop-gap-us; 0 ends it
  trickle SECONDS            as --trickle; 0 ends it, and what is still trickling leaves at once
  hangup                     the device disappears now
  reopen                     a new pty appears (the old one, if any, disappears): its path is
                             printed as a new line on stdout and the link points to it
  set [heater|controller] TAG VALUE   set a parameter as a write on the bus would (without a module:
                             each module that has TAG); TAG may also be tempbrenner, tempkessel or
                             tempraum (a plant temperature), setpoint or outside
  quit                       exit 0, as on SIGTERM

Protocol: a message is the bytes up to a carriage return (line feeds are ignored, empty lines and
lines over 4096 bytes are dropped) of the form "<address>: <rest>". The module with that address
answers; any other address gets no answer. <rest> is one of:
  tempbrenner | tempkessel | tempraum   the temperature with one decimal, e.g. "21.5\r" or "-3.0\r"
                                        (both modules answer all three)
  <tag> ?                    the parameter's text + "\r"
  <tag> <value>              store the value text as it is, answer "OK\r"
  start | stop               run or stop the module, "OK\r"
  anlauf                     (heater) start-up now, "OK\r"
Anything else gets no answer.
Heater tags:     gluehzeit zuendzeit zuendstufe zuendtemp brennstufe brenntemp einwurfzeit pellets
                 restarttemp vref minkesseltemp maxkesseltemp
Controller tags: kfaktor hysterese vref reglertyp ("1" two-point controller, "2" P controller)

The plant: while the heater runs the burner heats toward brenntemp (after gluehzeit seconds of
glowing), faster at a higher brennstufe; it goes idle when the tank reaches maxkesseltemp and lights
again when the tank falls below restarttemp or minkesseltemp. Pump 1 carries heat from the burner to
the tank, pump 2 from the tank to the room; the controller sets pump 2: the P controller to
kfaktor * (setpoint - room), clamped to 0..1, the two-point controller on below setpoint - hysterese/2
and off above setpoint + hysterese/2. A stopped controller stops pump 2. The room loses heat to the
outside. Start: burner 20, tank 30, room 18; heater stopped, controller running.
)";
}

}  // namespace vemro::modsim
