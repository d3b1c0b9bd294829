/*
 * Checks XdgDataDirs, which takes the data-home, home and data-dirs values, with nullptr for
 * unset. It lists the user data folder first: the data home, or else home plus .local/share. The
 * system folders follow, defaulting to /usr/local/share and /usr/share. Empty counts as unset,
 * relative paths are dropped, trailing slashes are trimmed, and a folder already listed is not
 * listed again.
 */
#include "xdg_data_dirs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(XdgDataDirsTest, UserFolderFirstThenSystemFolders) {
    using Dirs = std::vector<std::string>;
    const Dirs defaults = {"/usr/local/share", "/usr/share"};
    const struct {
        const char* name;
        const char* data_home;
        const char* home;
        const char* data_dirs;
        Dirs expected;
    } cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, defaults},
        {"home only",
         nullptr,
         "/home/u",
         nullptr,
         {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
        {"both set", "/data", "/home/u", "/a:/b/", {"/data", "/a", "/b"}},
        {"empty counts as unset",
         "",
         "/home/u",
         "",
         {"/home/u/.local/share", "/usr/local/share", "/usr/share"}},
        {"relative data home is ignored", "data", "/home/u", "/a", {"/home/u/.local/share", "/a"}},
        {"relative, empty and repeated folders are dropped",
         nullptr,
         "",
         "/a::rel:/a/:/b",
         {"/a", "/b"}},
        {"user folder also listed as system folder", "/a", nullptr, "/a:/b", {"/a", "/b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XdgDataDirs(c.data_home, c.home, c.data_dirs), c.expected) << c.name;
    }
}

}  // namespace
