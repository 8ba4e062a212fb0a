// The Win32 serial port on a real COM device: Wine maps COMn to a pseudo-terminal where vemro-modsim
// answers (scripts/windows-core-tests.sh sets this up and names the ports in the environment).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "core/bus/SerialLink.h"
#include "core/bus/WinSerialPort.h"

namespace vemro {
namespace {

// Lets a millisecond pass every hundred pumps, so that an answer's time-out of 100000 pumps is about
// a second, as with the program's pump.
class SleepingPump : public Pump {
public:
    void pump() override {
        if (++count_ % 100 == 0) ::Sleep(1);
    }

private:
    long long count_ = 0;
};

// The COM number that the environment variable `name` gives; empty when it is not set.
std::optional<std::int16_t> comFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return static_cast<std::int16_t>(std::atoi(value));
}

constexpr const char* kPlantVariable = "VEMRO_WINE_PLANT_COM";    // a plant that answers
constexpr const char* kHangupVariable = "VEMRO_WINE_HANGUP_COM";  // a plant that disappears after one answer
// Wine gives COM numbers after the mapped ones to the machine's serial devices in turn; none has this many.
constexpr std::int16_t kUnmappedCom = 250;

// A plant's answer to a temperature query: a number such as "-3" or "18.5", then CR.
bool isTemperatureAnswer(const std::string& answer) {
    if (answer.size() < 2 || answer.back() != '\r') return false;
    const std::size_t start = answer.front() == '-' ? 1 : 0;
    const std::string number = answer.substr(start, answer.size() - 1 - start);
    return !number.empty() && number.find_first_not_of("0123456789.") == std::string::npos && number.front() != '.' &&
           number.back() != '.';
}

class WinSerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        plantCom = comFromEnvironment(kPlantVariable);
        if (!plantCom) GTEST_SKIP() << kPlantVariable << " names no COM port mapped to a simulated plant";
    }
    // Opens `port` on COMn with the program's line settings.
    PortError openOn(WinSerialPort& port, std::int16_t n) {
        EXPECT_EQ(port.setCommPort(n), PortError::None);
        EXPECT_EQ(port.setSettings("19200,N,8,1"), PortError::None);
        EXPECT_EQ(port.setHandshaking(0), PortError::None);
        return port.open();
    }

    std::optional<std::int16_t> plantCom;
    SleepingPump pump;
};

TEST_F(WinSerialPortTest, PollsThePlantAndReadsItsAnswer) {
    WinSerialPort port;
    ASSERT_EQ(openOn(port, *plantCom), PortError::None);
    EXPECT_TRUE(port.isOpen());
    for (const char* query : {"2: tempraum", "1: tempbrenner", "1: tempkessel"}) {
        ASSERT_TRUE(SendCommand(port, pump, query)) << query;
        const std::string answer = ReceiveAnswer(port, pump);
        EXPECT_TRUE(isTemperatureAnswer(answer)) << query << " -> " << answer;
    }
    EXPECT_EQ(port.close(), PortError::None);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(WinSerialPortTest, AReadReturnsAtOnceWithWhatHasArrived) {
    WinSerialPort port;
    ASSERT_EQ(openOn(port, *plantCom), PortError::None);
    std::string received = "stale";
    EXPECT_EQ(port.read(received), PortError::None);
    EXPECT_EQ(received, "");
    ASSERT_TRUE(SendCommand(port, pump, "2: tempraum"));
    // InputLen 2: the answer comes two bytes at a time, nothing lost.
    ASSERT_EQ(port.setInputLen(2), PortError::None);
    std::string answer;
    for (int i = 0; i < 100000 && answer.find('\r') == std::string::npos; ++i) {
        pump.pump();
        ASSERT_EQ(port.read(received), PortError::None);
        EXPECT_LE(received.size(), 2u);
        answer += received;
    }
    EXPECT_TRUE(isTemperatureAnswer(answer)) << answer;
}

// The rest of an answer that has arrived in the driver is gone after discardInput (PurgeComm), and
// the next exchange reads only its own answer. The plant writes an answer in one piece, so once its
// first byte has been read, the rest is waiting.
TEST_F(WinSerialPortTest, DiscardDropsWhatHasArrived) {
    WinSerialPort port;
    ASSERT_EQ(openOn(port, *plantCom), PortError::None);
    ASSERT_EQ(port.setInputLen(1), PortError::None);
    ASSERT_EQ(port.write("\r2: tempraum\r"), PortError::None);
    std::string received;
    for (int i = 0; i < 100000 && received.empty(); ++i) {
        pump.pump();
        ASSERT_EQ(port.read(received), PortError::None);
    }
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(port.discardInput(), PortError::None);
    ASSERT_EQ(port.setInputLen(0), PortError::None);
    ::Sleep(100);
    EXPECT_EQ(port.read(received), PortError::None);
    EXPECT_EQ(received, "");
    ASSERT_TRUE(SendCommand(port, pump, "1: tempkessel"));
    const std::string answer = ReceiveAnswer(port, pump);
    EXPECT_TRUE(isTemperatureAnswer(answer)) << answer;
}

struct MisuseCase {
    const char* name;
    PortError (*step)(WinSerialPort& port, std::int16_t plantCom);
    PortError expected;
};

void PrintTo(const MisuseCase& c, std::ostream* os) { *os << c.name; }

class WinSerialPortMisuse : public WinSerialPortTest, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(WinSerialPortMisuse, FailsAsThePortRulesSay) {
    WinSerialPort port;
    EXPECT_EQ(GetParam().step(port, *plantCom), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WinSerialPortMisuse,
    ::testing::Values(
        MisuseCase{"UnmappedNumber",
                   [](WinSerialPort& p, std::int16_t) {
                       EXPECT_EQ(p.setCommPort(kUnmappedCom), PortError::None);
                       return p.open();
                   },
                   PortError::NoDevice},
        MisuseCase{"NumberZero",
                   [](WinSerialPort& p, std::int16_t) {
                       EXPECT_EQ(p.setCommPort(0), PortError::None);
                       return p.open();
                   },
                   PortError::NoDevice},
        MisuseCase{"OpenTwice",
                   [](WinSerialPort& p, std::int16_t n) {
                       EXPECT_EQ(p.setCommPort(n), PortError::None);
                       EXPECT_EQ(p.open(), PortError::None);
                       return p.open();
                   },
                   PortError::AlreadyOpen},
        MisuseCase{"NumberWhileOpen",
                   [](WinSerialPort& p, std::int16_t n) {
                       EXPECT_EQ(p.setCommPort(n), PortError::None);
                       EXPECT_EQ(p.open(), PortError::None);
                       return p.setCommPort(kUnmappedCom);
                   },
                   PortError::AlreadyOpen},
        MisuseCase{"CloseClosed", [](WinSerialPort& p, std::int16_t) { return p.close(); }, PortError::NotOpen},
        MisuseCase{"WriteClosed", [](WinSerialPort& p, std::int16_t) { return p.write("x"); }, PortError::NotOpen},
        MisuseCase{"DiscardClosed", [](WinSerialPort& p, std::int16_t) { return p.discardInput(); },
                   PortError::NotOpen},
        MisuseCase{"ReadClosed",
                   [](WinSerialPort& p, std::int16_t) {
                       std::string r;
                       return p.read(r);
                   },
                   PortError::NotOpen},
        MisuseCase{"UnknownParity", [](WinSerialPort& p, std::int16_t) { return p.setSettings("19200,X,8,1"); },
                   PortError::InvalidArgument},
        MisuseCase{"SettingsWhileOpen",
                   [](WinSerialPort& p, std::int16_t n) {
                       EXPECT_EQ(p.setCommPort(n), PortError::None);
                       EXPECT_EQ(p.open(), PortError::None);
                       return p.setSettings("9600,E,7,2");
                   },
                   PortError::None},
        MisuseCase{"UnknownHandshake", [](WinSerialPort& p, std::int16_t) { return p.setHandshaking(4); },
                   PortError::InvalidArgument},
        MisuseCase{"NegativeInputLen", [](WinSerialPort& p, std::int16_t) { return p.setInputLen(-1); },
                   PortError::InvalidArgument},
        MisuseCase{"BinaryMode", [](WinSerialPort& p, std::int16_t) { return p.setInputMode(1); }, PortError::None},
        MisuseCase{"UnknownMode", [](WinSerialPort& p, std::int16_t) { return p.setInputMode(2); },
                   PortError::InvalidArgument}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinSerialPortTest, APortHeldByAnotherHandleIsBusy) {
    WinSerialPort first;
    ASSERT_EQ(openOn(first, *plantCom), PortError::None);
    WinSerialPort second;
    const PortError error = openOn(second, *plantCom);
    if (error == PortError::None) GTEST_SKIP() << "this system lets a second handle open a COM port";
    EXPECT_EQ(error, PortError::Busy);
    EXPECT_TRUE(first.isOpen());
}

TEST(WinSerialPortErrors, OpenFailuresMapToThePortErrors) {
    struct Case {
        unsigned long win32;
        PortError expected;
    };
    for (const Case& c : {Case{ERROR_FILE_NOT_FOUND, PortError::NoDevice},
                          Case{ERROR_PATH_NOT_FOUND, PortError::NoDevice}, Case{ERROR_ACCESS_DENIED, PortError::Busy},
                          Case{ERROR_SHARING_VIOLATION, PortError::Busy}, Case{ERROR_GEN_FAILURE, PortError::Io}}) {
        EXPECT_EQ(comOpenFailure(c.win32), c.expected) << c.win32;
    }
}

TEST(WinSerialPortGone, ADeviceThatDisappearsFailsUntilClosed) {
    const std::optional<std::int16_t> hangupCom = comFromEnvironment(kHangupVariable);
    if (!hangupCom) GTEST_SKIP() << kHangupVariable << " names no COM port mapped to a plant that hangs up";
    SleepingPump pump;
    WinSerialPort port;
    ASSERT_EQ(port.setCommPort(*hangupCom), PortError::None);
    ASSERT_EQ(port.open(), PortError::None);
    ASSERT_TRUE(SendCommand(port, pump, "2: tempraum"));
    const std::string answer = ReceiveAnswer(port, pump);
    EXPECT_TRUE(isTemperatureAnswer(answer)) << answer;
    // The plant closes its end once its last answer has been read; the next operations notice.
    PortError error = PortError::None;
    std::string received;
    for (int i = 0; i < 100000 && error == PortError::None; ++i) {
        pump.pump();
        error = port.read(received);
        if (error == PortError::None && i % 1000 == 0) error = port.write("\r");
    }
    EXPECT_EQ(error, PortError::DeviceGone);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.write("x"), PortError::DeviceGone);
    EXPECT_EQ(port.close(), PortError::None);
    EXPECT_EQ(port.close(), PortError::NotOpen);
}

}  // namespace
}  // namespace vemro
