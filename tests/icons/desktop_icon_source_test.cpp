/*
 * Tests DesktopIconSource, which turns a program's path into a system icon index through desktop
 * entries and resolves each index to a QIcon, together with TImageListEx lists that copy those
 * icons at their own sizes. The fixture writes a private icon theme and a data folder "sys" with
 * entries a to h. Their Icon values cover an absolute image file, theme names with and without a
 * ".png" suffix, a legacy pixmap, a broken image, a missing name and a relative path. QIcon's
 * theme search paths and theme name are process-wide, so SetUp saves them and TearDown puts them
 * back.
 */
#include "desktop_icon_source.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <string>

#include "image_list_ex.h"
#include "temp_tree.h"
#include "xdg_data_dirs.h"

namespace {

std::string Entry(const std::string& exec, const std::string& icon) {
    return "[Desktop Entry]\nType=Application\nExec=" + exec + "\nIcon=" + icon + "\n";
}

// The test images are solid fills, so the centre pixel is enough to tell which image a list chose.
QColor CentreOf(const QPixmap& image) {
    return image.toImage().pixelColor(image.width() / 2, image.height() / 2);
}

// An icon theme of its own in the scratch folder, so no test depends on what the machine has.
class DesktopIconSourceTest : public testing::Test {
  protected:
    void SetUp() override {
        saved_search_paths_ = QIcon::themeSearchPaths();
        saved_theme_ = QIcon::themeName();
        // Only WithGeneric has application-x-executable. Plain, selected here, has none, so by
        // default the generic icon must be drawn.
        WriteTheme("Plain", false);
        WriteTheme("WithGeneric", true);
        QIcon::setThemeSearchPaths({QString::fromStdString(tree.Path("icons"))});
        QIcon::setThemeName("Plain");

        tree.WriteImage("images/red.png", Qt::red);
        tree.Write("images/broken.png", "not an image");
        tree.WriteImage("sys/pixmaps/legacy.png", Qt::blue);
        // The broken, missing and relative-icon entries are meant to fall back to the generic
        // icon. g.desktop names a program that does not exist.
        const std::pair<const char*, std::string> entries[] = {
            {"a.desktop", Entry("@/bin/abs", "@/images/red.png")},
            {"b.desktop", Entry("@/bin/themed %u", "theme-app")},
            {"c.desktop", Entry("themed2", "theme-app.png")},
            {"d.desktop", Entry("@/bin/legacy", "legacy")},
            {"e.desktop", Entry("@/bin/broken", "@/images/broken.png")},
            {"f.desktop", Entry("@/bin/missing", "no-such-icon")},
            {"g.desktop", Entry("@/gone/ghost", "@/images/red.png")},
            {"h.desktop", Entry("@/bin/relative-icon", "images/red.png")},
        };
        for (const auto& [name, text] : entries) {
            tree.Write(std::string("sys/applications/") + name, text);
        }
        // Only themed2 is written as a program, because c.desktop's Exec has no slash and must be
        // found in the bin folder passed as the search path.
        tree.WriteProgram("bin/themed2");
    }

    void TearDown() override {
        QIcon::setThemeSearchPaths(saved_search_paths_);
        QIcon::setThemeName(saved_theme_);
    }

    // Declares two fixed-size directories, 16 and 32, and draws theme-app in green and dark green,
    // so a list's size shows which image was taken.
    void WriteTheme(const std::string& name, bool with_generic) {
        tree.Write("icons/" + name + "/index.theme",
                   "[Icon Theme]\nName=" + name +
                       "\nDirectories=16x16/apps,32x32/apps\n\n"
                       "[16x16/apps]\nSize=16\nType=Fixed\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
        const std::string base = "icons/" + name;
        tree.WriteImage(base + "/16x16/apps/theme-app.png", Qt::green, 16);
        tree.WriteImage(base + "/32x32/apps/theme-app.png", Qt::darkGreen, 32);
        if (with_generic) {
            tree.WriteImage(base + "/16x16/apps/application-x-executable.png", Qt::yellow, 16);
            tree.WriteImage(base + "/32x32/apps/application-x-executable.png", Qt::yellow, 32);
        }
    }

    // Keeps "" as it is, so the empty-path lookup asks about the empty path rather than the
    // scratch root.
    std::string At(const std::string& relative) const {
        return relative.empty() ? relative : tree.Path(relative);
    }

    TempTree tree;
    // home is listed but never created. The source reads tree, so tree must be declared first.
    DesktopIconSource source{{tree.Path("home"), tree.Path("sys")}, tree.Path("bin")};

  private:
    QStringList saved_search_paths_;
    QString saved_theme_;
};

TEST_F(DesktopIconSourceTest, EachDistinctIconGetsTheNextSystemIndex) {
    // Indexes follow the first distinct icon: red.png gets 0, theme-app 1 and legacy 2. The shared
    // fallback, first needed by bin/broken, therefore gets 3.
    constexpr int kGeneric = 3;
    const struct {
        const char* file;  // under the scratch folder; empty for the empty path
        int expected;
    } lookups[] = {
        {"bin/abs", 0},
        {"bin/themed", 1},
        {"bin/themed2", 1},  // same theme icon, named with a file suffix
        {"bin/legacy", 2},   // from the data folder's pixmaps/
        {"bin/broken", kGeneric},
        {"bin/missing", kGeneric},
        {"bin/relative-icon", kGeneric},
        {"gone/ghost", 0},  // answered from the name: the file need not exist
        {"bin/unlisted", kGeneric},
        {"", kGeneric},
        {"bin/abs", 0},
    };
    for (const auto& lookup : lookups) {
        EXPECT_EQ(source.SystemIconIndexOfFile(At(lookup.file)), lookup.expected) << lookup.file;
    }
    // Any index outside 0 to kGeneric has no icon.
    EXPECT_TRUE(source.SystemIcon(-1).isNull());
    EXPECT_TRUE(source.SystemIcon(kGeneric + 1).isNull());
}

TEST_F(DesktopIconSourceTest, ListsCopyTheEntriesIconsAtTheirOwnSize) {
    // The two-argument list takes the default 16-pixel size.
    TImageListEx small(nullptr, &source);
    TImageListEx large(QSize(32, 32), nullptr, &source);
    const struct {
        const char* file;
        QColor small_colour;
        QColor large_colour;
    } cases[] = {
        {"bin/abs", Qt::red, Qt::red},
        {"bin/themed", Qt::green, Qt::darkGreen},
        {"bin/legacy", Qt::blue, Qt::blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QPixmap small_image = small.Pixmap(small.IconIndexOfFile(At(c.file)));
        const QPixmap large_image = large.Pixmap(large.IconIndexOfFile(At(c.file)));
        ASSERT_EQ(small_image.size(), QSize(16, 16));
        ASSERT_EQ(large_image.size(), QSize(32, 32));
        EXPECT_EQ(CentreOf(small_image), c.small_colour);
        EXPECT_EQ(CentreOf(large_image), c.large_colour);
    }
}

// The sample points differ with side: (8,10) at 16 pixels and (16,20) at 32. The drawn icon must
// leave the corner transparent and fill that point opaque.
TEST_F(DesktopIconSourceTest, GenericIconIsDrawnWhenTheThemeHasNone) {
    for (const int side : {16, 32}) {
        SCOPED_TRACE(side);
        TImageListEx list(QSize(side, side), nullptr, &source);
        const QImage image = list.Pixmap(list.IconIndexOfFile(At("bin/unlisted"))).toImage();
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(side / 2, side * 5 / 8).alpha(), 255);
    }
}

TEST_F(DesktopIconSourceTest, GenericIconComesFromTheThemeWhenItHasOne) {
    // The theme is switched after the source is built, and the generic icon is still taken from
    // it.
    QIcon::setThemeName("WithGeneric");
    TImageListEx list(nullptr, &source);
    EXPECT_EQ(CentreOf(list.Pixmap(list.IconIndexOfFile(At("bin/unlisted")))), QColor(Qt::yellow));
}

// A newer time on sys/applications makes the source see new.desktop on the next lookup.
// bin/unlisted moves to a new index 2, while 0 and the generic 1 keep their meanings for other
// files.
TEST_F(DesktopIconSourceTest, NewEntriesAreSeenAndIndexesStay) {
    ASSERT_EQ(source.SystemIconIndexOfFile(At("bin/abs")), 0);
    ASSERT_EQ(source.SystemIconIndexOfFile(At("bin/unlisted")), 1);

    tree.WriteImage("images/cyan.png", Qt::cyan);
    tree.Write("sys/applications/new.desktop", Entry("@/bin/unlisted", "@/images/cyan.png"));
    tree.SetModified("sys/applications", 5'000'000);

    EXPECT_EQ(source.SystemIconIndexOfFile(At("bin/unlisted")), 2);
    EXPECT_EQ(source.SystemIconIndexOfFile(At("bin/abs")), 0);
    EXPECT_EQ(source.SystemIconIndexOfFile(At("bin/other")), 1);
}

// After ReleaseIcons, the list asks again for the same index and must get the red image back.
TEST_F(DesktopIconSourceTest, ReleasedIconsLoadAgainUnderTheSameIndex) {
    const int index = source.SystemIconIndexOfFile(At("bin/abs"));
    source.ReleaseIcons();
    TImageListEx list(nullptr, &source);
    EXPECT_EQ(list.IndexOfSystemIcon(index), 0);
    EXPECT_EQ(CentreOf(list.Pixmap(0)), QColor(Qt::red));
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentOverride {
  public:
    // Records the old value, if any, so the destructor can either restore it or unset a variable
    // that was not there before.
    EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvironmentOverride() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Copying is deleted so the restore runs exactly once.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    // Points at the caller's string, which here is always a literal.
    const char* name_;
    std::optional<std::string> old_;
};

// XDG_DATA_DIRS lists extra before sys. bin/unlisted therefore gets extra's pixmap, bin/legacy
// still comes from sys, and the user's mine.desktop points bin/abs at the green 16-pixel theme
// image.
TEST_F(DesktopIconSourceTest, EntriesAreFoundInTheEnvironmentsDataFolders) {
    tree.Write("user/applications/mine.desktop", Entry("@/bin/abs", "theme-app"));
    tree.WriteImage("extra/pixmaps/extra.png", Qt::magenta);
    tree.Write("extra/applications/x.desktop", Entry("@/bin/unlisted", "extra"));
    const EnvironmentOverride home("XDG_DATA_HOME", tree.Path("user"));
    const EnvironmentOverride dirs("XDG_DATA_DIRS", tree.Path("extra") + ":" + tree.Path("sys"));

    DesktopIconSource from_environment(XdgDataDirsFromEnvironment(), tree.Path("bin"));
    TImageListEx list(nullptr, &from_environment);
    const struct {
        const char* file;
        QColor colour;
    } cases[] = {
        {"bin/abs", Qt::green},  // the user's entry comes before the system's
        {"bin/unlisted", Qt::magenta},
        {"bin/legacy", Qt::blue},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CentreOf(list.Pixmap(list.IconIndexOfFile(At(c.file)))), c.colour) << c.file;
    }
}

// The platform source is one shared object. Every path, including empty and nonexistent ones, must
// get a non-negative index with a non-null icon.
TEST(PlatformSystemIconSourceTest, OneSourceThatAlwaysHasAnIcon) {
    SystemIconSource& source = PlatformSystemIconSource();
    EXPECT_EQ(&source, &PlatformSystemIconSource());
    for (const char* path : {"", "/no/such/program", "/proc/self/exe"}) {
        const int index = source.SystemIconIndexOfFile(path);
        ASSERT_GE(index, 0) << path;
        EXPECT_FALSE(source.SystemIcon(index).isNull()) << path;
    }
}

}  // namespace
