// The COM number to device table and what tells who may open a device.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "core/bus/SerialDevices.h"
#include "support/TempDir.h"

namespace vemro {
namespace {

#ifndef _WIN32
TEST(SerialDevices, DefaultTableAndSettingsEntries) {
    DeviceMap map{{5, "/dev/serial/by-id/usb-rs485"}, {2, "ttySIM"}, {3, ""}, {17, "/dev/ttyUSB9"},
                  {6, "/dev/Ger\xE4t"}, {7, "Ger\xE4t"}, {8, "/dev/Ger\xC3\xA4t"}};
    EXPECT_EQ(deviceForComPort(1, {}), "/dev/ttyS0");
    EXPECT_EQ(deviceForComPort(4, {}), "/dev/ttyS3");
    EXPECT_EQ(deviceForComPort(5, {}), "/dev/ttyUSB0");
    EXPECT_EQ(deviceForComPort(12, {}), "/dev/ttyUSB7");
    EXPECT_EQ(deviceForComPort(13, {}), "/dev/ttyACM0");
    EXPECT_EQ(deviceForComPort(16, {}), "/dev/ttyACM3");
    EXPECT_EQ(deviceForComPort(0, {}), "");
    EXPECT_EQ(deviceForComPort(17, {}), "");
    EXPECT_EQ(deviceForComPort(-1, {}), "");
    EXPECT_EQ(deviceForComPort(5, map), "/dev/serial/by-id/usb-rs485");
    EXPECT_EQ(deviceForComPort(2, map, "/opt/vemro"), "/opt/vemro/ttySIM");
    // An empty entry takes the default device away; nothing is known beyond COM16.
    EXPECT_EQ(deviceForComPort(3, map, "/opt/vemro"), "");
    EXPECT_EQ(deviceForComPort(17, map), "");
    EXPECT_EQ(deviceForComPort(2, map, "/opt/vemro/"), "/opt/vemro/ttySIM");
    // Entries are Windows-1252 text; the device is its UTF-8 name.
    EXPECT_EQ(deviceForComPort(6, map, "/opt/vemro"), "/dev/Ger\xC3\xA4t");
    EXPECT_EQ(deviceForComPort(7, map, "/opt/Verl\xC3\xA4ufe"), "/opt/Verl\xC3\xA4ufe/Ger\xC3\xA4t");
    // An entry an editor saved as UTF-8 is the device it spells.
    EXPECT_EQ(deviceForComPort(8, map, "/opt/vemro"), "/dev/Ger\xC3\xA4t");
}

TEST(SerialDevices, AccessGroupIsTheGroupThatMayReadAndWrite) {
    const group* dialout = ::getgrnam("dialout");
    if (::geteuid() != 0 || !dialout) GTEST_SKIP() << "needs root and a group dialout to give a file away";
    test::TempDir dir;
    struct Case {
        const char* name;
        gid_t gid;
        mode_t mode;
        const char* group;
    };
    const Case cases[] = {
        {"ttyUSB0", dialout->gr_gid, 0660, dialout->gr_name},
        {"ttyUSB1", dialout->gr_gid, 0640, ""},  // the group may only read
        {"ttyS0", 0, 0660, ""},                  // root's group is no remedy
    };
    for (const Case& c : cases) {
        dir.write(c.name, "");
        const std::string path = dir.str() + "/" + c.name;
        ASSERT_EQ(::chown(path.c_str(), 0, c.gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(deviceAccessGroup(path), c.group) << c.name;
    }
    EXPECT_EQ(deviceAccessGroup(dir.str() + "/missing"), "");
    EXPECT_EQ(deviceAccessGroup(""), "");
}
#else
TEST(SerialDevices, ComNumbersNameComDevices) {
    EXPECT_EQ(deviceForComPort(1, {}), "COM1");
    EXPECT_EQ(deviceForComPort(16, {{16, "/dev/ttyUSB0"}}), "COM16");
    EXPECT_EQ(deviceForComPort(0, {}), "");
    EXPECT_EQ(deviceForComPort(17, {}), "");
    EXPECT_EQ(deviceAccessGroup("COM1"), "");
}
#endif

}  // namespace
}  // namespace vemro
