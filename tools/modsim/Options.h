// vemro-modsim's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Faults.h"

namespace vemro::modsim {

struct Options {
    std::string settingsFile;
    std::optional<std::string> heaterAddress;
    std::optional<std::string> controllerAddress;
    std::string linkPath;
    std::string transcriptPath;
    std::string controlPath;
    double speed = 1;
    double setpoint = 21;
    double outside = 5;
    bool running = false;
    Faults faults;
    bool help = false;
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line was good
};

// Parses the arguments after the program name; "--name value" and "--name=value" both work.
ParsedOptions parseOptions(const std::vector<std::string>& args);

struct Addresses {
    std::string heater;
    std::string controller;
    std::string error;  // empty on success
};

// The module addresses: "1" and "2", or those of the settings file, then the explicit overrides.
Addresses resolveAddresses(const Options& options);

// The --help text: every option, the control commands and the protocol.
std::string helpText();

}  // namespace vemro::modsim
