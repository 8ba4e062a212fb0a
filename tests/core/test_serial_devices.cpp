// The COM number to device table and what tells who may open a device.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "core/bus/SerialDevices.h"
#ifndef _WIN32
#include "support/DeviceGroup.h"
#endif
#include "support/TempDir.h"

namespace vemro {
namespace {

#ifndef _WIN32
TEST(SerialDevices, DefaultTableAndSettingsEntries) {
    DeviceMap map{{5, "/dev/serial/by-id/usb-rs485"},
                  {2, "ttySIM"},
                  {3, ""},
                  {17, "/dev/ttyUSB9"},
                  {6, "/dev/Ger\xE4t"},
                  {7, "Ger\xE4t"},
                  {8, "/dev/Ger\xC3\xA4t"}};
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
    const group* devices = test::deviceGroup();
    if (!devices) GTEST_SKIP() << "no group here but root's to give the devices to";
    test::TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        const char* group;
    };
    const Case cases[] = {
        {"ttyUSB0", 0660, devices->gr_name}, {"ttyUSB1", 0640, ""},  // the group may only read
    };
    for (const Case& c : cases) {
        dir.write(c.name, "");
        const std::string path = dir.str() + "/" + c.name;
        ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), devices->gr_gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(deviceAccessGroup(path), c.group) << c.name;
    }
    // Root's group is no remedy: /dev/null belongs to it, and it may read and write.
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    ASSERT_EQ(null.st_gid, 0U);
    ASSERT_EQ(null.st_mode & 0060, 0060U);
    EXPECT_EQ(deviceAccessGroup("/dev/null"), "");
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
