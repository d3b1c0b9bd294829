/*
 * Tests TImageListEx against FakeIconSource, whose tables map paths to system indexes and indexes
 * to two-size icons, and which counts each icon fetch. A list numbers each distinct system icon in
 * order of first request, after any images it already holds. It fetches an icon from the source
 * only while it has no copy, and tries again after a failed fetch. Each test builds its own lists
 * over the fixture's source.
 */
#include "image_list_ex.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <memory>

#include "fake_icon_source.h"

namespace {

QRgb PixelAt(const QPixmap& image, int x, int y) {
    return image.toImage().pixel(x, y);
}

class ImageListExTest : public testing::Test {
  protected:
    void SetUp() override {
        // a-link shares index 5 with a, so it must reuse a's copy instead of adding one.
        const std::pair<std::string, int> paths[] = {
            {"/usr/bin/a", 5}, {"/usr/bin/b", 2}, {"/usr/bin/c", 9}, {"/usr/bin/a-link", 5}};
        for (const auto& [path, index] : paths) {
            source.index_of_path[path] = index;
        }
        source.icons[5] = TwoSizeIcon(Qt::red, Qt::darkRed);
        source.icons[2] = TwoSizeIcon(Qt::green, Qt::darkGreen);
        source.icons[9] = TwoSizeIcon(Qt::blue, Qt::darkBlue);
    }

    FakeIconSource source;
};

// Six requests name only three distinct system indexes, 5, 2 and 9, which become 0, 1 and 2.
TEST_F(ImageListExTest, DistinctIconsAreNumberedInOrderOfFirstRequest) {
    TImageListEx list(nullptr, &source);
    const struct {
        const char* path;
        int expected;
    } requests[] = {
        {"/usr/bin/a", 0}, {"/usr/bin/b", 1},      {"/usr/bin/a", 0},
        {"/usr/bin/c", 2}, {"/usr/bin/a-link", 0}, {"/usr/bin/b", 1},
    };
    for (const auto& request : requests) {
        EXPECT_EQ(list.IconIndexOfFile(request.path), request.expected) << request.path;
    }
    EXPECT_EQ(list.Count(), 3);
    // Each distinct icon was taken from the source exactly once, however often it was asked.
    EXPECT_EQ(source.icon_requests, (std::map<int, int>{{2, 1}, {5, 1}, {9, 1}}));
    EXPECT_EQ(PixelAt(list.Pixmap(0), 8, 8), QColor(Qt::red).rgb());
    EXPECT_EQ(PixelAt(list.Pixmap(1), 8, 8), QColor(Qt::green).rgb());
    EXPECT_EQ(PixelAt(list.Pixmap(2), 8, 8), QColor(Qt::blue).rgb());
}

TEST_F(ImageListExTest, CopiesFollowTheImagesPresentWhenLoaded) {
    TImageListEx list(nullptr, &source);
    list.AddIcon(TwoSizeIcon(Qt::white, Qt::white));
    list.AddIcon(TwoSizeIcon(Qt::black, Qt::black));
    // After Loaded, the two added images count as loaded. Copied icons follow them, so b gets 2
    // and c gets 3.
    list.Loaded();

    EXPECT_EQ(list.LoadedCount(), 2);
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/b"), 2);
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/c"), 3);
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/b"), 2);
    EXPECT_EQ(PixelAt(list.Pixmap(3), 8, 8), QColor(Qt::blue).rgb());
}

// A list built in code starts at 16 by 16 with no loaded images and no system list.
TEST_F(ImageListExTest, ListMadeAtRunTimeHasNoLoadedImages) {
    const TImageListEx list(nullptr, &source);
    EXPECT_EQ(list.LoadedCount(), 0);
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    EXPECT_FALSE(list.HasSystemList());
}

// An index of -1 from the source adds nothing and never fetches an icon.
TEST_F(ImageListExTest, NoIconLeavesTheListUntouched) {
    TImageListEx list(nullptr, &source);
    EXPECT_EQ(list.IndexOfSystemIcon(-1), -1);
    EXPECT_EQ(list.IconIndexOfFile("/no/such/entry"), -1);
    EXPECT_FALSE(list.HasSystemList());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(source.icon_requests.empty());
}

// While index 5 fails, each request fetches again and returns -1, yet the list still reports a
// system list.
TEST_F(ImageListExTest, FailedCopyIsTriedAgainAtTheNextRequest) {
    TImageListEx list(nullptr, &source);
    source.failing.insert(5);
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/a"), -1);
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/a"), -1);
    EXPECT_TRUE(list.HasSystemList());
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(source.icon_requests[5], 2);

    // Other icons are unaffected by the failing one.
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/b"), 0);

    source.failing.clear();
    // Once 5 succeeds, a lands at 1 because b took 0 meanwhile. The third fetch is also the last.
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/a"), 1);
    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/a"), 1);
    EXPECT_EQ(source.icon_requests[5], 3);
    EXPECT_EQ(list.Count(), 2);
}

// The source is asked on every request, but the icon is copied only once.
TEST_F(ImageListExTest, EmptyPathIsAskedLikeAnyOther) {
    source.index_of_path[""] = 9;
    TImageListEx list(nullptr, &source);
    EXPECT_EQ(list.IconIndexOfFile(""), 0);
    EXPECT_EQ(list.IconIndexOfFile(""), 0);
    EXPECT_EQ(source.asked_paths, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(ImageListExTest, EachSizeCopiesTheSameSystemIconAtItsOwnSize) {
    TImageListEx small(nullptr, &source);
    TImageListEx large(QSize(32, 32), nullptr, &source);
    EXPECT_EQ(small.IconIndexOfFile("/usr/bin/c"), 0);
    EXPECT_EQ(large.IconIndexOfFile("/usr/bin/c"), 0);

    ASSERT_EQ(small.Pixmap(0).size(), QSize(16, 16));
    ASSERT_EQ(large.Pixmap(0).size(), QSize(32, 32));
    // The large list drew the icon's own 32 pixel image, not the small one blown up.
    EXPECT_EQ(PixelAt(small.Pixmap(0), 8, 8), QColor(Qt::blue).rgb());
    // The large list is sampled at its centre, (16,16), where the 32-pixel image is dark blue.
    EXPECT_EQ(PixelAt(large.Pixmap(0), 16, 16), QColor(Qt::darkBlue).rgb());
}

// The second list still finds a's icon and gets index 0 and red, after the first list is gone.
TEST_F(ImageListExTest, DestroyingOneListLeavesTheSharedIconsToOthers) {
    {
        TImageListEx first(nullptr, &source);
        ASSERT_EQ(first.IconIndexOfFile("/usr/bin/a"), 0);
    }
    TImageListEx second(nullptr, &source);
    EXPECT_EQ(second.IconIndexOfFile("/usr/bin/a"), 0);
    EXPECT_EQ(PixelAt(second.Pixmap(0), 8, 8), QColor(Qt::red).rgb());
}

// The white image added between takes index 1, so b lands at 2 and keeps it on later requests.
TEST_F(ImageListExTest, ImagesAddedByOthersDoNotShiftCopiedIcons) {
    TImageListEx list(nullptr, &source);
    ASSERT_EQ(list.IconIndexOfFile("/usr/bin/a"), 0);
    ASSERT_EQ(list.AddIcon(TwoSizeIcon(Qt::white, Qt::white)), 1);
    ASSERT_EQ(list.IconIndexOfFile("/usr/bin/b"), 2);

    EXPECT_EQ(list.IconIndexOfFile("/usr/bin/b"), 2);
    EXPECT_EQ(PixelAt(list.Pixmap(list.IconIndexOfFile("/usr/bin/b")), 8, 8),
              QColor(Qt::green).rgb());
}

// Unlike IconIndexOfFile, repeats append new copies. Index 3 has no icon in the table, and -1 is
// no icon, so both return -1 and add nothing.
TEST_F(ImageListExTest, AddSystemIconAlwaysAppends) {
    TImageListEx list(nullptr, &source);
    EXPECT_EQ(list.AddSystemIcon(2), 0);
    EXPECT_EQ(list.AddSystemIcon(2), 1);
    EXPECT_EQ(list.AddSystemIcon(3), -1);
    EXPECT_EQ(list.AddSystemIcon(-1), -1);
    EXPECT_EQ(list.Count(), 2);
}

// Deleting the parent QObject deletes the list too, which the QPointer shows by turning null.
TEST_F(ImageListExTest, ListGoesWithItsParent) {
    auto owner = std::make_unique<QObject>();
    QPointer<TImageListEx> list = new TImageListEx(QSize(32, 32), owner.get(), &source);
    ASSERT_EQ(list->IconIndexOfFile("/usr/bin/a"), 0);
    owner.reset();
    EXPECT_TRUE(list.isNull());
}

}  // namespace
