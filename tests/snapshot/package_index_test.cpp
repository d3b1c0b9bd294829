#include "package_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A throwaway dpkg admin folder (status + info/*.list) written by the test itself.
class DpkgDatabase {
  public:
    DpkgDatabase() {
        // mkdtemp rewrites the trailing XXXXXX inside the writable buffer from data(), so dir_
        // takes the name of the folder actually created.
        std::string pattern = (fs::temp_directory_path() / "package_index_test.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        dir_ = pattern;
        fs::create_directory(InfoDir());
    }
    ~DpkgDatabase() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        fs::remove_all(dir_, ignored);
    }
    // Copying is deleted so two objects never remove the same folder.
    DpkgDatabase(const DpkgDatabase&) = delete;
    DpkgDatabase& operator=(const DpkgDatabase&) = delete;

    std::string Dir() const { return dir_.string(); }
    fs::path StatusPath() const { return dir_ / "status"; }
    fs::path InfoDir() const { return dir_ / "info"; }

    // Replaces the status file the way dpkg does: a new file renamed over the old one.
    void WriteStatus(std::string_view text) {
        ReplaceFile(StatusPath(), text);
        GiveNewTime(StatusPath());
    }

    // Writes or replaces info/<list_name> by rename, which is how dpkg changes its lists.
    void WriteList(std::string_view list_name, const std::vector<std::string>& paths,
                   bool final_newline = true) {
        ReplaceFile(InfoDir() / list_name, JoinLines(paths, final_newline));
        // The stamp goes on the info folder, not the list, because adding or replacing a list
        // changes the folder's entries. UnchangedDatabaseIsNotReadAgain relies on that folder
        // stamp.
        GiveNewTime(InfoDir());
    }

    // Rewrites a list's bytes in the same file, so the info folder itself does not change.
    void OverwriteListInPlace(std::string_view list_name, const std::vector<std::string>& paths) {
        // Truncating and rewriting keeps the same inode and folder entry, so the folder's mtime,
        // size and inode stay as they were.
        std::ofstream(InfoDir() / list_name, std::ios::binary | std::ios::trunc)
            << JoinLines(paths, true);
    }

  private:
    // Example: {"a", "b"} gives "a\nb\n", or "a\nb" without the final newline; an empty vector
    // gives an empty file either way.
    static std::string JoinLines(const std::vector<std::string>& paths, bool final_newline) {
        std::string text;
        for (const std::string& path : paths) {
            text += path;
            text += '\n';
        }
        if (!final_newline && !text.empty()) {
            text.pop_back();
        }
        return text;
    }

    void ReplaceFile(const fs::path& target, std::string_view text) {
        // The temporary file sits inside the database folder, on the same filesystem as every
        // target, so rename swaps the whole file in one step. The name is reused because each
        // rename consumes it.
        const fs::path temporary = dir_ / "incoming.tmp";
        std::ofstream(temporary, std::ios::binary) << text;
        fs::rename(temporary, target);
    }

    // Two writes within one clock tick can leave the same mtime behind; giving each change its
    // own time keeps the tests from depending on timer granularity. Only the nanoseconds move,
    // as they would between quick successive changes.
    void GiveNewTime(const fs::path& path) {
        // Each call moves 1000 ns further: the first stamp is kSecond plus 1000 ns, the second
        // plus 2000 ns. Access and modification times get the same value.
        next_nanoseconds_ += 1000;
        const timespec times[2] = {{kSecond, next_nanoseconds_}, {kSecond, next_nanoseconds_}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }

    // Every stamp shares this second, so successive stamps differ only in tv_nsec.
    static constexpr time_t kSecond = 1'600'000'000;
    fs::path dir_;
    long next_nanoseconds_ = 0;
};

struct Expected {
    std::string description;
    std::string company;
};

void ExpectTexts(const VersionStrings& actual, const Expected& expected) {
    EXPECT_EQ(actual.description, expected.description);
    EXPECT_EQ(actual.company, expected.company);
}

// Stanzas cover what the lookups probe: multi-line descriptions, Origin beside Maintainer,
// non-installed states, a hold, and an empty Description. They also include one package for two
// architectures, an Architecture: all package, two packages sharing a path, blank-line runs, a
// stanza with no known field, and a last stanza with no trailing newline.
constexpr std::string_view kStatus =
    "Package: bash\n"
    "Status: install ok installed\n"
    "Architecture: amd64\n"
    "Maintainer: Matthias Klose <doko@debian.org>\n"
    "Description: GNU Bourne Again SHell\n"
    " Bash is an sh-compatible command language interpreter.\n"
    " .\n"
    " Continuation lines are not part of the one-line description.\n"
    "\n"
    "Package: curl\n"
    "Status: install ok installed\n"
    "Architecture: amd64\n"
    "this line is not a field and is skipped\n"
    "Origin: Orvo Labs\n"
    "Maintainer: Alessandro Ghedini <ghedo@debian.org>\n"
    "Description: command line tool for transferring data with URL syntax\n"
    "\n"
    "Package: oldtool\n"
    "Status: deinstall ok config-files\n"
    "Maintainer: Gone <gone@example.org>\n"
    "Description: a removed tool whose config files remain\n"
    "\n"
    "Package: halfdone\n"
    "Status: install reinstreq half-installed\n"
    "Maintainer: Broken <broken@example.org>\n"
    "Description: an interrupted installation\n"
    "\n"
    "Package: held\n"
    "Status: hold ok installed\n"
    "Maintainer:   Plain Name  \n"
    "Description: kept at its version\n"
    "\n"
    "Package: nodesc\n"
    "Status: install ok installed\n"
    "Origin: Orvo Labs\n"
    "Maintainer: Someone <someone@example.org>\n"
    "Description:\n"
    " only a continuation line\n"
    "\n"
    "Package: libfoo\n"
    "Status: install ok installed\n"
    "Architecture: amd64\n"
    "Maintainer: Amd Team <amd@example.org>\n"
    "Description: foo library (amd64)\n"
    "\n"
    "Package: libfoo\n"
    "Status: install ok installed\n"
    "Architecture: i386\n"
    "Maintainer: I386 Team <i386@example.org>\n"
    "Description: foo library (i386)\n"
    "\n"
    "Package: gadget\n"
    "Status: install ok installed\n"
    "Architecture: all\n"
    "Maintainer: Gadget Maker <g@example.org>\n"
    "Description: gadget listed under a foreign architecture\n"
    "\n"
    "Package: zeta\n"
    "Status: install ok installed\n"
    "Maintainer: Zeta Team <z@example.org>\n"
    "Description: zeta shares a file\n"
    "\n"
    "Package: alpha\n"
    "Status: install ok installed\n"
    "Maintainer: Alpha Team <a@example.org>\n"
    "Description: alpha shares a file\n"
    "\n"
    "\n"
    "garbage stanza without any known field\n"
    "\n"
    "Package: tail\n"
    "Status: install ok installed\n"
    "Maintainer: Tail End <t@example.org>\n"
    "Description: last stanza without a closing blank line";

// kNone is what every unmatched or unusable lookup must return.
const Expected kNone{"", ""};
const Expected kBash{"GNU Bourne Again SHell", "Matthias Klose"};
const Expected kCurl{"command line tool for transferring data with URL syntax", "Orvo Labs"};

class PackageIndexFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The status is written before any list, and each WriteList gives the info folder a later
        // stamp than the one before.
        db_.WriteStatus(kStatus);
        // zeta first, so picking the first list read would not give alpha by luck.
        db_.WriteList("zeta.list", {"/usr", "/usr/share/common/shared"});
        db_.WriteList("alpha.list", {"/usr", "/usr/share/common/shared"});
        // Besides the root entry "/." this list holds /bin/both, which curl also owns as
        // /usr/bin/both, and /bintools/x, whose folder must not count as merged.
        db_.WriteList("bash.list", {"/.", "/bin", "/bin/bash", "/bin/both", "/bintools/x"});
        // Adds lines no lookup may match: "/.", an empty line and a relative path.
        db_.WriteList("curl.list",
                      {"/.", "", "relative/garbage", "/usr/bin/curl", "/usr/sbin/curl-helper",
                       "/usr/bin/both", "/lib64/ld-linux-x86-64.so.2"});
        db_.WriteList("oldtool.list", {"/usr/bin/oldtool"});
        db_.WriteList("halfdone.list", {"/usr/bin/halfdone"});
        db_.WriteList("held.list", {"/usr/bin/held"});
        db_.WriteList("nodesc.list", {"/usr/bin/nodesc"});
        // The part after the colon must pair each list with the libfoo stanza of that
        // Architecture.
        db_.WriteList("libfoo:amd64.list", {"/usr/lib/x86_64-linux-gnu/libfoo.so.1"});
        db_.WriteList("libfoo:i386.list", {"/usr/lib/i386-linux-gnu/libfoo.so.1"});
        // No gadget stanza says arm64, so the expectation for /usr/bin/gadget needs the package
        // name alone to reach the Architecture: all stanza.
        db_.WriteList("gadget:arm64.list", {"/usr/bin/gadget"});
        db_.WriteList("tail.list", {"/usr/bin/tail-one", "/usr/bin/tail-last"},
                      /*final_newline=*/false);
        db_.WriteList("ghost.list", {"/usr/bin/ghost"});  // no stanza at all
    }

    DpkgDatabase db_;
};

TEST_F(PackageIndexFixture, DescribesFilesByTheirInstalledOwner) {
    struct Case {
        std::string path;
        Expected expected;
    };
    // The expectations encode the rules. Only installed or held packages count. The company is
    // Origin when present, otherwise the maintainer with its <address> removed and spaces trimmed.
    // The description is its first line only. Matching is by exact path.
    const Case cases[] = {
        {"/usr/bin/curl", kCurl},  // Origin wins over the maintainer
        {"/bin/bash", kBash},      // maintainer's name without the address
        {"/usr/bin/held", {"kept at its version", "Plain Name"}},  // "hold ok installed"
        {"/usr/bin/oldtool", kNone},                               // config files only
        {"/usr/bin/halfdone", kNone},
        {"/usr/bin/nodesc", kNone},  // no description means no company either
        {"/usr/bin/ghost", kNone},   // a list without a status stanza
        {"/usr/bin/nothing", kNone},
        {"/usr/bin/cur", kNone},  // a prefix of a listed path
        {"/usr/bin/curl/", kNone},
        {"relative/garbage", kNone},
        {"/usr/lib/x86_64-linux-gnu/libfoo.so.1", {"foo library (amd64)", "Amd Team"}},
        {"/usr/lib/i386-linux-gnu/libfoo.so.1", {"foo library (i386)", "I386 Team"}},
        {"/usr/bin/gadget",
         {"gadget listed under a foreign architecture", "Gadget Maker"}},  // name fallback
        {"/usr/share/common/shared", {"alpha shares a file", "Alpha Team"}},
        {"/usr/bin/tail-one", {"last stanza without a closing blank line", "Tail End"}},
        {"/usr/bin/tail-last", {"last stanza without a closing blank line", "Tail End"}},
        {"", kNone},
    };
    // One index serves all cases, so later lookups run against whatever earlier ones loaded.
    PackageIndex index(db_.Dir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectTexts(index.Lookup(c.path), c.expected);
    }
}

TEST_F(PackageIndexFixture, MergedUsrAliasesAreTriedBothWays) {
    struct Case {
        std::string path;
        Expected expected;
    };
    // Aliases work both ways for bin, sbin and lib64: /usr/bin/bash finds /bin/bash and
    // /sbin/curl-helper finds /usr/sbin/curl-helper. /usr/bintools, /usr/share/bin and
    // /usr/local/bin get no alias, and an exact listing wins over an aliased one.
    const Case cases[] = {
        {"/usr/bin/bash", kBash},                    // list says /bin/bash
        {"/sbin/curl-helper", kCurl},                // list says /usr/sbin/curl-helper
        {"/usr/lib64/ld-linux-x86-64.so.2", kCurl},  // list says /lib64/...
        {"/usr/bin/both", kCurl},                    // an exact match beats the alias
        {"/bin/both", kBash},
        {"/usr/bintools/x", kNone},  // not one of the merged folders
        {"/usr/share/bin/bash", kNone},
        {"/usr/local/bin/bash", kNone},
    };
    PackageIndex index(db_.Dir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectTexts(index.Lookup(c.path), c.expected);
    }
}

TEST(PackageIndexTest, DatabaseChangesAreSeenAtTheNextLookup) {
    constexpr std::string_view kToolStatus =
        "Package: tool\nStatus: install ok installed\nMaintainer: Tool Team <t@example.org>\n"
        "Description: Tool suite\n\n"
        "Package: newcomer\nStatus: install ok installed\nMaintainer: New Team <n@example.org>\n"
        "Description: arrives later\n";
    const Expected kTool{"Tool suite", "Tool Team"};
    struct Case {
        std::string name;
        bool status_at_start;
        std::string probe;
        Expected before;
        std::function<void(DpkgDatabase&)> change;
        Expected after;
    };
    // In "list added" the newcomer stanza exists from the start but has no list, so it stays
    // unknown until the list is written.
    const Case cases[] = {
        {"list rewritten", true, "/usr/bin/tool", kTool,
         [](DpkgDatabase& db) { db.WriteList("tool.list", {"/usr/bin/other"}); }, kNone},
        {"list added",
         true,
         "/usr/bin/newcomer",
         kNone,
         [](DpkgDatabase& db) { db.WriteList("newcomer.list", {"/usr/bin/newcomer"}); },
         {"arrives later", "New Team"}},
        {"description changed",
         true,
         "/usr/bin/tool",
         kTool,
         [&](DpkgDatabase& db) {
             std::string status(kToolStatus);
             // 10 is the length of "Tool suite", so only the one-line description changes.
             status.replace(status.find("Tool suite"), 10, "Tool suite, renamed");
             db.WriteStatus(status);
         },
         {"Tool suite, renamed", "Tool Team"}},
        {"package removed", true, "/usr/bin/tool", kTool,
         [&](DpkgDatabase& db) {
             std::string status(kToolStatus);
             // 20 is the length of "install ok installed", so the package stops counting as
             // installed while its stanza and list stay.
             status.replace(status.find("install ok installed"), 20, "deinstall ok config-files");
             db.WriteStatus(status);
         },
         kNone},
        {"status deleted", true, "/usr/bin/tool", kTool,
         [](DpkgDatabase& db) { fs::remove(db.StatusPath()); }, kNone},
        {"status appears", false, "/usr/bin/tool", kNone,
         [&](DpkgDatabase& db) { db.WriteStatus(kToolStatus); }, kTool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DpkgDatabase db;
        db.WriteList("tool.list", {"/usr/bin/tool"});
        // Without the status, the index starts from lists alone and must pick the file up once the
        // "status appears" change writes it.
        if (c.status_at_start) {
            db.WriteStatus(kToolStatus);
        }
        PackageIndex index(db.Dir());
        ExpectTexts(index.Lookup(c.probe), c.before);
        // The change lands between two lookups on the same index, so the second lookup must notice
        // it without a new index.
        c.change(db);
        ExpectTexts(index.Lookup(c.probe), c.after);
    }
}

// The three stat values whose sameness shows the info folder was not touched.
struct FolderStamp {
    timespec mtime;
    off_t size;
    ino_t inode;
};

FolderStamp StampOf(const fs::path& path) {
    struct stat info {};
    // A failed stat is recorded as a test failure, and the zero-initialised fields are returned.
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return {info.st_mtim, info.st_size, info.st_ino};
}

TEST(PackageIndexTest, UnchangedDatabaseIsNotReadAgain) {
    DpkgDatabase db;
    db.WriteStatus("Package: tool\nStatus: install ok installed\nDescription: Tool suite\n");
    db.WriteList("tool.list", {"/usr/bin/tool"});
    PackageIndex index(db.Dir());
    EXPECT_EQ(index.Lookup("/usr/bin/tool").description, "Tool suite");

    const FolderStamp before = StampOf(db.InfoDir());
    db.OverwriteListInPlace("tool.list", {"/usr/bin/tool", "/usr/bin/tool-two"});
    const FolderStamp after = StampOf(db.InfoDir());
    // These confirm the premise: rewriting a list in place leaves the folder's mtime, size and
    // inode exactly as they were.
    ASSERT_EQ(before.mtime.tv_sec, after.mtime.tv_sec);
    ASSERT_EQ(before.mtime.tv_nsec, after.mtime.tv_nsec);
    ASSERT_EQ(before.size, after.size);
    ASSERT_EQ(before.inode, after.inode);

    // The index still holds the old list, so the new line cannot be found yet...
    EXPECT_EQ(index.Lookup("/usr/bin/tool-two").description, "");
    // ...until the folder says something changed.
    db.WriteList("unrelated.list", {});
    // Renaming unrelated.list, an empty file, into info gave the folder new contents and a new
    // stamp; that alone makes the index read tool.list again.
    EXPECT_EQ(index.Lookup("/usr/bin/tool-two").description, "Tool suite");
}

TEST(PackageIndexTest, IndexedPathIsConfirmedAgainstTheListFile) {
    DpkgDatabase db;
    db.WriteStatus("Package: tool\nStatus: install ok installed\nDescription: Tool suite\n");
    db.WriteList("tool.list", {"/usr/bin/tool", "/usr/bin/kept"});
    PackageIndex index(db.Dir());
    EXPECT_EQ(index.Lookup("/usr/bin/kept").description, "Tool suite");

    // The index has not been rebuilt, so only reading the list back can tell the path is gone.
    db.OverwriteListInPlace("tool.list", {"/usr/bin/kept"});
    // /usr/bin/tool was indexed from the old tool.list, so an empty result means Lookup reread the
    // list and found the path gone.
    EXPECT_EQ(index.Lookup("/usr/bin/tool").description, "");
}

TEST(PackageIndexTest, ListFilesOfAnySizeAreReadLineByLine) {
    DpkgDatabase db;
    db.WriteStatus("Package: big\nStatus: install ok installed\nDescription: big package\n");
    // Lines of uneven length over a few hundred kilobytes, so read boundaries fall mid-line
    // wherever they are, plus one line far longer than any sensible read buffer.
    std::vector<std::string> paths;
    // Line i has i % 97 extra 'd' characters, so i = 100 gives 3. Lengths vary from line to line
    // and land anywhere relative to read boundaries.
    for (int i = 0; i < 4000; ++i) {
        paths.push_back("/usr/share/big/" + std::string(static_cast<size_t>(i % 97), 'd') +
                        "/file-" + std::to_string(i));
    }
    // 300,000 characters on one line, inserted at index 2000 of a file that also lacks a final
    // newline.
    const std::string very_long = "/usr/share/big/" + std::string(300'000, 'x');
    paths.insert(paths.begin() + 2000, very_long);
    db.WriteList("big.list", paths, /*final_newline=*/false);

    PackageIndex index(db.Dir());
    for (const std::string& path : paths) {
        ASSERT_EQ(index.Lookup(path).description, "big package") << path.substr(0, 80);
    }
    // Dropping the long line's last character must not match, so a line is compared whole, not as
    // a prefix read so far.
    EXPECT_EQ(index.Lookup(very_long.substr(0, very_long.size() - 1)).description, "");
}

TEST(PackageIndexTest, UnreadableDatabaseGivesEmptyTexts) {
    constexpr std::string_view kToolStatus =
        "Package: tool\nStatus: install ok installed\nDescription: Tool suite\n";
    struct Case {
        std::string name;
        std::function<void(DpkgDatabase&)> setup;
    };
    // Each setup leaves one part absent, unreadable or malformed while the rest is valid, and
    // Lookup must still return empty texts.
    const Case cases[] = {
        {"status missing", [](DpkgDatabase& db) { db.WriteList("tool.list", {"/usr/bin/tool"}); }},
        {"info folder missing",
         [&](DpkgDatabase& db) {
             db.WriteStatus(kToolStatus);
             // fs::remove deletes only an empty folder; no list is written in this case, so info
             // is empty.
             fs::remove(db.InfoDir());
         }},
        // Directories cannot be read as files, even by root, unlike chmod'ed files.
        {"status unreadable",
         [](DpkgDatabase& db) {
             fs::create_directory(db.StatusPath());
             db.WriteList("tool.list", {"/usr/bin/tool"});
         }},
        {"list unreadable",
         [&](DpkgDatabase& db) {
             db.WriteStatus(kToolStatus);
             fs::create_directory(db.InfoDir() / "tool.list");
         }},
        {"status is binary junk",
         [](DpkgDatabase& db) {
             // Passing the length 11 keeps the leading zero byte inside the string instead of
             // ending it there.
             db.WriteStatus(std::string("\0\xff\n:\n\n \x01:\x02\n", 11));
             db.WriteList("tool.list", {"/usr/bin/tool"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DpkgDatabase db;
        c.setup(db);
        PackageIndex index(db.Dir());
        ExpectTexts(index.Lookup("/usr/bin/tool"), kNone);
    }

    PackageIndex nowhere("/nonexistent/dpkg/admin");
    ExpectTexts(nowhere.Lookup("/usr/bin/tool"), kNone);
}

TEST(PackageIndexTest, DescribesTheRealBashFromTheSystemDatabase) {
    // Runs only where /var/lib/dpkg/status exists, and uses the default-constructed index.
    if (!fs::exists("/var/lib/dpkg/status")) {
        GTEST_SKIP() << "no dpkg database on this machine";
    }
    char resolved[PATH_MAX];
    // realpath resolves /usr/bin/bash through any links, so the lookup uses the real file path;
    // both texts must come back non-empty.
    ASSERT_NE(::realpath("/usr/bin/bash", resolved), nullptr);
    PackageIndex index;
    const VersionStrings texts = index.Lookup(resolved);
    EXPECT_NE(texts.description, "") << resolved;
    EXPECT_NE(texts.company, "") << resolved;
}

}  // namespace
