/*
 * Checks that TImageList scales every added icon into its fixed image size, fitting the longer
 * side and centring the rest on a transparent background, refuses an empty icon with index -1, and
 * gives null pixmaps and icons for any index outside the list.
 */
#include "image_list.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

QIcon SolidIcon(QSize size, QColor colour) {
    QPixmap image(size);
    image.fill(colour);
    return QIcon(image);
}

TEST(ImageListTest, IconsOfAnyShapeAreFittedIntoTheImageSize) {
    // Example: a 48x24 icon in a 16x16 image becomes 16x8 on rows 4 to 11, so (8,8) is red and
    // (8,0) transparent; an 8x32 icon becomes 4x16 on columns 6 to 9, so (0,8) stays empty.
    const struct {
        const char* name;
        QSize list_size;
        QSize icon_size;
        QPoint filled;
        QPoint empty;  // (-1, -1): the icon covers the whole image
    } cases[] = {
        {"same size", {16, 16}, {16, 16}, {0, 0}, {-1, -1}},
        {"larger shrinks", {16, 16}, {64, 64}, {15, 15}, {-1, -1}},
        {"smaller grows", {32, 32}, {8, 8}, {0, 0}, {-1, -1}},
        {"wide is centred vertically", {16, 16}, {48, 24}, {8, 8}, {8, 0}},
        {"tall is centred horizontally", {16, 16}, {8, 32}, {8, 8}, {0, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImageList list(c.list_size);
        ASSERT_EQ(list.AddIcon(SolidIcon(c.icon_size, Qt::red)), 0);
        const QImage image = list.Pixmap(0).toImage();
        ASSERT_EQ(image.size(), c.list_size);
        EXPECT_EQ(image.pixelColor(c.filled), QColor(Qt::red));
        if (c.empty.x() >= 0) {
            EXPECT_EQ(image.pixelColor(c.empty).alpha(), 0);
        }
    }
}

TEST(ImageListTest, NothingToDrawIsNotAdded) {
    TImageList list;
    // -1 means nothing was stored, so Count stays 0.
    EXPECT_EQ(list.AddIcon(QIcon()), -1);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageListTest, IndexOutsideTheListGivesNullImages) {
    TImageList list;
    ASSERT_EQ(list.AddIcon(SolidIcon({16, 16}, Qt::red)), 0);
    for (const int index : {-1, 1, 100}) {
        EXPECT_TRUE(list.Pixmap(index).isNull()) << index;
        EXPECT_TRUE(list.GetIcon(index).isNull()) << index;
    }
    EXPECT_FALSE(list.GetIcon(0).isNull());
}

}  // namespace
