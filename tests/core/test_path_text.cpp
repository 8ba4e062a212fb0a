// Folder names between the settings file's Windows-1252 text and the file system, on both systems.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/SettingsPath.h"

namespace vemro {
namespace {

namespace fs = std::filesystem;

// A path given as UTF-8, the same characters on either system.
fs::path utf8Path(const char8_t* text) { return fs::path(text); }

TEST(PathText, Windows1252TextNamesTheFolderWithItsCharacters) {
    struct Case {
        std::string text;
        const char8_t* path;
    };
    for (const Case& c : {Case{"C:\\Verl\xE4ufe", u8"C:\\Verläufe"}, Case{"Gr\xFC\xDF" "e \x80", u8"Grüße €"},
                          Case{"\x84" "a\x93", u8"„a“"}, Case{"\x81\x8D", u8"\u0081\u008D"}, Case{"", u8""}}) {
        EXPECT_EQ(pathFromSettingsText(c.text), utf8Path(c.path)) << c.text;
        EXPECT_EQ(settingsTextFromPath(utf8Path(c.path)), c.text) << c.text;
    }
}

TEST(PathText, ACharacterWindows1252CannotHoldBecomesAQuestionMark) {
    EXPECT_EQ(settingsTextFromPath(utf8Path(u8"Messwerte \u2713 \U0001F321")), "Messwerte ? ?");
}

}  // namespace
}  // namespace vemro
