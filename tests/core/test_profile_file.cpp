// Profile files: how keys are found, how the file is rewritten, and when a write is refused.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "core/config/ProfileFile.h"
#include "support/TempDir.h"
#include "support/Utf16.h"

namespace vemro {
namespace {

namespace fs = std::filesystem;

// Writes settings files byte by byte into a temporary folder, runs ReadIni, ProfileSnapshot,
// WriteIni or writeIniEntries on them, and compares the value or the exact bytes left behind.
// Tables cover how sections and keys are found, what a write changes and which entries are
// refused. The later tests deal with the file system: permissions, links, leftover temporary
// files, places that hold no regular file, and size. A failed write must leave the old content as
// it was, so refusals are followed by a look at what stands there.
constexpr const char* kBase = "Einstellungen";
// The functions under test take the base name and add ".ini" themselves; the tests use this full
// name to reach the file directly. The two constants must match.
constexpr const char* kFile = "Einstellungen.ini";

using namespace std::string_literals;

using test::utf16File;

// The permission bits have the same values as in POSIX, so results compare with octal numbers such
// as 0640u. fs::status follows links, so for a link this is the mode of its target.
unsigned modeOf(const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()); }

#ifdef _WIN32
// A process of this test program, started suspended so that it does nothing; ended on destruction.
class IdleProcess {
public:
    IdleProcess() {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        // CreateProcessW may write into its command line, so it needs a mutable buffer and not a
        // literal. The quotes keep a program path with blanks together. Should the process ever
        // run, the argument makes it list the tests and not run them.
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // If the start fails, info_ stays zeroed: id() then gives 0, which the test checks, and
        // end() does nothing. The thread handle is closed at once, as only the process handle is
        // needed later.
        if (::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                             &startup, &info_)) {
            ::CloseHandle(info_.hThread);
        }
    }
    ~IdleProcess() { end(); }
    // The object owns the process handle; a copy would end the process and close the handle a
    // second time.
    IdleProcess(const IdleProcess&) = delete;
    IdleProcess& operator=(const IdleProcess&) = delete;

    // Still gives the old number after end(), which clears the handle only. The test relies on
    // this to name a process that has gone.
    long id() const { return static_cast<long>(info_.dwProcessId); }
    // Ends the process and lets go of it, so its number names no process any more.
    void end() {
        // Covers a failed start and a second call, such as the destructor's after an explicit
        // end(). Below, the wait is needed because TerminateProcess only starts the termination.
        if (info_.hProcess == nullptr) return;
        ::TerminateProcess(info_.hProcess, 0);
        ::WaitForSingleObject(info_.hProcess, INFINITE);
        ::CloseHandle(info_.hProcess);
        info_.hProcess = nullptr;
    }

private:
    PROCESS_INFORMATION info_{};
};
#endif

// Content and expected value are std::string because some rows contain NUL bytes, at which a plain
// C string would end.
struct ReadCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::string expected;
};

// Shows the case name on failure instead of the content, which may hold UTF-16 or control bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadIniCase : public ::testing::TestWithParam<ReadCase> {
protected:
    test::TempDir dir;
};

// ReadIni and ProfileSnapshot have to agree on each row, so a change to the lookup rules in one
// shows up as a difference from the other.
TEST_P(ReadIniCase, FindsTheValueAsTheProfileFunctionsDo) {
    const ReadCase& c = GetParam();
    dir.write(kFile, c.content);
    EXPECT_EQ(ReadIni(dir.str(), kBase, c.section, c.key), c.expected);
    EXPECT_EQ(ProfileSnapshot(dir.str(), kBase).value(c.section, c.key), c.expected);
}

// A value is cut at the first NUL, trimmed, freed of one matching pair of quotes and then limited
// to 254 bytes. So 260 characters in quotes give 254 characters, not a stray quote and 253, and in
// "a\0" the closing quote is lost with the NUL, leaving the opening one as text. Only the first
// copy of a section is searched, and the first copy of a key wins even when empty. Rows with NULs
// need the s suffix; without it the literal would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadIniCase,
    ::testing::Values(
        ReadCase{"Plain", "[Programm]\r\nCOMPort=1\r\n", "Programm", "COMPort", "1"},
        ReadCase{"NamesIgnoreCase", "[PROGRAMM]\r\ncomport=Ab\r\n", "programm", "COMPORT", "Ab"},
        ReadCase{"Windows1252LettersIgnoreCase", "[Heizung\xC4]\r\nk=\xE4\x80\r\n", "heizung\xE4", "K", "\xE4\x80"},
        ReadCase{"BlanksAroundAndInsideBrackets", "  [ Heizung ]  rest\r\nAdresse=1\r\n", "Heizung", "Adresse", "1"},
        ReadCase{"RestOfHeaderLineIgnored", "[Heizung]x=2\r\nAdresse=1\r\n", "Heizung", "x", ""},
        ReadCase{"LookupNamesTrimmed", "[A]\r\nk=1\r\n", " A ", "\tk ", "1"},
        ReadCase{"BlanksAndTabsAroundKeyAndValue", "[A]\r\n \t key \t= \t value \t\r\n", "A", "key", "value"},
        ReadCase{"InnerBlanksKept", "[A]\r\nmy key=a  b\r\n", "A", "my key", "a  b"},
        ReadCase{"DoubleQuotesRemoved", "[A]\r\nk=\"abc\"\r\n", "A", "k", "abc"},
        ReadCase{"SingleQuotesRemoved", "[A]\r\nk='abc'\r\n", "A", "k", "abc"},
        ReadCase{"UnmatchedQuotesKept", "[A]\r\nk=\"abc'\r\n", "A", "k", "\"abc'"},
        ReadCase{"LoneQuoteKept", "[A]\r\nk=\"\r\n", "A", "k", "\""},
        ReadCase{"EmptyQuotes", "[A]\r\nk=\"\"\r\n", "A", "k", ""},
        ReadCase{"QuotesAfterTrimmingKeepInnerBlanks", "[A]\r\nk= \" a \" \r\n", "A", "k", " a "},
        ReadCase{"OnlyOnePairRemoved", "[A]\r\nk=\"\"x\"\"\r\n", "A", "k", "\"x\""},
        ReadCase{"QuotesNotOuterKept", "[A]\r\nk=a\"b\"\r\n", "A", "k", "a\"b\""},
        ReadCase{"CommentLineIsNoKey", "[A]\r\n;k=1\r\nk=2\r\n", "A", "k", "2"},
        ReadCase{"IndentedCommentLineIsNoKey", "[A]\r\n  ;k=1\r\n", "A", "k", ""},
        ReadCase{"SemicolonInsideValueIsText", "[A]\r\nk=1;2\r\n", "A", "k", "1;2"},
        ReadCase{"HashIsText", "[A]\r\n#k=1\r\n", "A", "#k", "1"},
        ReadCase{"HashKeyIsNotPlainKey", "[A]\r\n#k=1\r\n", "A", "k", ""},
        ReadCase{"LinesBeforeFirstSectionIgnored", "k=1\r\n[A]\r\n", "A", "k", ""},
        ReadCase{"LineWithoutEqualsIsNoKey", "[A]\r\nk\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"EmptyValueIsAKeyAndWins", "[A]\r\nAbfrage3=\r\nAbfrage3=x\r\n", "A", "Abfrage3", ""},
        ReadCase{"EqualsInsideValue", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"RepeatedKeyFirstWins", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1"},
        ReadCase{"RepeatedSectionOnlyFirstSearched", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nj=2\r\n", "A", "j", ""},
        ReadCase{"RepeatedSectionFirstCopyFound", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n", "A", "k", "1"},
        ReadCase{"LfLineEnds", "[A]\nj=0\nk=1\n", "A", "k", "1"},
        ReadCase{"CrLineEnds", "[A]\rj=0\rk=1\r", "A", "k", "1"},
        ReadCase{"MixedLineEnds", "[A]\r\nj=0\rk=1\nl=2", "A", "l", "2"},
        ReadCase{"LastLineWithoutLineEnd", "[A]\r\nk=1", "A", "k", "1"},
        ReadCase{"BomSkipped", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"UnclosedBracketOpensNoSection", "[A\r\nk=1\r\n", "A", "k", ""},
        ReadCase{"KeysAfterUnclosedBracketStayInSection", "[A]\r\n[B\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"MissingSection", "[A]\r\nk=1\r\n", "B", "k", ""},
        ReadCase{"MissingKey", "[A]\r\nk=1\r\n", "A", "j", ""},
        ReadCase{"ValueCutTo254", "[A]\r\nk=" + std::string(300, 'v') + "\r\n", "A", "k", std::string(254, 'v')},
        ReadCase{"QuotesRemovedBeforeCut", "[A]\r\nk=\"" + std::string(260, 'v') + "\"\r\n", "A", "k",
                 std::string(254, 'v')},
        ReadCase{"ValueEndsAtNul", "[A]\r\nk=1\0junk\r\n"s, "A", "k", "1"},
        ReadCase{"BlanksBeforeNulGo", "[A]\r\nk= 1 \0junk\r\n"s, "A", "k", "1"},
        ReadCase{"QuotesGoAfterTheNulCut", "[A]\r\nk=\"a\"\0x\r\n"s, "A", "k", "a"},
        ReadCase{"QuoteCutOffByNulStays", "[A]\r\nk=\"a\0\"\r\n"s, "A", "k", "\"a"},
        ReadCase{"NulEndsNoLine", "[A]\r\nk=1\0j=2\r\nj=3\r\n"s, "A", "j", "3"},
        ReadCase{"Utf16Le", utf16File(u"[Programm]\r\nCOMPort=5\r\n"), "Programm", "COMPort", "5"},
        ReadCase{"Utf16Be", utf16File(u"[Programm]\r\nCOMPort=5\r\n", false), "Programm", "COMPort", "5"},
        ReadCase{"Utf16LeAsWindows1252", utf16File(u"[Heizung\u00C4]\nk=\u00E4\u20AC\u0081"), "heizung\xE4", "k",
                 "\xE4\x80\x81"},
        ReadCase{"Utf16LeBeyondWindows1252IsQuestionMarks", utf16File(u"[A]\rk=\u4E2D\U0001F600x\r"), "A", "k", "???x"},
        ReadCase{"Utf16LeValueEndsAtNul", utf16File(u"[A]\r\nk=1\0junk\r\n"s), "A", "k", "1"},
        ReadCase{"Utf16LeValueCutTo254", utf16File(u"[A]\r\nk=" + std::u16string(300, u'\u00FC')), "A", "k",
                 std::string(254, '\xFC')},
        ReadCase{"Utf16LeOddLastByteIgnored", utf16File(u"[A]\r\nk=1") + "2", "A", "k", "1"},
        ReadCase{"Utf16LeBomOnly", utf16File(u""), "A", "k", ""},
        ReadCase{"Utf16BomInAnsiFileIsText", "[A]\r\n\xFF\xFEk=1\r\n", "A", "\xFF\xFEk", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file, a missing folder and a missing key all read as an empty string, so a caller
// cannot tell them apart by the value.
TEST(ReadIni, MissingFileOrFolderReadsEmpty) {
    test::TempDir dir;
    EXPECT_EQ(ReadIni(dir.str(), kBase, "A", "k"), "");
    EXPECT_EQ(ReadIni(test::folderText(dir.path() / "missing"), kBase, "A", "k"), "");
    EXPECT_EQ(ProfileSnapshot(dir.str(), kBase).value("A", "k"), "");
}

struct WriteCase {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteIniCase : public ::testing::TestWithParam<WriteCase> {
protected:
    test::TempDir dir;
};

// The whole file is compared, so a changed byte or line end in an untouched line fails the test.
TEST_P(WriteIniCase, ChangesOnlyWhatItMustAndReadsBack) {
    const WriteCase& c = GetParam();
    // Without a start content no file is made, and WriteIni has to create it.
    if (c.before) dir.write(kFile, *c.before);
    ASSERT_TRUE(WriteIni(dir.str(), kBase, c.section, c.key, c.value));
    EXPECT_EQ(dir.read(kFile), c.after);
    // Reading trims blanks, removes quotes and cuts at 254 bytes. A new row therefore needs a
    // value that survives this, or it fails here although the file is right.
    EXPECT_EQ(ReadIni(dir.str(), kBase, c.section, c.key), c.value);
}

// A written line ends in CR LF whatever the rest of the file uses, and a last line without an end
// gets one before something is added after it. A new key goes after the last key line of its
// section, ahead of blank lines and comments, or straight after the header when the section has no
// keys. UTF-16 files keep their byte order and the characters Windows-1252 cannot express. An odd
// last byte stays at the end.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteIniCase,
    ::testing::Values(
        WriteCase{"ValueReplaced", "[Programm]\r\nCOMPort=1\r\nAkInterval=2\r\n", "Programm", "COMPort", "12",
                  "[Programm]\r\nCOMPort=12\r\nAkInterval=2\r\n"},
        WriteCase{"FileSpellingKept", "[programm]\r\n  comport = 1 \r\n", "Programm", "COMPort", "12",
                  "[programm]\r\ncomport=12\r\n"},
        WriteCase{"OtherLinesKeepTheirBytesAndLineEnds",
                  "; Kommentar \xE4\n[Heizung]\nAdresse=1\n[Programm]\nCOMPort=1\nLogging=False\n[Fremd]\nx=\x80\n",
                  "Programm", "COMPort", "12",
                  "; Kommentar \xE4\n[Heizung]\nAdresse=1\n[Programm]\nCOMPort=12\r\nLogging=False\n[Fremd]\nx=\x80\n"},
        WriteCase{"CrOnlyFile", "[A]\rk=1\rj=2\r", "A", "k", "5", "[A]\rk=5\r\nj=2\r"},
        WriteCase{"NewKeyAfterLastKeyLine", "[A]\r\nk=1\r\n\r\n; note\r\n[B]\r\nx=1\r\n", "A", "j", "2",
                  "[A]\r\nk=1\r\nj=2\r\n\r\n; note\r\n[B]\r\nx=1\r\n"},
        WriteCase{"NewKeyAfterHeaderOfKeylessSection", "[A]\r\n;k=1\r\n\r\n[B]\r\n", "A", "k", "2",
                  "[A]\r\nk=2\r\n;k=1\r\n\r\n[B]\r\n"},
        WriteCase{"NewKeyAfterLastLineWithoutLineEnd", "[A]\r\nk=1", "A", "j", "2", "[A]\r\nk=1\r\nj=2\r\n"},
        WriteCase{"NewKeyAfterHeaderWithoutLineEnd", "[A]", "A", "k", "1", "[A]\r\nk=1\r\n"},
        WriteCase{"NewKeyPastUnclosedBracket", "[A]\r\nk=1\r\n[B\r\n", "A", "j", "2", "[A]\r\nk=1\r\nj=2\r\n[B\r\n"},
        WriteCase{"NewSectionAtEnd", "[A]\r\nk=1\r\n", "B", "j", "2", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
        WriteCase{"NewSectionAfterLastLineWithoutLineEnd", "[A]\r\nk=1", "B", "j", "2", "[A]\r\nk=1\r\n[B]\r\nj=2\r\n"},
        WriteCase{"NewSectionAfterLfLineEnd", "[A]\nk=1\n", "B", "j", "2", "[A]\nk=1\n[B]\r\nj=2\r\n"},
        WriteCase{"NewSectionAfterCrLineEnd", "[A]\rk=1\r", "B", "j", "2", "[A]\rk=1\r[B]\r\nj=2\r\n"},
        WriteCase{"MissingFileCreated", std::nullopt, "B", "j", "2", "[B]\r\nj=2\r\n"},
        WriteCase{"EmptyFile", "", "B", "j", "2", "[B]\r\nj=2\r\n"},
        WriteCase{"BomOnlyFile", "\xEF\xBB\xBF", "B", "j", "2", "\xEF\xBB\xBF[B]\r\nj=2\r\n"},
        WriteCase{"BomKeptAndFirstLineFound", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "2",
                  "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
        WriteCase{"RepeatedSectionFirstCopyWritten", "[A]\r\nk=1\r\n[B]\r\n[A]\r\nj=1\r\n", "A", "j", "2",
                  "[A]\r\nk=1\r\nj=2\r\n[B]\r\n[A]\r\nj=1\r\n"},
        WriteCase{"RepeatedKeyFirstReplaced", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"KeyBeforeFirstSectionUntouched", "k=1\r\n[A]\r\n", "A", "k", "2", "k=1\r\n[A]\r\nk=2\r\n"},
        WriteCase{"Windows1252ValueWrittenAsGiven", "[A]\r\n", "A", "k", "\xE4 \x80", "[A]\r\nk=\xE4 \x80\r\n"},
        WriteCase{"Windows1252SectionMatchesIgnoringCase", "[\xC4]\r\n", "\xE4", "k", "1", "[\xC4]\r\nk=1\r\n"},
        WriteCase{"EmptyValue", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
        WriteCase{"Utf16LeValueReplacedOtherUnitsKept",
                  utf16File(u"; \u4E2D\U0001F600\n[Programm]\r\nCOMPort=1\r\nx=\u20AC\r"), "Programm", "COMPort", "12",
                  utf16File(u"; \u4E2D\U0001F600\n[Programm]\r\nCOMPort=12\r\nx=\u20AC\r")},
        WriteCase{"Utf16LeWindows1252ValueWritten", utf16File(u"[A]\r\n"), "A", "k", "\xE4\x80\x81",
                  utf16File(u"[A]\r\nk=\u00E4\u20AC\u0081\r\n")},
        WriteCase{"Utf16LeNewKeyAfterLastKey", utf16File(u"[A]\r\nk=1\r\n\r\n[B]\r\n"), "A", "j", "2",
                  utf16File(u"[A]\r\nk=1\r\nj=2\r\n\r\n[B]\r\n")},
        WriteCase{"Utf16LeNewSectionAfterLastLineWithoutLineEnd", utf16File(u"[A]\nk=1"), "B", "j", "2",
                  utf16File(u"[A]\nk=1\r\n[B]\r\nj=2\r\n")},
        WriteCase{"Utf16LeBomOnlyFile", utf16File(u""), "B", "j", "2", utf16File(u"[B]\r\nj=2\r\n")},
        WriteCase{"Utf16LeOddLastByteStaysLast", utf16File(u"[A]\r\nk=1\r\n") + "\x5B", "A", "k", "2",
                  utf16File(u"[A]\r\nk=2\r\n") + "\x5B"},
        WriteCase{"Utf16BeValueReplaced", utf16File(u"[A]\r\nk=1\r\n", false), "A", "k", "\xFC",
                  utf16File(u"[A]\r\nk=\u00FC\r\n", false)}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class WriteIniRefuses : public ::testing::TestWithParam<RefusedCase> {
protected:
    test::TempDir dir;
};

// The start content holds k=0 in section A, so a write that ignored the bad character and found
// the key would be noticed as well.
TEST_P(WriteIniRefuses, WhatWouldBreakTheFileAndLeavesItAlone) {
    const RefusedCase& c = GetParam();
    const std::string before = "[A]\r\nk=0\r\n";
    dir.write(kFile, before);
    EXPECT_FALSE(WriteIni(dir.str(), kBase, c.section, c.key, c.value));
    EXPECT_EQ(dir.read(kFile), before);
}

// Each of these would read back as something else: "1\r2" would become two lines, "k=j" the key k
// with a value beginning with j, ";k" a comment and "[k" the start of a header. The section " "
// counts as empty because names are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Entries, WriteIniRefuses,
    ::testing::Values(RefusedCase{"CrInValue", "A", "k", "1\r2"}, RefusedCase{"LfInValue", "A", "k", "1\n"},
                      RefusedCase{"CrInSection", "A\r", "k", "1"}, RefusedCase{"LfInKey", "A", "k\nj", "1"},
                      RefusedCase{"EmptySection", " ", "k", "1"}, RefusedCase{"EmptyKey", "A", "", "1"},
                      RefusedCase{"BracketInSection", "A]", "k", "1"}, RefusedCase{"EqualsInKey", "A", "k=j", "1"},
                      RefusedCase{"KeyLooksLikeComment", "A", ";k", "1"},
                      RefusedCase{"KeyLooksLikeSection", "A", "[k", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteIniEntries, WritesAllOrNothing) {
    test::TempDir dir;
    // The third entry returns to section A after B was added; it must land below k=1 in the
    // existing section and not in a second [A] at the end.
    EXPECT_TRUE(writeIniEntries(dir.str(), kBase, {{"A", "k", "1"}, {"B", "j", "2"}, {"A", "l", "3"}}));
    EXPECT_EQ(dir.read(kFile), "[A]\r\nk=1\r\nl=3\r\n[B]\r\nj=2\r\n");

    // The first entry is valid and only the second contains a line break. k staying at 1 shows
    // that a bad entry stops the whole batch.
    EXPECT_FALSE(writeIniEntries(dir.str(), kBase, {{"A", "k", "9"}, {"A", "j", "x\ry"}}));
    EXPECT_EQ(dir.read(kFile), "[A]\r\nk=1\r\nl=3\r\n[B]\r\nj=2\r\n");
}

class WriteIniFile : public ::testing::Test {
protected:
    test::TempDir dir;
    const std::string before = "[Programm]\r\nCOMPort=1\r\n";
};

TEST_F(WriteIniFile, WithoutAFolderWritesInTheCurrentOneAndLeavesNoTemporaryFile) {
    // The current folder belongs to the whole process. Results are stored first and checked after
    // it is set back, so later tests do not run in a folder about to be deleted.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const bool written = WriteIni("", kBase, "Programm", "COMPort", "12");
    const std::string value = ReadIni("", kBase, "Programm", "COMPort");
    fs::current_path(previous);
    EXPECT_TRUE(written);
    EXPECT_EQ(value, "12");
    EXPECT_EQ(dir.read(kFile), "[Programm]\r\nCOMPort=12\r\n");
    // One directory entry means that only the settings file is left. The same count is used below
    // to detect forgotten temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(WriteIniFile, FailsWhenTheFolderIsMissing) {
    // Two levels are missing, and the check below makes sure that not even the upper one was
    // created on the way to the failure.
    const fs::path missing = dir.path() / "missing" / "deeper";
    EXPECT_FALSE(WriteIni(test::folderText(missing), kBase, "Programm", "COMPort", "12"));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// On POSIX, replacing a file by rename needs rights on the folder only, and root passes the mode
// check of an open. The refusal must therefore come from the file's own permission bits.
TEST_F(WriteIniFile, FailsOnAReadOnlyFileEvenWhenPermissionsCouldBeOverridden) {
    dir.write(kFile, before);
    fs::permissions(dir.path() / kFile, fs::perms(0444));
    EXPECT_FALSE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    EXPECT_EQ(dir.read(kFile), before);
    EXPECT_EQ(modeOf(dir.path() / kFile), 0444u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(WriteIniFile, FailsInAReadOnlyFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder's read-only attribute does not keep files from being written";
#else
    // Root could write into the folder despite mode 0555, and the expected failure would not
    // occur.
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions are not enforced for root";
    dir.write(kFile, before);
    fs::permissions(dir.path(), fs::perms(0555));
    const bool written = WriteIni(dir.str(), kBase, "Programm", "COMPort", "12");
    // Restored before the checks, so that the temporary folder can be emptied whatever the
    // outcome.
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.read(kFile), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
#endif
}

#ifdef _WIN32
TEST_F(WriteIniFile, FailsWhileAnotherProgramHoldsTheFileWithoutSharingIt) {
    dir.write(kFile, before);
    // A share mode of 0 denies every other open of the file until the handle is closed.
    const HANDLE held =
        ::CreateFileW((dir.path() / kFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The result is stored and the handle closed before checking, because dir.read() below could
    // not open the file while it is held.
    const bool written = WriteIni(dir.str(), kBase, "Programm", "COMPort", "12");
    ::CloseHandle(held);
    EXPECT_FALSE(written);
    EXPECT_EQ(dir.read(kFile), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(WriteIniFile, KeepsAttributesAndLeavesNoTemporaryFile) {
    dir.write(kFile, before);
    const std::wstring file = (dir.path() / kFile).native();
    // Hidden is an attribute that a newly created file would not have by itself, so its presence
    // after the write shows that it was carried over.
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), attributes));
    // Compares what the file system really stored; if it dropped an attribute, the test could not
    // tell that from a loss during the write.
    if (::GetFileAttributesW(file.c_str()) != attributes) GTEST_SKIP() << "this file system keeps no attributes";
    ASSERT_TRUE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), attributes);
    EXPECT_EQ(dir.read(kFile), "[Programm]\r\nCOMPort=12\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#else
TEST_F(WriteIniFile, KeepsPermissionsAndLeavesNoTemporaryFile) {
    dir.write(kFile, before);
    // 0640 differs from the 0644 that a new file gets under the common mask 022, so a replacement
    // that did not take over the old mode would show.
    fs::permissions(dir.path() / kFile, fs::perms(0640));
    ASSERT_TRUE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    EXPECT_EQ(modeOf(dir.path() / kFile), 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}
#endif

// A temporary file carries the number of its writer, and a write clears away those whose process
// no longer exists. The test needs one number that is certainly dead and one that is certainly
// alive.
TEST_F(WriteIniFile, RemovesTemporariesThatACrashLeftButNotThoseOfLivingWriters) {
    // A process that has ended: its pid names no process any more.
#ifdef _WIN32
    IdleProcess ended;
    IdleProcess running;
    // Both numbers are 0 if the process could not be started, and the file names below would then
    // mean nothing.
    ASSERT_GT(ended.id(), 0);
    ASSERT_GT(running.id(), 0);
    ended.end();
    const long dead = ended.id();
    const long alive = running.id();
#else
    const pid_t dead = ::fork();
    // The child leaves with _exit, so it neither runs the test program's exit handlers nor flushes
    // its copied output buffers a second time.
    if (dead == 0) ::_exit(0);
    ASSERT_GT(dead, 0);
    // The number is free only once the child has been waited for; until then it remains as a
    // zombie and still counts as an existing process.
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // The parent of the test program stands in for another writer that is still running.
    const pid_t alive = ::getppid();
#endif
    // The name is a dot, the file name, the process number and a counter, for example
    // ".Einstellungen.ini.4711.0". It must follow the pattern that the writer uses.
    const std::string leftover = "." + std::string(kFile) + "." + std::to_string(dead) + ".0";
    const std::string living = "." + std::string(kFile) + "." + std::to_string(alive) + ".0";
    dir.write(kFile, before);
    dir.write(leftover, "[Programm]\r\nCOMP");
    dir.write(living, "[Programm]\r\n");
    // Shares the prefix but has no process number after it, so the clean-up must not take it for a
    // temporary file.
    dir.write(".Einstellungen.ini.notes", "kept");
    ASSERT_TRUE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    EXPECT_FALSE(fs::exists(dir.path() / leftover));
    EXPECT_TRUE(fs::exists(dir.path() / living));
    EXPECT_TRUE(fs::exists(dir.path() / ".Einstellungen.ini.notes"));
}

TEST_F(WriteIniFile, NewFileGetsTheUsualPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files take no permissions from a mask";
#else
    // Fixes the mask so that the result does not depend on the user's shell: 0666 without 022
    // gives 0644. The mask applies to the whole process and is therefore put back before the
    // ASSERT, which may leave the test early.
    const mode_t oldMask = ::umask(022);
    const bool written = WriteIni(dir.str(), kBase, "Programm", "COMPort", "12");
    ::umask(oldMask);
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(dir.path() / kFile), 0644u);
#endif
}

TEST_F(WriteIniFile, ThroughALinkRewritesTheTargetAndKeepsTheLink) {
#ifdef _WIN32
    GTEST_SKIP() << "links need extra rights on Windows; a settings file there is replaced where it stands";
#else
    fs::create_directory(dir.path() / "real");
    // The target has another name and another folder than the link, so a file written beside the
    // link could not be mistaken for it.
    dir.write("real/target.ini", before);
    fs::create_symlink(dir.path() / "real" / "target.ini", dir.path() / kFile);
    ASSERT_TRUE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    // A plain rename over the settings path would replace the link with a regular file and leave
    // the target with its old content.
    EXPECT_TRUE(fs::is_symlink(dir.path() / kFile));
    EXPECT_EQ(dir.read("real/target.ini"), "[Programm]\r\nCOMPort=12\r\n");
#endif
}

// A link that points to no file yet, directly or through another link: the file is created where the
// links end, and they stay links.
TEST_F(WriteIniFile, ThroughADanglingLinkCreatesTheFileWhereItPoints) {
#ifdef _WIN32
    GTEST_SKIP() << "links need extra rights on Windows; a settings file there is replaced where it stands";
#else
    fs::create_directory(dir.path() / "real");
    // The relative targets are resolved from the folder of the link, not from the current folder.
    // In the third case the settings link leads to "second", which leads on to real/c.ini.
    const struct {
        const char* name;
        std::string link;        // where the settings file's link points
        std::string secondLink;  // where "second" points, when it is a link
        std::string created;     // the file in the end, below the folder
    } cases[] = {{"absolute", test::folderText(dir.path() / "real" / "a.ini"), "", "real/a.ini"},
                 {"relative", "real/b.ini", "", "real/b.ini"},
                 {"through a second link", "second", "real/c.ini", "real/c.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // fs::remove deletes a link itself and not its target, and it reports no error when
        // nothing is there, as in the first round.
        fs::remove(dir.path() / kFile);
        fs::remove(dir.path() / "second");
        fs::create_symlink(c.link, dir.path() / kFile);
        if (!c.secondLink.empty()) fs::create_symlink(c.secondLink, dir.path() / "second");
        // Makes sure the link really dangles; each case has its own target file, so an earlier
        // round cannot have created it.
        ASSERT_FALSE(fs::exists(dir.path() / c.created));
        ASSERT_TRUE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
        EXPECT_TRUE(fs::is_symlink(dir.path() / kFile));
        EXPECT_EQ(fs::is_symlink(dir.path() / "second"), !c.secondLink.empty());
        // symlink_status does not follow links, so this also shows that the file at the end of the
        // chain is a real one.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / c.created)));
        EXPECT_EQ(dir.read(c.created), "[Programm]\r\nCOMPort=12\r\n");
        EXPECT_EQ(ReadIni(dir.str(), kBase, "Programm", "COMPort"), "12");
    }
#endif
}

TEST_F(WriteIniFile, FailsOnALoopOfLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "links need extra rights on Windows; a settings file there is replaced where it stands";
#else
    // The two links point at each other, so following them never reaches a file. WriteIni must
    // give up and return false instead of running on, and both links have to remain.
    fs::create_symlink("other", dir.path() / kFile);
    fs::create_symlink(kFile, dir.path() / "other");
    EXPECT_FALSE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / kFile));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "other"));
#endif
}
#ifdef _WIN32
TEST_F(WriteIniFile, AFolderNamedInWindows1252IsTheFolderWindowsShows) {
    const fs::path folder = dir.path() / L"Verl\u00E4ufe";
    ASSERT_TRUE(fs::create_directory(folder));
    // The same folder name once as UTF-16 above and once in Windows-1252 here, where the byte E4
    // is the letter U+00E4. Read in another code page, the text would name a different folder.
    const std::string text = dir.str() + "\\Verl\xE4ufe";
    ASSERT_TRUE(WriteIni(text, kBase, "Programm", "COMPort", "12"));
    EXPECT_TRUE(fs::exists(folder / kFile));
    EXPECT_EQ(ReadIni(text, kBase, "Programm", "COMPort"), "12");
}
#endif

// Only a regular file is read or replaced. Whatever else stands at the settings file's place reads as
// empty at once (a FIFO without a writer would block an open, /dev/zero would be read without end) and
// is refused at the save, left as it stands.
struct NotAFileCase {
    const char* name;
    // True for cases that need a FIFO or a symbolic link; they are skipped on Windows.
    bool posixOnly;
    // Gets the path of the settings file, where nothing stands yet, and puts the obstacle there.
    void (*make)(const fs::path& file);
};

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// A function of its own because ASSERT_EQ may only be used where the return type is void. It
// compiles to an empty body on Windows, so the table can name it there too.
void makeFifo(const fs::path& file) {
#ifndef _WIN32
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
#else
    (void)file;
#endif
}

const NotAFileCase kNotAFileCases[] = {
    {"Fifo", true, makeFifo},
    {"Folder", false, [](const fs::path& file) { fs::create_directory(file); }},
    {"LinkToDevZero", true, [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    {"LinkToAFifo", true,
     [](const fs::path& file) {
         makeFifo(file.parent_path() / "fifo");
         // The target is relative and so is looked up beside the link, where the FIFO was just
         // made.
         fs::create_symlink("fifo", file);
     }},
    {"LinkToAFolder", true,
     [](const fs::path& file) {
         fs::create_directory(file.parent_path() / "folder");
         fs::create_symlink("folder", file);
     }},
    // Longer than any settings file: not read at all (the file is sparse, so nothing is written).
    {"LongerThanTheBound", false,
     [](const fs::path& file) {
         { std::ofstream(file, std::ios::binary) << "[Programm]\r\nCOMPort=1\r\n"; }
         // One byte over the limit. The file begins with a valid COMPort=1, so a reader that took
         // in only the first part would return "1" and fail the test. The stream above is closed
         // by its own block first, as its buffered text must be in the file before the size is
         // set.
         fs::resize_file(file, kProfileFileMaxBytes + 1);
     }},
};

void PrintTo(const NotAFileCase& c, std::ostream* os) { *os << c.name; }

TEST_P(NotAFile, ReadsEmptyAndIsNotReplaced) {
    const NotAFileCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly) GTEST_SKIP() << "FIFOs and device links belong to POSIX systems";
#endif
    test::TempDir dir;
    const fs::path file = dir.path() / kFile;
    c.make(file);
    // Records the type of the object itself: for a link this is "symlink" and not the type of its
    // target, so replacing the link by a file would be noticed.
    const fs::file_type type = fs::symlink_status(file).type();
    EXPECT_EQ(ReadIni(dir.str(), kBase, "Programm", "COMPort"), "");
    // contains() tells a missing key from an empty value, which the comparison with "" above
    // cannot.
    EXPECT_FALSE(ProfileSnapshot(dir.str(), kBase).contains("Programm", "COMPort"));
    EXPECT_FALSE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    EXPECT_EQ(fs::symlink_status(file).type(), type);
    // Only the oversized case is a regular file, and there an unchanged type proves little; the
    // unchanged size shows that it was not rewritten.
    if (type == fs::file_type::regular) {
        EXPECT_EQ(fs::file_size(file), kProfileFileMaxBytes + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAFile, ::testing::ValuesIn(kNotAFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileFileLarge, TenMebibytesWithLongLinesReadAndWrite) {
    test::TempDir dir;
    std::string text = "[Gross]\r\n";
    // 100 lines of 100,000 characters make about 10 million bytes, far beyond a line buffer of
    // fixed size; the 50,000 short lines that follow test the number of keys.
    for (int i = 0; i < 100; ++i) text += "lang" + std::to_string(i) + "=" + std::string(100000, 'x') + "\r\n";
    for (int i = 0; i < 50000; ++i) text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    const std::string tail = "[Programm]\r\nCOMPort=1\r\n";
    text += tail;
    dir.write(kFile, text);

    EXPECT_EQ(ReadIni(dir.str(), kBase, "Programm", "COMPort"), "1");
    // The value is 100,000 characters long in the file, but reading still cuts it to 254.
    EXPECT_EQ(ReadIni(dir.str(), kBase, "Gross", "lang99"), std::string(254, 'x'));
    EXPECT_EQ(ProfileSnapshot(dir.str(), kBase).value("Gross", "k49999"), "v49999");

    ASSERT_TRUE(WriteIni(dir.str(), kBase, "Programm", "COMPort", "12"));
    ASSERT_TRUE(WriteIni(dir.str(), kBase, "Gross", "neu", "1"));
    // The new key belongs after k49999, the last key line of [Gross], and thus right before
    // [Programm]. Cutting off the tail and adding both changes gives the full expected text.
    std::string expected = text.substr(0, text.size() - tail.size()) + "neu=1\r\n[Programm]\r\nCOMPort=12\r\n";
    // Compares inside EXPECT_TRUE, since EXPECT_EQ would print both texts of some 10 million
    // characters on a failure.
    EXPECT_TRUE(dir.read(kFile) == expected);
}

}  // namespace
}  // namespace vemro
