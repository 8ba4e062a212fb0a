// The modules' side of the command language: polls, parameter reads and writes, start/stop/anlauf.
#include "core/plant/ModuleBus.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vemro::modsim {

namespace {

// A parameter's text as a number: leading blanks skipped, "," taken as the decimal separator (a user
// may type "0,5"), anything after the number ignored; nullopt when it does not start with a number.
std::optional<double> numberIn(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == ',') c = '.';
    }
    std::size_t start = s.find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    // from_chars accepts a minus sign but no plus sign, so "+5" is read from the 5 on.
    if (s[start] == '+') ++start;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data() + start, s.data() + s.size(), value);
    // from_chars also reads "inf" and "nan"; neither may reach the heat balance, so they count as
    // no number.
    if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Carries a written parameter into the plant; texts that are no number leave the plant as it was.
void applyToPlant(PlantSettings& plant, ModuleId module, std::string_view tag, std::string_view text) {
    // This tag selects an enum value instead of filling a double field, so it is handled before
    // the table. A number other than 1 or 2, or no number at all, matches neither comparison and
    // keeps the current type.
    if (module == ModuleId::Controller && tag == "reglertyp") {
        const std::optional<double> type = numberIn(text);
        if (type == 1.0) plant.controllerType = ControllerType::TwoPoint;
        if (type == 2.0) plant.controllerType = ControllerType::Proportional;
        return;
    }
    const std::optional<double> value = numberIn(text);
    if (!value) return;
    struct Binding {
        ModuleId module;
        std::string_view tag;
        double PlantSettings::*field;
    };
    // Only these tags influence the simulation. Others, such as "zuendzeit", "pellets" or "vref",
    // are stored and read back as text without any effect on the plant. A new parameter that
    // should act on the plant needs a row here as well as a default in the constructor.
    static constexpr Binding kBindings[] = {
        {ModuleId::Heater, "gluehzeit", &PlantSettings::glowSeconds},
        {ModuleId::Heater, "brennstufe", &PlantSettings::burnStage},
        {ModuleId::Heater, "brenntemp", &PlantSettings::burnTemp},
        {ModuleId::Heater, "restarttemp", &PlantSettings::restartTemp},
        {ModuleId::Heater, "minkesseltemp", &PlantSettings::minTankTemp},
        {ModuleId::Heater, "maxkesseltemp", &PlantSettings::maxTankTemp},
        {ModuleId::Controller, "kfaktor", &PlantSettings::gain},
        {ModuleId::Controller, "hysterese", &PlantSettings::hysteresis},
    };
    for (const Binding& b : kBindings) {
        if (b.module == module && b.tag == tag) plant.*b.field = *value;
    }
}

}  // namespace

// The stored prefixes include the colon and the blank, so route() can match and cut off the
// address in one go. The parameter maps fixed here also define which tags each module knows, since
// later writes only replace existing entries.
ModuleBus::ModuleBus(std::string heaterAddress, std::string controllerAddress, Plant& plant)
    : heaterPrefix_(std::move(heaterAddress) + ": "),
      controllerPrefix_(std::move(controllerAddress) + ": "),
      plant_(plant),
      heater_{{"gluehzeit", "30"},   {"zuendzeit", "60"}, {"zuendstufe", "3"},     {"zuendtemp", "50"},
              {"brennstufe", "5"},   {"brenntemp", "85"}, {"einwurfzeit", "10"},   {"pellets", "120"},
              {"restarttemp", "45"}, {"vref", "2.50"},    {"minkesseltemp", "35"}, {"maxkesseltemp", "65"}},
      controller_{{"kfaktor", "0.5"}, {"hysterese", "1"}, {"vref", "2.50"}, {"reglertyp", "2"}} {
    for (ModuleId module : {ModuleId::Heater, ModuleId::Controller}) {
        // Pushes the default texts into the plant, so that it runs with the same values a
        // parameter read reports. This overwrites what the plant's settings held for those tags
        // before.
        for (const auto& [tag, value] : parametersOf(module)) applyToPlant(plant_.settings(), module, tag, value);
    }
}

std::optional<RoutedMessage> ModuleBus::route(std::string_view message) const {
    // The returned rest is a view into the message, so the caller must keep the message's
    // characters alive while using it.
    if (message.starts_with(heaterPrefix_))
        return RoutedMessage{ModuleId::Heater, message.substr(heaterPrefix_.size())};
    if (message.starts_with(controllerPrefix_)) {
        return RoutedMessage{ModuleId::Controller, message.substr(controllerPrefix_.size())};
    }
    return std::nullopt;
}

// Tries the rest as a poll name, then as a command, and last as a parameter access; the first two
// must match the whole text. For example, "kfaktor ?" falls through both, splits at the blank and
// returns "0.5" with the default settings, while "kfaktor 0,8" sets the gain to 0.8 and returns
// "OK".
std::optional<std::string> ModuleBus::handle(ModuleId module, std::string_view rest) {
    if (const std::optional<double> celsius = pollValue(rest)) return temperatureAnswer(*celsius);
    if (command(module, rest)) return std::string("OK\r");

    const std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view tag = rest.substr(0, blank);
    const std::string_view argument = rest.substr(blank + 1);
    Parameters& params = parametersOf(module);
    const auto it = params.find(tag);
    if (it == params.end()) return std::nullopt;
    if (argument == "?") return it->second + "\r";
    setParameter(module, tag, std::string(argument));
    return std::string("OK\r");
}

bool ModuleBus::setParameter(ModuleId module, std::string_view tag, std::string value) {
    Parameters& params = parametersOf(module);
    const auto it = params.find(tag);
    if (it == params.end()) return false;
    // Must come before the move below, which takes the text out of value.
    applyToPlant(plant_.settings(), module, tag, value);
    // The text is kept as written: after "0,5" a read returns "0,5", although the plant works with
    // 0.5.
    it->second = std::move(value);
    return true;
}

std::optional<std::string> ModuleBus::parameter(ModuleId module, std::string_view tag) const {
    const Parameters& params = parametersOf(module);
    const auto it = params.find(tag);
    if (it == params.end()) return std::nullopt;
    return it->second;
}

std::string ModuleBus::temperatureAnswer(double celsius) {
    // Rounds halves away from zero before formatting: 21.25 becomes 212.5, then 213, and is sent
    // as "21.3".
    double rounded = std::round(celsius * 10) / 10;
    if (rounded == 0) rounded = 0;  // no "-0.0"
    char text[32];
    std::snprintf(text, sizeof text, "%.1f\r", rounded);
    return text;
}

ModuleBus::Parameters& ModuleBus::parametersOf(ModuleId module) {
    return module == ModuleId::Heater ? heater_ : controller_;
}

const ModuleBus::Parameters& ModuleBus::parametersOf(ModuleId module) const {
    return module == ModuleId::Heater ? heater_ : controller_;
}

// Both modules answer every temperature: a user may list any poll name under either module.
std::optional<double> ModuleBus::pollValue(std::string_view name) const {
    const Temperatures& t = plant_.temperatures();
    if (name == "tempbrenner") return t.burner;
    if (name == "tempkessel") return t.tank;
    if (name == "tempraum") return t.room;
    return std::nullopt;
}

bool ModuleBus::command(ModuleId module, std::string_view name) {
    const bool heater = module == ModuleId::Heater;
    if (name == "start") {
        heater ? plant_.startHeater() : plant_.startController();
    } else if (name == "stop") {
        heater ? plant_.stopHeater() : plant_.stopController();
    } else if (name == "anlauf" && heater) {
        plant_.startUpHeater();
    } else {
        // "anlauf" for the controller also ends here, so handle() goes on to look for a parameter
        // and, finding no blank, gives no answer.
        return false;
    }
    return true;
}

}  // namespace vemro::modsim
