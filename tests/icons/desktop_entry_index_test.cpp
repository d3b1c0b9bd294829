/*
 * Checks that DesktopEntryIndex maps a program's file path to the Icon value of the desktop entry
 * whose Exec names that program, and that Refresh rescans only when a watched folder's
 * modification time moves. Each lookup case builds a fresh Fixture scratch tree, writes its entry
 * files, builds an index over three data folders and a search path, calls Refresh, then compares
 * IconOf with the expected icon, with "@" in query and expectation expanded to the tree's root.
 * The refresh tests share one index built in SetUp and set folder times by hand with SetModified.
 * Within each of those tests, the order of writes, time stamps and Refresh calls is what the
 * assertions depend on.
 */
#include "desktop_entry_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "temp_tree.h"

namespace {

using namespace std::string_literals;

// Appends extra after the Icon line, still inside the [Desktop Entry] group, so a case can add
// keys such as Hidden=true or NoDisplay=true.
std::string Entry(const std::string& exec, const std::string& icon, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec + "\nIcon=" + icon + "\n" +
           extra;
}

// Each search resumes just past the root it inserted, so an "@" inside the root itself is never
// replaced again. For example, with root "/tmp/t", "@/bin/tool" becomes "/tmp/t/bin/tool" and the
// next search starts at index 6.
std::string Expand(const TempTree& tree, std::string text) {
    for (std::size_t at = text.find('@'); at != std::string::npos;
         at = text.find('@', at + tree.root().size())) {
        text.replace(at, 1, tree.root());
    }
    return text;
}

// Data folders home, sys1 and sys2 in that order of precedence, and PATH @/bin then @/bin2.
class Fixture {
  public:
    // bin/tool and bin2/tool both exist so the PATH cases can tell which folder wins. bin/plain is
    // written with Write rather than WriteProgram, which the "may not be run" case relies on. The
    // two links cover an absolute target and a relative one ("../real/second").
    Fixture() {
        tree.WriteProgram("bin/tool");
        tree.WriteProgram("bin2/tool");
        tree.WriteProgram("bin2/other");
        tree.Write("bin/plain", "data");
        tree.WriteProgram("real/target");
        tree.Link("bin/link", tree.Path("real/target"));
        tree.WriteProgram("real/second");
        tree.Link("bin/second-link", "../real/second");
    }

    // The search path also holds a relative entry and an empty one between the two colons. The
    // PATH cases expect "tool" to resolve to @/bin/tool, so neither of those entries may yield a
    // match ahead of bin. Data folders are only created when a case writes into them.
    DesktopEntryIndex MakeIndex() const {
        return DesktopEntryIndex({tree.Path("home"), tree.Path("sys1"), tree.Path("sys2")},
                                 "relative:" + tree.Path("bin") + "::" + tree.Path("bin2"));
    }

    TempTree tree;
};

// files pairs a path under the scratch root with that file's text. query is the program path asked
// about, and expected is the icon, or nullopt for no match; query and expected may contain "@".
struct LookupCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string query;
    std::optional<std::string> expected;
};

TEST(DesktopEntryIndexTest, FindsTheEntryWhoseProgramIsTheFile) {
    // Notable expectations: Exec "tool" resolves to @/bin/tool first, so asking for @/bin2/tool
    // finds nothing. sys1/applications/vendor/a.desktop takes the ID vendor-a.desktop, which the
    // hidden home entry of that name then deletes. The broken-file text uses the s suffix so its
    // leading NUL byte stays in the string.
    const LookupCase cases[] = {
        {"absolute program",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool %U", "tool")}},
         "@/bin/tool",
         "tool"},
        {"absolute icon path",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool", "@/icons/tool.png")}},
         "@/bin/tool",
         "@/icons/tool.png"},
        {"program found through PATH, first folder first",
         {{"sys1/applications/a.desktop", Entry("tool", "tool")}},
         "@/bin/tool",
         "tool"},
        {"a later PATH folder is not reached when an earlier one has it",
         {{"sys1/applications/a.desktop", Entry("tool", "tool")}},
         "@/bin2/tool",
         std::nullopt},
        {"program only in a later PATH folder",
         {{"sys1/applications/a.desktop", Entry("other", "other")}},
         "@/bin2/other",
         "other"},
        {"a file that may not be run is no program",
         {{"sys1/applications/a.desktop", Entry("plain", "plain")}},
         "@/bin/plain",
         std::nullopt},
        {"a relative program with a slash is not guessed",
         {{"sys1/applications/a.desktop", Entry("bin/tool", "tool")}},
         "@/bin/tool",
         std::nullopt},
        {"quoted program with a space",
         {{"sys1/applications/a.desktop", Entry(R"("@/my apps/run" --go)", "run")}},
         "@/my apps/run",
         "run"},
        {"program that does not exist still names its file",
         {{"sys1/applications/a.desktop", Entry("@/gone/ghost", "ghost")}},
         "@/gone/ghost",
         "ghost"},
        {"program given through a link, file asked by its real path",
         {{"sys1/applications/a.desktop", Entry("@/bin/link", "linked")}},
         "@/real/target",
         "linked"},
        {"program given by its real path, file asked through a link",
         {{"sys1/applications/a.desktop", Entry("@/real/second", "second")}},
         "@/bin/second-link",
         "second"},
        {"program through PATH and a relative link",
         {{"sys1/applications/a.desktop", Entry("second-link", "second")}},
         "@/real/second",
         "second"},
        {"an entry naming the path itself beats one that reaches it through a link",
         {{"sys1/applications/a.desktop", Entry("@/bin/link", "through-link")},
          {"sys1/applications/b.desktop", Entry("@/real/target", "direct")}},
         "@/real/target",
         "direct"},
        {"the user's folder comes first",
         {{"home/applications/mine.desktop", Entry("@/bin/tool", "mine")},
          {"sys1/applications/a.desktop", Entry("@/bin/tool", "system")}},
         "@/bin/tool",
         "mine"},
        {"data folders in their order",
         {{"sys2/applications/a.desktop", Entry("@/bin/tool", "second")},
          {"sys1/applications/b.desktop", Entry("@/bin/tool", "first")}},
         "@/bin/tool",
         "first"},
        {"file names in order within a folder",
         {{"sys1/applications/b.desktop", Entry("@/bin/tool", "b")},
          {"sys1/applications/a.desktop", Entry("@/bin/tool", "a")}},
         "@/bin/tool",
         "a"},
        {"the user's copy of an entry replaces the system's",
         {{"home/applications/a.desktop", Entry("@/bin/tool", "edited")},
          {"sys1/applications/a.desktop", Entry("@/bin/tool", "original")}},
         "@/bin/tool",
         "edited"},
        {"a hidden entry counts as deleted, the system's copy with it",
         {{"home/applications/a.desktop", Entry("@/bin/tool", "mine", "Hidden=true\n")},
          {"sys1/applications/a.desktop", Entry("@/bin/tool", "system")}},
         "@/bin/tool",
         std::nullopt},
        {"a hidden entry leaves other entries of the program",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool", "gone", "Hidden=true\n")},
          {"sys1/applications/b.desktop", Entry("@/bin/tool", "kept")}},
         "@/bin/tool",
         "kept"},
        {"an entry kept out of menus still names its program",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool", "helper", "NoDisplay=true\n")}},
         "@/bin/tool",
         "helper"},
        {"an entry shown in menus beats one kept out of them",
         {{"home/applications/a.desktop", Entry("@/bin/tool", "helper", "NoDisplay=true\n")},
          {"sys2/applications/b.desktop", Entry("@/bin/tool", "app")}},
         "@/bin/tool",
         "app"},
        {"entries in subfolders",
         {{"sys1/applications/vendor/deep/a.desktop", Entry("@/bin/tool", "deep")}},
         "@/bin/tool",
         "deep"},
        {"a subfolder entry's ID is overridden by the flat name",
         {{"home/applications/vendor-a.desktop", Entry("@/bin/tool", "x", "Hidden=true\n")},
          {"sys1/applications/vendor/a.desktop", Entry("@/bin/tool", "vendor")}},
         "@/bin/tool",
         std::nullopt},
        {"only .desktop files count",
         {{"sys1/applications/a.desktop.bak", Entry("@/bin/tool", "backup")},
          {"sys1/applications/a.directory", Entry("@/bin/tool", "dir")}},
         "@/bin/tool",
         std::nullopt},
        {"only applications count",
         {{"sys1/applications/a.desktop",
           "[Desktop Entry]\nType=Link\nExec=@/bin/tool\nIcon=link\n"}},
         "@/bin/tool",
         std::nullopt},
        {"an entry without an icon gives way",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool", "")},
          {"sys1/applications/b.desktop", Entry("@/bin/tool", "b")}},
         "@/bin/tool",
         "b"},
        {"broken files do not stop the scan",
         {{"sys1/applications/a.desktop", "\0\xff[Desktop\n==\n\x01"s},
          {"sys1/applications/b.desktop",
           "[Desktop Entry]\nType=Application\nExec=\"@/bin/tool\nIcon=q\n"},
          {"sys1/applications/c.desktop", Entry("@/bin/tool", "c")}},
         "@/bin/tool",
         "c"},
        {"no entry for the file",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool", "t")}},
         "@/bin/other",
         std::nullopt},
        {"empty path",
         {{"sys1/applications/a.desktop", Entry("@/bin/tool", "t")}},
         "",
         std::nullopt},
        {"no folders at all", {}, "@/bin/tool", std::nullopt},
    };
    // A new Fixture per case keeps the files of one case out of every other.
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        for (const auto& [file, text] : c.files) {
            fixture.tree.Write(file, text);
        }
        DesktopEntryIndex index = fixture.MakeIndex();
        // Even with no folders at all, the first Refresh of a new index is expected to report a
        // change.
        EXPECT_TRUE(index.Refresh());
        // Only a present expectation is expanded; nullopt is compared as it is.
        const std::optional<std::string> expected =
            c.expected ? std::optional(Expand(fixture.tree, *c.expected)) : std::nullopt;
        EXPECT_EQ(index.IconOf(Expand(fixture.tree, c.query)), expected);
    }
}

// SetUp writes one entry for bin/tool, pins the folder's time and confirms that the first Refresh
// read it, so each test starts from a known scanned state.
class DesktopEntryIndexRefreshTest : public testing::Test {
  protected:
    void SetUp() override {
        fixture.tree.Write("sys1/applications/a.desktop", Entry("@/bin/tool", "tool"));
        // A fixed time lets a test put the same value back later and show whether the folder was
        // read again.
        fixture.tree.SetModified("sys1/applications", 1'000'000);
        ASSERT_TRUE(index.Refresh());
        ASSERT_EQ(index.IconOf(tool), "tool");
    }

    Fixture fixture;
    // Members initialise in declaration order, so fixture must come before index, tool and other,
    // which all read from its tree.
    DesktopEntryIndex index = fixture.MakeIndex();
    const std::string tool = fixture.tree.Path("bin/tool");
    const std::string other = fixture.tree.Path("bin2/other");
};

TEST_F(DesktopEntryIndexRefreshTest, UnchangedFoldersAreNotScannedAgain) {
    // Nothing has changed since SetUp, so no rescan is reported.
    EXPECT_FALSE(index.Refresh());
    // A file slipped in with the folder's time put back: the index cannot know, which shows
    // that it did not read the folder again.
    fixture.tree.Write("sys1/applications/b.desktop", Entry("@/bin2/other", "other"));
    fixture.tree.SetModified("sys1/applications", 1'000'000);
    EXPECT_FALSE(index.Refresh());
    EXPECT_EQ(index.IconOf(other), std::nullopt);
}

TEST_F(DesktopEntryIndexRefreshTest, ChangedFolderIsScannedAgain) {
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"entry added", "sys1/applications/b.desktop"},
        {"entry in a new folder of the user", "home/applications/b.desktop"},
        {"entry in a new subfolder", "sys1/applications/sub/b.desktop"},
    };
    // Starts above SetUp's 1'000'000. Each ++when gives a strictly newer time, so every step
    // counts as a change.
    time_t when = 2'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The time is set on the file's own parent folder, e.g. "sys1/applications/sub" for the
        // third case. For the home case, that folder did not exist before the write.
        const std::string folder = std::filesystem::path(c.file).parent_path();
        fixture.tree.Write(c.file, Entry("@/bin2/other", c.name));
        fixture.tree.SetModified(folder, ++when);
        EXPECT_TRUE(index.Refresh());
        EXPECT_EQ(index.IconOf(other), c.name);
        // A second Refresh with nothing new returns false, which shows the new time was recorded.
        EXPECT_FALSE(index.Refresh());

        // Removing the entry and moving the time again returns the index to its SetUp state before
        // the next case begins.
        std::filesystem::remove(fixture.tree.Path(c.file));
        fixture.tree.SetModified(folder, ++when);
        EXPECT_TRUE(index.Refresh());
        EXPECT_EQ(index.IconOf(other), std::nullopt);
    }
    // The SetUp entry survives every rescan made above.
    EXPECT_EQ(index.IconOf(tool), "tool");
}

// Only the subfolder's time moves; its parent stays at 3'000'000. The index must therefore watch
// subfolder times, not only the top folder's.
TEST_F(DesktopEntryIndexRefreshTest, ChangeInsideAnExistingSubfolderIsSeen) {
    fixture.tree.Write("sys1/applications/sub/b.desktop", Entry("@/bin2/other", "first"));
    fixture.tree.SetModified("sys1/applications/sub", 3'000'000);
    fixture.tree.SetModified("sys1/applications", 3'000'000);
    ASSERT_TRUE(index.Refresh());

    fixture.tree.Write("sys1/applications/sub/a.desktop", Entry("@/bin2/other", "second"));
    fixture.tree.SetModified("sys1/applications/sub", 3'000'001);
    EXPECT_TRUE(index.Refresh());
    EXPECT_EQ(index.IconOf(other), "second");
}

// A folder that vanishes counts as a change, and its entries leave the index with it.
TEST_F(DesktopEntryIndexRefreshTest, RemovedFolderIsSeen) {
    std::filesystem::remove_all(fixture.tree.Path("sys1/applications"));
    EXPECT_TRUE(index.Refresh());
    EXPECT_EQ(index.IconOf(tool), std::nullopt);
}

}  // namespace
