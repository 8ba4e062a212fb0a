// The modules' side of the command language: which message gets which answer, and what writes change.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/plant/ModuleBus.h"
#include "core/plant/Plant.h"

namespace vemro::modsim {
namespace {

// Routes a message by its address and lets the chosen module answer. An empty result means either
// that no module has the address or that the module did not understand the rest; the tests cannot
// tell these apart here.
std::optional<std::string> answer(ModuleBus& bus, std::string_view message) {
    const std::optional<RoutedMessage> routed = bus.route(message);
    if (!routed) return std::nullopt;
    return bus.handle(routed->module, routed->rest);
}

struct Exchange {
    const char* message;
    const char* answer;  // nullptr: no answer
};

// The quotes make trailing spaces visible in the test output, which matter in cases such as "1:
// pellets ".
void PrintTo(const Exchange& e, std::ostream* os) { *os << '"' << e.message << '"'; }

class FreshModules : public ::testing::TestWithParam<Exchange> {};

// A new plant and bus for each message, so that a "1: stop" cannot affect another row.
TEST_P(FreshModules, AnswerAsTheProgramExpects) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    const Exchange& e = GetParam();
    const std::optional<std::string> got = answer(bus, e.message);
    if (e.answer) {
        EXPECT_EQ(got, std::optional<std::string>(e.answer));
    } else {
        // The streamed part is evaluated only when the check fails, and then got holds an answer
        // to dereference.
        EXPECT_EQ(got, std::nullopt) << "answered " << *got;
    }
}

// Spaces decide the meaning. "1: pellets " is a write of an empty value and gets OK, while "1:
// gluehzeit" without the space is neither query nor write. A poll tolerates no trailing space, and
// the address must match in full, so "11:" is not module 1.
INSTANTIATE_TEST_SUITE_P(Messages, FreshModules,
                         ::testing::Values(Exchange{"1: tempbrenner", "20.0\r"}, Exchange{"1: tempkessel", "30.0\r"},
                                           Exchange{"2: tempraum", "18.0\r"}, Exchange{"2: tempbrenner", "20.0\r"},
                                           Exchange{"1: tempraum", "18.0\r"}, Exchange{"1: gluehzeit ?", "30\r"},
                                           Exchange{"1: maxkesseltemp ?", "65\r"}, Exchange{"1: vref ?", "2.50\r"},
                                           Exchange{"2: vref ?", "2.50\r"}, Exchange{"2: kfaktor ?", "0.5\r"},
                                           Exchange{"2: reglertyp ?", "2\r"}, Exchange{"1: pellets 99", "OK\r"},
                                           Exchange{"1: pellets ", "OK\r"}, Exchange{"1: start", "OK\r"},
                                           Exchange{"1: stop", "OK\r"}, Exchange{"1: anlauf", "OK\r"},
                                           Exchange{"2: start", "OK\r"}, Exchange{"2: stop", "OK\r"},
                                           // Not understood, or not for these modules: silence.
                                           Exchange{"2: anlauf", nullptr}, Exchange{"1: kfaktor ?", nullptr},
                                           Exchange{"2: gluehzeit ?", nullptr}, Exchange{"1: foo ?", nullptr},
                                           Exchange{"1: foo 3", nullptr}, Exchange{"1: gluehzeit", nullptr},
                                           Exchange{"1: TEMPRAUM", nullptr}, Exchange{"1: tempraum ", nullptr},
                                           Exchange{"1: start now", nullptr}, Exchange{"1: ", nullptr},
                                           Exchange{"1:tempraum", nullptr}, Exchange{"3: tempraum", nullptr},
                                           Exchange{"11: tempraum", nullptr}, Exchange{" 1: tempraum", nullptr},
                                           Exchange{"tempraum", nullptr}, Exchange{"", nullptr}));

TEST(ModuleBus, WrittenTextIsStoredAsItCameAndReadBack) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    // The value is all that follows the space after the tag, inner spaces included; it need not be
    // a number to be stored.
    EXPECT_EQ(answer(bus, "1: einwurfzeit 12 s"), "OK\r");
    EXPECT_EQ(answer(bus, "1: einwurfzeit ?"), "12 s\r");
    EXPECT_EQ(answer(bus, "1: einwurfzeit "), "OK\r");
    // An empty value reads back as a bare carriage return, which still differs from silence.
    EXPECT_EQ(answer(bus, "1: einwurfzeit ?"), "\r");
    // 14 characters up to and including the second space, plus one byte above ASCII that must come
    // back unchanged.
    EXPECT_EQ(answer(bus, std::string("1: zuendstufe \xE4", 15)), "OK\r");
    EXPECT_EQ(answer(bus, "1: zuendstufe ?"), std::string("\xE4\r", 2));
    // The two modules' vref are separate parameters.
    EXPECT_EQ(answer(bus, "2: vref 5.0"), "OK\r");
    EXPECT_EQ(answer(bus, "1: vref ?"), "2.50\r");
    EXPECT_EQ(answer(bus, "2: vref ?"), "5.0\r");
}

TEST(ModuleBus, WritesThatAreNumbersReachThePlant) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    // A reference, so the checks below see each write without fetching the settings again.
    const PlantSettings& s = plant.settings();
    EXPECT_EQ(s.controllerType, ControllerType::Proportional);

    answer(bus, "2: reglertyp 1");
    EXPECT_EQ(s.controllerType, ControllerType::TwoPoint);
    // Text and effect part ways here: "x" is stored and read back, but the plant keeps the last
    // type it understood, TwoPoint.
    answer(bus, "2: reglertyp x");
    EXPECT_EQ(s.controllerType, ControllerType::TwoPoint);
    EXPECT_EQ(answer(bus, "2: reglertyp ?"), "x\r");
    answer(bus, "2: reglertyp 2");
    EXPECT_EQ(s.controllerType, ControllerType::Proportional);

    answer(bus, "1: brenntemp 70");
    EXPECT_EQ(s.burnTemp, 70);
    answer(bus, "1: brenntemp warm");
    EXPECT_EQ(s.burnTemp, 70);
    // A decimal comma is taken like a point, so 0,8 gives 0.8.
    answer(bus, "2: kfaktor 0,8");
    EXPECT_DOUBLE_EQ(s.gain, 0.8);
    // The second space belongs to the value; reading the number skips it.
    answer(bus, "2: hysterese  2.5");
    EXPECT_DOUBLE_EQ(s.hysteresis, 2.5);
    answer(bus, "1: maxkesseltemp 58");
    answer(bus, "1: minkesseltemp 30");
    answer(bus, "1: restarttemp 40");
    answer(bus, "1: gluehzeit 5");
    answer(bus, "1: brennstufe 7");
    EXPECT_EQ(s.maxTankTemp, 58);
    EXPECT_EQ(s.minTankTemp, 30);
    EXPECT_EQ(s.restartTemp, 40);
    EXPECT_EQ(s.glowSeconds, 5);
    EXPECT_EQ(s.burnStage, 7);
}

// The states follow from the commands alone, as no plant time passes in this test. anlauf takes a
// stopped heater to Glowing just as start does.
TEST(ModuleBus, CommandsRunAndStopTheModules) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    answer(bus, "1: start");
    EXPECT_EQ(plant.heaterState(), HeaterState::Glowing);
    answer(bus, "1: stop");
    EXPECT_EQ(plant.heaterState(), HeaterState::Stopped);
    answer(bus, "1: anlauf");
    EXPECT_EQ(plant.heaterState(), HeaterState::Glowing);
    answer(bus, "2: stop");
    EXPECT_FALSE(plant.controllerRunning());
    answer(bus, "2: start");
    EXPECT_TRUE(plant.controllerRunning());
}

TEST(ModuleBus, PollsFollowThePlant) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    // The polls below show the order: burner, tank, room. Each value needs rounding to one
    // decimal, so 64.96 is answered as 65.0.
    plant.setTemperatures({-3.04, 64.96, 21.55});
    EXPECT_EQ(answer(bus, "1: tempbrenner"), "-3.0\r");
    EXPECT_EQ(answer(bus, "1: tempkessel"), "65.0\r");
    EXPECT_EQ(answer(bus, "2: tempraum"), "21.6\r");
}

TEST(ModuleBus, TemperatureHasOneDecimalAndNoNegativeZero) {
    EXPECT_EQ(ModuleBus::temperatureAnswer(21.5), "21.5\r");
    EXPECT_EQ(ModuleBus::temperatureAnswer(-3), "-3.0\r");
    // Rounds to zero from below, and the minus sign must go with it.
    EXPECT_EQ(ModuleBus::temperatureAnswer(-0.04), "0.0\r");
    EXPECT_EQ(ModuleBus::temperatureAnswer(99.96), "100.0\r");
    // The double nearest to 12.35 lies slightly below it, so printing it directly with one decimal
    // would give -12.3. The expected answer rounds the half away from zero.
    EXPECT_EQ(ModuleBus::temperatureAnswer(-12.35), "-12.4\r");
}

TEST(ModuleBus, AddressesComeFromTheConstructor) {
    Plant plant;
    // An address is free text and may even be empty, in which case the message starts with the
    // colon. The usual "1" then belongs to nobody.
    ModuleBus bus("A7", "", plant);
    EXPECT_EQ(answer(bus, "A7: gluehzeit ?"), "30\r");
    EXPECT_EQ(answer(bus, ": kfaktor ?"), "0.5\r");
    EXPECT_EQ(answer(bus, "1: gluehzeit ?"), std::nullopt);
}

TEST(ModuleBus, SharedAddressGoesToTheHeater) {
    Plant plant;
    ModuleBus bus("5", "5", plant);
    EXPECT_EQ(answer(bus, "5: gluehzeit ?"), "30\r");
    // The heater is chosen by address before the tag is looked at. It does not know kfaktor, and
    // the message is not passed on to the controller.
    EXPECT_EQ(answer(bus, "5: kfaktor ?"), std::nullopt);
}

TEST(ModuleBus, SetParameterKnowsOnlyTheModulesTags) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    EXPECT_TRUE(bus.setParameter(ModuleId::Controller, "reglertyp", "1"));
    // Setting a parameter directly reaches the plant just as a written message does.
    EXPECT_EQ(plant.settings().controllerType, ControllerType::TwoPoint);
    // A tag of the other module is refused, and the next line shows that nothing was stored for
    // it.
    EXPECT_FALSE(bus.setParameter(ModuleId::Heater, "reglertyp", "1"));
    EXPECT_EQ(bus.parameter(ModuleId::Heater, "reglertyp"), std::nullopt);
    EXPECT_EQ(bus.parameter(ModuleId::Controller, "reglertyp"), "1");
}

TEST(ModuleBus, RandomMessagesNeverBreakIt) {
    Plant plant;
    ModuleBus bus("1", "2", plant);
    const char* const starts[] = {"1: ", "2: ", "1: gluehzeit ", "2: reglertyp ", "1: temp", ""};
    // A fixed seed and a generator of its own give the same messages on each run, so a failure can
    // be repeated. The unsigned arithmetic may wrap, and the result is taken from the higher bits
    // because the low ones repeat quickly.
    unsigned seed = 2024;
    auto next = [&] {
        seed = seed * 1103515245 + 12345;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string message = starts[next() % 6];
        const unsigned length = next() % 12;
        // About one character in four is a space, to hit the separators often; the others can be
        // any byte value.
        for (unsigned k = 0; k < length; ++k) message.push_back(static_cast<char>(next() % 4 == 0 ? ' ' : next()));
        if (const std::optional<std::string> got = answer(bus, message)) {
            // Stops the test before back() is called on an empty string.
            ASSERT_FALSE(got->empty());
            ASSERT_EQ(got->back(), '\r') << message;
        }
    }
    // After the random messages an ordinary poll must still work. The expected text is built from
    // the plant itself instead of a fixed temperature.
    EXPECT_EQ(answer(bus, "1: tempraum"), ModuleBus::temperatureAnswer(plant.temperatures().room));
}

}  // namespace
}  // namespace vemro::modsim
