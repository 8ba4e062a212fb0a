// Paths that settings name: Windows-1252 text to the file system's encoding and back.
#include <gtest/gtest.h>

#include <string>

#include "core/base/SettingsPath.h"

namespace vemro {
namespace {

TEST(SettingsPath, EveryWindows1252TextComesBackFromItsPath) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all += static_cast<char>(byte);
    EXPECT_EQ(settingsTextFromPath(pathFromSettingsText(all)), all);
    EXPECT_EQ(settingsTextFromPath(pathFromSettingsText("")), "");
}

#ifdef _WIN32
TEST(SettingsPath, IsTheUtf16NameOfTheTextAndShowsWhatItCannotHoldAsQuestionMarks) {
    EXPECT_EQ(pathFromSettingsText("Verl\xE4ufe \x80\x81").native(), L"Verl\u00E4ufe \u20AC\u0081");
    // No best fit: a letter without its own byte is no look-alike letter either.
    EXPECT_EQ(settingsTextFromPath(std::filesystem::path(L"a\u4E2Db\u0100c")), "a?b?c");
}
#else
struct Utf8Case {
    const char* name;
    std::string windows1252;
    std::string utf8;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class SettingsPathUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(SettingsPathUtf8, IsTheUtf8NameOfTheText) {
    EXPECT_EQ(pathFromSettingsText(GetParam().windows1252).native(), GetParam().utf8);
    EXPECT_EQ(settingsTextFromPath(GetParam().utf8), GetParam().windows1252);
}

INSTANTIATE_TEST_SUITE_P(Texts, SettingsPathUtf8,
                         ::testing::Values(Utf8Case{"Ascii", "/var/log/vemro", "/var/log/vemro"},
                                           Utf8Case{"Umlauts", "/home/lehrer/Verl\xE4ufe \xC4\xD6\xDC\xDF",
                                                    "/home/lehrer/Verl\xC3\xA4ufe \xC3\x84\xC3\x96\xC3\x9C\xC3\x9F"},
                                           Utf8Case{"EuroAndQuotes", "\x80 \x84x\x93",
                                                    "\xE2\x82\xAC \xE2\x80\x9Ex\xE2\x80\x9C"},
                                           Utf8Case{"UndefinedBytesAsControls", "\x81\x8D\x8F\x90\x9D",
                                                    "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
                                           Utf8Case{"LastByte", "\xFF", "\xC3\xBF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value an editor saved as UTF-8 names the folder it spells; one that is no well-formed UTF-8 with
// letters beyond ASCII is Windows-1252 text.
struct EditorCase {
    const char* name;
    std::string value;  // the bytes in the settings file
    std::string path;   // the UTF-8 name of the folder they name
};

void PrintTo(const EditorCase& c, std::ostream* os) { *os << c.name; }

class SettingsPathEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(SettingsPathEditor, TakesUtf8AsUtf8AndAnythingElseAsWindows1252) {
    EXPECT_EQ(pathFromSettingsText(GetParam().value).native(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SettingsPathEditor,
    ::testing::Values(EditorCase{"Utf8Umlaut", "/home/user/Verl\xC3\xA4ufe", "/home/user/Verl\xC3\xA4ufe"},
                      EditorCase{"Utf8EuroAndCjk", "\xE2\x82\xAC/\xE4\xB8\xAD", "\xE2\x82\xAC/\xE4\xB8\xAD"},
                      EditorCase{"Utf8FourBytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      EditorCase{"Windows1252Umlaut", "/home/user/Verl\xE4ufe", "/home/user/Verl\xC3\xA4ufe"},
                      // one UTF-8 letter does not make the rest of a Windows-1252 value UTF-8
                      EditorCase{"MixedIsWindows1252", "\xC3\xA4\xE4", "\xC3\x83\xC2\xA4\xC3\xA4"},
                      EditorCase{"CutSequenceIsWindows1252", "a\xC3", "a\xC3\x83"},
                      EditorCase{"OverlongIsWindows1252", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
                      EditorCase{"SurrogateIsWindows1252", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
                      EditorCase{"AsciiIsTheSameEitherWay", "/var/log/vemro", "/var/log/vemro"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name the settings file cannot hold: each character outside Windows-1252, and each byte that is no
// UTF-8, is one "?".
struct ShownCase {
    const char* name;
    std::string utf8;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class SettingsPathShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(SettingsPathShown, HasAQuestionMarkForWhatWindows1252CannotHold) {
    EXPECT_EQ(settingsTextFromPath(GetParam().utf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Names, SettingsPathShown,
                         ::testing::Values(ShownCase{"Cjk", "/d/\xE4\xB8\xAD.csv", "/d/?.csv"},
                                           ShownCase{"FourBytes",
                                                     "a\xF0\x9F\x98\x80"
                                                     "b",
                                                     "a?b"},
                                           ShownCase{"LoneContinuation",
                                                     "a\x80"
                                                     "b",
                                                     "a?b"},
                                           ShownCase{"CutSequence", "a\xC3", "a?"},
                                           ShownCase{"Overlong", "\xC0\xAF", "??"},
                                           ShownCase{"Surrogate", "\xED\xA0\x80", "???"},
                                           ShownCase{"BeyondUnicode", "\xF4\x90\x80\x80", "????"},
                                           ShownCase{"Latin1ControlNotWindows1252", "\xC2\x80", "?"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace vemro
