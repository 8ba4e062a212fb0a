// The two simulated modules on the bus: addressing, their parameters and their answers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/plant/Plant.h"

namespace vemro::modsim {

enum class ModuleId { Heater, Controller };

struct RoutedMessage {
    ModuleId module;
    std::string_view rest;  // the message after "<address>: "
};

class ModuleBus {
public:
    ModuleBus(std::string heaterAddress, std::string controllerAddress, Plant& plant);

    // The module a message "<address>: <rest>" is for; nullopt for any other address. When both
    // modules share an address the heater takes the message.
    std::optional<RoutedMessage> route(std::string_view message) const;

    // Carries out `rest` on `module` and returns its answer, carriage return included; nullopt for
    // anything the module does not understand (a real module stays silent then).
    std::optional<std::string> handle(ModuleId module, std::string_view rest);

    // Sets a parameter as a write from the bus would; false when the module has no such parameter.
    bool setParameter(ModuleId module, std::string_view tag, std::string value);
    std::optional<std::string> parameter(ModuleId module, std::string_view tag) const;

    static std::string temperatureAnswer(double celsius);

private:
    using Parameters = std::map<std::string, std::string, std::less<>>;
    Parameters& parametersOf(ModuleId module);
    const Parameters& parametersOf(ModuleId module) const;
    std::optional<double> pollValue(std::string_view name) const;
    bool command(ModuleId module, std::string_view name);

    std::string heaterPrefix_;
    std::string controllerPrefix_;
    Plant& plant_;
    Parameters heater_;
    Parameters controller_;
};

}  // namespace vemro::modsim
