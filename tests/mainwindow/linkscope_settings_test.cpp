/*
 * Checks the Linkscope settings code: reading a decimal integer, loading four on/off options from
 * the "[Set]" section of Linkscope.ini, rewriting one key in place, and refusing failed saves
 * without side effects. Each test makes its own TempFolder, writes the file's bytes with
 * WriteBytes and compares the options or the exact bytes that result. Write tests also read the
 * saved file back through ParseLinkscopeOptions and LoadLinkscopeOptions, so only the written key
 * may change. Failure tests take a TreeOf snapshot before and after the save and run
 * permission-dependent cases in a forked child that is not root.
 */
#include "linkscope_settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// gtest uses this overload when an EXPECT_EQ on options fails, so the message names each flag with
// its value instead of dumping raw bytes.
void PrintTo(const LinkscopeOptions& o, std::ostream* out) {
    *out << "{ShowLocal " << o.ShowLocal << ", AutoRefresh " << o.AutoRefresh << ", AlwaysTop "
         << o.AlwaysTop << ", ShowInfo " << o.ShowInfo << "}";
}

namespace {

using namespace std::string_literals;

// Value-initialised options, the result expected when there is no file or no usable key; the cases
// below show them as ShowLocal and AlwaysTop on, AutoRefresh and ShowInfo off.
constexpr LinkscopeOptions kDefaults{};

// A fresh folder that others may enter, so an unprivileged child can reach what it holds.
class TempFolder {
  public:
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern holds the real name
    // afterwards; it creates the folder as 0700, which is why it is widened to 0755 for the child
    // that drops to another user.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "linkscope_settings_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
        fs::permissions(path_, fs::perms(0755));
    }
    // Not copyable, so two objects can never delete the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Every call takes an error_code, so cleanup never throws from a destructor; owner_all is
    // added to each directory because remove_all cannot delete entries inside a folder left at
    // 0555.
    ~TempFolder() {
        // A test may have left a folder read-only; give write access back so it can go.
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(path_, error)) {
            if (entry.is_directory(error)) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
            }
        }
        fs::remove_all(path_, error);
    }
    const fs::path& Path() const { return path_; }
    std::string Folder() const { return path_.string(); }

  private:
    fs::path path_;
};

// trunc replaces any earlier content and binary keeps "\r\n" and NUL bytes exactly; a failed open
// or write throws, so a broken setup cannot pass for a result of the code under test.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Gives nullopt when the file cannot be opened, whether missing or unreadable, so comparing
// against an expected string also tells "no file" apart from "empty file".
std::optional<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The file name the code under test is expected to use inside the folder.
fs::path IniIn(const TempFolder& folder) {
    return folder.Path() / "Linkscope.ini";
}

// Every entry below `root` with its kind, mode and (where readable) content, to show that a
// failed write changed nothing and left no temporary file behind.
std::map<std::string, std::string> TreeOf(const fs::path& root) {
    // Keys are paths relative to root, so a leftover temporary file shows up as an extra key and a
    // changed mode or content shows up as a changed value.
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // symlink_status describes a link itself rather than what it points to.
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string description = std::to_string(int(status.type())) + " " +
                                  std::to_string(int(status.permissions())) + " ";
        if (status.type() == fs::file_type::regular) {
            description += ReadBytes(entry.path()).value_or("<unreadable>");
        }
        tree[fs::relative(entry.path(), root).string()] = description;
    }
    return tree;
}

// Runs the write in a child process that lacks root's power to ignore permission bits (as root
// it drops to "nobody" first), so a read-only folder stops it as it stops an ordinary user.
// Gives "threw: <message>" or "no error".
std::string SaveInUnprivilegedChild(const std::string& folder, int tag, bool value) {
    // The write end is closed in the parent, so the read loop below ends with EOF once the child
    // exits.
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    // Supplementary groups and the group id must be dropped before the user id, because once the
    // process runs as that user it may no longer change them.
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string report;
        constexpr uid_t kNobody = 65534;
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
             setresuid(kNobody, kNobody, kNobody) != 0)) {
            // This report matches no expected "threw:" message, so a failed drop makes the test
            // fail openly instead of running with root's rights.
            report = "cannot drop root";
        } else {
            try {
                SaveLinkscopeOption(folder, tag, value);
                report = "no error";
            } catch (const std::exception& error) {
                report = "threw: "s + error.what();
            }
        }
        // The whole report goes out in one write; _exit skips the atexit handlers and gtest state
        // copied from the parent, so only the parent reports results.
        const ssize_t written = ::write(pipe_fds[1], report.data(), report.size());
        _exit(written == ssize_t(report.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, std::size_t(got));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    // Reaps the child; the outcome travels through the pipe, not the exit status.
    waitpid(pid, &status, 0);
    return report;
}

// Gives its report in the same form as the child, so both paths compare against one expected
// string; exceptions of any other type escape and fail the test through gtest.
std::string SaveInThisProcess(const std::string& folder, int tag, bool value) {
    try {
        SaveLinkscopeOption(folder, tag, value);
        return "no error";
    } catch (const LinkscopeSettingsError& error) {
        return "threw: "s + error.what();
    }
}

// --- Reading integers ---

struct IntegerCase {
    std::string value;
    // nullopt means the text is not a decimal integer at all; otherwise whether its value is
    // non-zero.
    std::optional<bool> non_zero;
};

class IniIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

// The cases show the rules: blanks and tabs may surround the number, one sign is allowed, and any
// number of digits is accepted, so the 38-digit values still read as non-zero and zero; hex,
// decimals, exponents, words, inner spaces, a lone or doubled sign, non-ASCII bytes and a trailing
// NUL all give nullopt.
TEST_P(IniIntegerTest, ReadsDecimalIntegersOnly) {
    EXPECT_EQ(IniIntegerIsNonZero(GetParam().value), GetParam().non_zero)
        << "value \"" << GetParam().value << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniIntegerTest,
    ::testing::Values(IntegerCase{"7", true}, IntegerCase{"1", true}, IntegerCase{"0", false},
                      IntegerCase{"-1", true}, IntegerCase{"+0", false}, IntegerCase{"-0", false},
                      IntegerCase{"000", false}, IntegerCase{" 12\t", true},
                      IntegerCase{"\t0 ", false},
                      IntegerCase{"99999999999999999999999999999999999999", true},
                      IntegerCase{"00000000000000000000000000000000000001", true},
                      IntegerCase{"", std::nullopt}, IntegerCase{"  ", std::nullopt},
                      IntegerCase{"yes", std::nullopt}, IntegerCase{"true", std::nullopt},
                      IntegerCase{"1.0", std::nullopt}, IntegerCase{"1e3", std::nullopt},
                      IntegerCase{"0x1", std::nullopt}, IntegerCase{"$1", std::nullopt},
                      IntegerCase{"1 2", std::nullopt}, IntegerCase{"1;on", std::nullopt},
                      IntegerCase{"- 1", std::nullopt}, IntegerCase{"+", std::nullopt},
                      IntegerCase{"+-1", std::nullopt}, IntegerCase{"\xd9\xa1", std::nullopt},
                      IntegerCase{"1\0"s, std::nullopt}));

// --- Reading the file ---

TEST(LoadLinkscopeOptionsTest, NoFileGivesDefaultsAndCreatesNoFile) {
    // Loading must not create the file; is_empty shows that nothing else appeared in the folder
    // either.
    TempFolder folder;
    EXPECT_EQ(LoadLinkscopeOptions(folder.Folder()), kDefaults);
    EXPECT_FALSE(fs::exists(IniIn(folder)));
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

// Neither a missing folder nor a directory named like the file throws; both give the defaults.
TEST(LoadLinkscopeOptionsTest, MissingFolderOrDirectoryInPlaceOfFileGivesDefaults) {
    TempFolder folder;
    EXPECT_EQ(LoadLinkscopeOptions((folder.Path() / "missing").string()), kDefaults);
    fs::create_directory(IniIn(folder));
    EXPECT_EQ(LoadLinkscopeOptions(folder.Folder()), kDefaults);
}

struct ReadCase {
    // Becomes the test's name through the lambda at the end of the instantiation below.
    const char* name;
    std::string text;
    LinkscopeOptions expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadLinkscopeOptionsFileTest : public ::testing::TestWithParam<ReadCase> {};

// Each text goes through the file and also straight through ParseLinkscopeOptions, so loading a
// file within the size limit gives the same result as parsing its text.
TEST_P(LoadLinkscopeOptionsFileTest, ReadsOptions) {
    TempFolder folder;
    WriteBytes(IniIn(folder), GetParam().text);
    EXPECT_EQ(LoadLinkscopeOptions(folder.Folder()), GetParam().expected);
    EXPECT_EQ(ParseLinkscopeOptions(GetParam().text), GetParam().expected);
}

// Some cases to note: "yes" is not an integer and leaves the default; only the first "[Set]"
// section and the first copy of a key count; a line opening with "[" ends the section even without
// its "]"; matching quotes are stripped, so "0" and '0' read as zero; stray byte lines inside the
// section neither stop it nor count as keys.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadLinkscopeOptionsFileTest,
    ::testing::Values(
        ReadCase{"SevenReadsOn", "[Set]\nAutoRefresh=7\n", {true, true, true, false}},
        ReadCase{"YesReadsTheDefault",
                 "[Set]\nShowLocal=yes\nAutoRefresh=yes\nAlwaysTop=yes\nShowInfo=yes\n", kDefaults},
        ReadCase{"ZeroReadsOff", "[Set]\nShowLocal=0\nAlwaysTop=0\n", {false, false, false, false}},
        ReadCase{"EveryOptionAgainstItsDefault",
                 "[Set]\nShowLocal=0\nAutoRefresh=1\nAlwaysTop=0\nShowInfo=1\n",
                 {false, true, false, true}},
        ReadCase{
            "NamesIgnoreCase", "[sET]\nshowlocal=0\nAUTOREFRESH=1\n", {false, true, true, false}},
        ReadCase{"BlanksAroundNamesAndValues",
                 "  [ Set ]  \n\tShowLocal \t=\t 0 \nAutoRefresh = 1\n",
                 {false, true, true, false}},
        ReadCase{"CrLfLines", "[Set]\r\nShowLocal=0\r\nShowInfo=1\r\n", {false, false, true, true}},
        ReadCase{"LastLineWithoutLineBreak", "[Set]\nShowInfo=1", {true, false, true, true}},
        ReadCase{"OnlyKeysOfTheSetSectionCount",
                 "ShowLocal=0\n[Other]\nAlwaysTop=0\n[Set]\nShowInfo=1\n[More]\nAutoRefresh=1\n",
                 {true, false, true, true}},
        ReadCase{"FirstSectionAndFirstKeyWin",
                 "[Set]\nShowLocal=0\nShowLocal=1\n[set]\nAutoRefresh=1\nAlwaysTop=0\n",
                 {false, false, true, false}},
        ReadCase{"UnclosedHeaderEndsTheSection",
                 "[Set]\nShowLocal=0\n[Other\nAlwaysTop=0\n",
                 {false, false, true, false}},
        ReadCase{"HeaderWithTextAfterBracket",
                 "[Set] ; options\nShowLocal=0\n",
                 {false, false, true, false}},
        ReadCase{"CommentedKeysDoNotCount", "[Set]\n;ShowLocal=0\n# AlwaysTop=0\n", kDefaults},
        ReadCase{"QuotedValues",
                 "[Set]\nShowLocal=\"0\"\nAlwaysTop='0'\nShowInfo=\"1'\n",
                 {false, false, false, false}},
        ReadCase{"ByteOrderMarkBeforeHeader",
                 "\xEF\xBB\xBF[Set]\nShowLocal=0\n",
                 {false, false, true, false}},
        ReadCase{"NoSection", "ShowLocal=0\nAutoRefresh=1\n", kDefaults},
        ReadCase{"EmptyFile", "", kDefaults},
        ReadCase{"BinaryLinesBetweenKeys",
                 "[Set]\n\0\xff\x01=\x80\n\xfe[\nShowInfo=1\n"s,
                 {true, false, true, true}},
        ReadCase{"BinaryFile",
                 "\x7f"
                 "ELF\x02\x01\x01\0\0\0[\0]=\n\0\xffSet=0\r\r\n"s,
                 kDefaults}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Filler lines of 1003 bytes, then one comment line sized to end exactly 20 bytes before
// kLinkscopeSettingsMaxBytes; the 52-byte AlwaysTop line then runs 32 bytes past the limit.
TEST(LoadLinkscopeOptionsTest, ReadsOnlyCompleteLinesWithinTheLimit) {
    TempFolder folder;
    std::string text = "[Set]\nShowLocal=0\n";
    const std::string filler = "; " + std::string(1000, '-') + "\n";
    while (text.size() + filler.size() < kLinkscopeSettingsMaxBytes - 10) {
        text += filler;
    }
    text += ";" + std::string(kLinkscopeSettingsMaxBytes - 20 - text.size() - 2, '-') + "\n";
    // This line straddles the limit: cut, it would read as zero and turn AlwaysTop off.
    text += "AlwaysTop=" + std::string(40, '0') + "1\n";
    ASSERT_GT(text.size(), kLinkscopeSettingsMaxBytes);
    text += "ShowInfo=1\n" + std::string(3 * kLinkscopeSettingsMaxBytes, 'x');
    WriteBytes(IniIn(folder), text);

    // AlwaysTop keeps its default, so the partial last line inside the limit is dropped, and
    // ShowInfo=1 past the limit is never read; the trailing 3×limit bytes show that loading
    // accepts a file of any size.
    EXPECT_EQ(LoadLinkscopeOptions(folder.Folder()), (LinkscopeOptions{false, false, true, false}));
}

// The second load sees the new content, so nothing is kept from the first call.
TEST(LoadLinkscopeOptionsTest, ReadsTheFileAfreshEachTime) {
    TempFolder folder;
    WriteBytes(IniIn(folder), "[Set]\nShowInfo=1\n");
    EXPECT_TRUE(LoadLinkscopeOptions(folder.Folder()).ShowInfo);
    WriteBytes(IniIn(folder), "[Set]\nShowInfo=0\n");
    EXPECT_FALSE(LoadLinkscopeOptions(folder.Folder()).ShowInfo);
}

// --- Writing ---

struct WriteCase {
    const char* name;
    // nullopt writes no file at all, while "" writes an empty one.
    std::optional<std::string> before;  // no file when empty
    // 1 to 4 select ShowLocal, AutoRefresh, AlwaysTop and ShowInfo, the order of the fields array
    // in the test below.
    int tag;
    bool value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveLinkscopeOptionTest : public ::testing::TestWithParam<WriteCase> {};

// Checks the exact bytes, that the folder still holds only the settings file (no temporary or
// backup file), and that reading back gives the earlier options with only the tagged field
// changed.
TEST_P(SaveLinkscopeOptionTest, WritesOnlyThatKey) {
    const WriteCase& c = GetParam();
    TempFolder folder;
    if (c.before) {
        WriteBytes(IniIn(folder), *c.before);
    }
    SaveLinkscopeOption(folder.Folder(), c.tag, c.value);

    EXPECT_EQ(ReadBytes(IniIn(folder)), c.after);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    LinkscopeOptions expected = ParseLinkscopeOptions(c.before.value_or(""));
    bool LinkscopeOptions::*fields[] = {&LinkscopeOptions::ShowLocal,
                                        &LinkscopeOptions::AutoRefresh,
                                        &LinkscopeOptions::AlwaysTop, &LinkscopeOptions::ShowInfo};
    // tag − 1 picks the member pointer; tag 3 sets expected.AlwaysTop.
    expected.*fields[c.tag - 1] = c.value;
    EXPECT_EQ(LoadLinkscopeOptions(folder.Folder()), expected);
}

// From the cases: an existing line keeps its key spelling and the spaces before "=" but loses its
// old value and trailing blanks ("ShowLocal = 0  " becomes "ShowLocal = 1"); a missing key goes
// after the section's last entry, ahead of blank lines and comments; new lines follow the file's
// "\r\n" or "\n"; and an unended last line gets a line break before anything is appended.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveLinkscopeOptionTest,
    ::testing::Values(
        WriteCase{"NoFileCreatesSectionAndKey", std::nullopt, 2, true, "[Set]\nAutoRefresh=1\n"},
        WriteCase{"EmptyFileGetsSectionAndKey", "", 1, false, "[Set]\nShowLocal=0\n"},
        WriteCase{"CommentUnknownKeyAndOtherSectionSurvive",
                  "; OrvoLinkscope\n[Other]\nShowLocal=0\n\n[Set]\nColour=blue\nShowLocal = 0  \n"
                  "\n[Tail]\nk=v",
                  1, true,
                  "; OrvoLinkscope\n[Other]\nShowLocal=0\n\n[Set]\nColour=blue\nShowLocal = 1\n"
                  "\n[Tail]\nk=v"},
        WriteCase{"KeySpellingKept", "[sEt]\nshowlocal=0\n", 1, true, "[sEt]\nshowlocal=1\n"},
        WriteCase{"MissingKeyGoesAfterLastEntryOfSection",
                  "[Set]\nShowLocal=1\n\n; about Other\n[Other]\na=b\n", 4, false,
                  "[Set]\nShowLocal=1\nShowInfo=0\n\n; about Other\n[Other]\na=b\n"},
        WriteCase{"EmptySectionGetsKeyAfterHeader", "[Set]\n[Other]\na=b\n", 3, false,
                  "[Set]\nAlwaysTop=0\n[Other]\na=b\n"},
        WriteCase{"MissingSectionAppendedAfterUnendedLastLine", "[Other]\na=b", 3, false,
                  "[Other]\na=b\n[Set]\nAlwaysTop=0\n"},
        WriteCase{"MissingKeyAfterUnendedLastEntry", "[Set]\nShowLocal=0", 2, true,
                  "[Set]\nShowLocal=0\nAutoRefresh=1\n"},
        WriteCase{"CrLfReplace", "; c\r\n[Set]\r\nAutoRefresh=0\r\nx=y\r\n", 2, true,
                  "; c\r\n[Set]\r\nAutoRefresh=1\r\nx=y\r\n"},
        WriteCase{"CrLfAddKey", "[Set]\r\nShowLocal=0\r\n", 4, true,
                  "[Set]\r\nShowLocal=0\r\nShowInfo=1\r\n"},
        WriteCase{"CrLfAddSection", "[Other]\r\na=b\r\n", 1, false,
                  "[Other]\r\na=b\r\n[Set]\r\nShowLocal=0\r\n"},
        WriteCase{"OnlyFirstSectionAndFirstKey",
                  "[Set]\nShowLocal=0\nShowLocal=0\n[set]\nShowLocal=0\n", 1, true,
                  "[Set]\nShowLocal=1\nShowLocal=0\n[set]\nShowLocal=0\n"},
        WriteCase{"QuotedValueReplaced", "[Set]\nShowInfo=\"1\"\n", 4, false,
                  "[Set]\nShowInfo=0\n"},
        WriteCase{"EmptyValueFilled", "[Set]\nShowLocal=\n", 1, true, "[Set]\nShowLocal=1\n"},
        WriteCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[Set]\nShowLocal=1\n", 1, false,
                  "\xEF\xBB\xBF[Set]\nShowLocal=0\n"},
        WriteCase{"BinaryLinesKept", "[Bin]\n\0\xff\x01=\x80\n[Set]\nAlwaysTop=1\n"s, 3, false,
                  "[Bin]\n\0\xff\x01=\x80\n[Set]\nAlwaysTop=0\n"s}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// The file starts missing, so each key is appended in tag order on its first write and later
// rewritten in place; the last value written for each is false, giving the all-zero text checked
// at the end.
TEST(SaveLinkscopeOptionTest, EveryTagRoundTrips) {
    TempFolder folder;
    for (int tag = 1; tag <= 4; ++tag) {
        for (const bool value : {true, false}) {
            SaveLinkscopeOption(folder.Folder(), tag, value);
            const LinkscopeOptions read = LoadLinkscopeOptions(folder.Folder());
            const bool fields[] = {read.ShowLocal, read.AutoRefresh, read.AlwaysTop, read.ShowInfo};
            EXPECT_EQ(fields[tag - 1], value) << "tag " << tag;
        }
    }
    EXPECT_EQ(ReadBytes(IniIn(folder)),
              "[Set]\nShowLocal=0\nAutoRefresh=0\nAlwaysTop=0\nShowInfo=0\n");
}

// Tags outside 1 to 4 do nothing: no file appears, no error even for a folder that is a regular
// file (which throws for a valid tag, see FolderIsARegularFile), and SetLinkscopeOption returns
// the text unchanged.
TEST(SaveLinkscopeOptionTest, OtherTagsWriteNothing) {
    TempFolder folder;
    const std::string unwritable = (folder.Path() / "plain").string();
    WriteBytes(unwritable, "not a folder");
    for (const int tag : {0, 5, -1, 1000}) {
        SaveLinkscopeOption(folder.Folder(), tag, true);
        EXPECT_NO_THROW(SaveLinkscopeOption(unwritable, tag, true));
        EXPECT_FALSE(fs::exists(IniIn(folder))) << "tag " << tag;
        EXPECT_EQ(SetLinkscopeOption("[Set]\nShowLocal=0\n", tag, true), "[Set]\nShowLocal=0\n");
    }
}

TEST(SaveLinkscopeOptionTest, KeepsTheFilesPermissions) {
    TempFolder folder;
    WriteBytes(IniIn(folder), "[Set]\nShowLocal=1\n");
    fs::permissions(IniIn(folder), fs::perms(0604));
    SaveLinkscopeOption(folder.Folder(), 1, false);
    // Whatever way the save writes, the file must end up with its earlier mode, 0604 here.
    EXPECT_EQ(fs::status(IniIn(folder)).permissions(), fs::perms(0604));
}

TEST(SaveLinkscopeOptionTest, WritesThroughASymbolicLink) {
    TempFolder folder;
    fs::create_directory(folder.Path() / "app");
    WriteBytes(folder.Path() / "real.ini", "; mine\n[Set]\nShowLocal=1\n");
    // The link target is relative to the app folder, so it resolves to root/real.ini; the save
    // must change that file and leave the link in place.
    fs::create_symlink("../real.ini", folder.Path() / "app" / "Linkscope.ini");

    SaveLinkscopeOption((folder.Path() / "app").string(), 1, false);

    EXPECT_TRUE(fs::is_symlink(folder.Path() / "app" / "Linkscope.ini"));
    EXPECT_EQ(ReadBytes(folder.Path() / "real.ini"), "; mine\n[Set]\nShowLocal=0\n");
}

// --- Failed writes ---

struct FailCase {
    const char* name;
    // Prepares the tree under the root and gives the folder to write into.
    std::function<fs::path(const fs::path& root)> setup;
    // True for cases that depend on permission bits, which root would ignore.
    bool unprivileged;
};

void PrintTo(const FailCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveLinkscopeOptionFailureTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(SaveLinkscopeOptionFailureTest, ThrowsAndChangesNothing) {
    TempFolder root;
    // The snapshot is taken after setup, so only changes made by the save count.
    const std::string folder = GetParam().setup(root.Path()).string();
    const auto before = TreeOf(root.Path());

    const std::string report = GetParam().unprivileged ? SaveInUnprivilegedChild(folder, 2, true)
                                                       : SaveInThisProcess(folder, 2, true);

    // Checks the message twice: through LinkscopeSettingsPath, and spelled out as the folder
    // joined with "/Linkscope.ini".
    EXPECT_EQ(report, "threw: Unable to write to " + LinkscopeSettingsPath(folder));
    EXPECT_EQ(report, "threw: Unable to write to " + folder + "/Linkscope.ini");
    // An unchanged tree means no partial write and no leftover temporary file.
    EXPECT_EQ(TreeOf(root.Path()), before);
}

// CRLF lines, a comment and a second section, so any rewrite of this file would show in TreeOf.
const std::string kUserSettings = "; keep me\r\n[Set]\r\nShowLocal=0\r\n[Other]\r\nx=1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveLinkscopeOptionFailureTest,
    ::testing::Values(FailCase{"FolderIsARegularFile",
                               [](const fs::path& root) {
                                   WriteBytes(root / "plain", "not a folder");
                                   return root / "plain";
                               },
                               false},
                      FailCase{"SettingsPathIsADirectory",
                               [](const fs::path& root) {
                                   fs::create_directory(root / "Linkscope.ini");
                                   // The file inside keeps the directory non-empty, so removing or
                                   // replacing it would show in the tree.
                                   WriteBytes(root / "Linkscope.ini" / "inside", "x");
                                   return root;
                               },
                               false},
                      FailCase{"ReadOnlyFolder",
                               [](const fs::path& root) {
                                   fs::create_directory(root / "app");
                                   WriteBytes(root / "app" / "Linkscope.ini", kUserSettings);
                                   // The file itself stays writable and only its folder is
                                   // read-only; the expected error shows that a save needs to
                                   // create something in the folder, not only rewrite the file.
                                   fs::permissions(root / "app" / "Linkscope.ini", fs::perms(0666));
                                   fs::permissions(root / "app", fs::perms(0555));
                                   return root / "app";
                               },
                               true},
                      FailCase{"ExistingFileUnreadable",
                               [](const fs::path& root) {
                                   fs::create_directory(root / "app");
                                   fs::permissions(root / "app", fs::perms(0777));
                                   WriteBytes(root / "app" / "Linkscope.ini", kUserSettings);
                                   // Write-only file in a fully open folder: the only obstacle is
                                   // reading, and the save must refuse rather than replace text it
                                   // could not read.
                                   fs::permissions(root / "app" / "Linkscope.ini", fs::perms(0222));
                                   return root / "app";
                               },
                               true},
                      FailCase{"ExistingFileBeyondTheLimit",
                               [](const fs::path& root) {
                                   // Loading such a file reads its first part, but a save must
                                   // refuse it.
                                   WriteBytes(root / "Linkscope.ini",
                                              kUserSettings +
                                                  std::string(kLinkscopeSettingsMaxBytes, ';'));
                                   return root;
                               },
                               false},
                      FailCase{"NewTextWouldPassTheLimit",
                               [](const fs::path& root) {
                                   // limit − 3 bytes with no "[Set]" section; appending
                                   // "[Set]\nAutoRefresh=1\n" (20 bytes) would reach limit + 17,
                                   // so the save must throw.
                                   WriteBytes(
                                       root / "Linkscope.ini",
                                       std::string(kLinkscopeSettingsMaxBytes - 4, ';') + "\n");
                                   return root;
                               },
                               false}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

}  // namespace
