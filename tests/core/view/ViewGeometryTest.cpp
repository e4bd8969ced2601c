/*
 * Checks the integer helpers that convert twips to pixels and back for the view: rounding, the
 * underline gap derived from digit height, the last column and row a paint reaches, and which cell
 * lies under a point. Positions are in twips, 15 to a pixel, so surface pixel (30, 150) is (450,
 * 2250).
 */
#include <gtest/gtest.h>

#include "view/ViewGeometry.h"

namespace lumora {
namespace {

// Halves go to the even neighbour in both directions, as 2.5 to 2 and -1.5 to -2; other values
// round to the nearest integer.
TEST(ViewGeometryTest, RoundPixelTakesHalvesToEven) {
    struct Case {
        double value;
        int rounded;
    };
    for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                          Case{2.4, 2}, Case{2.6, 3}, Case{82.5, 82}}) {
        EXPECT_EQ(roundPixel(c.value), c.rounded) << c.value;
    }
}

TEST(ViewGeometryTest, UnderlineGapFromDigitHeight) {
    struct Case {
        int digitHeight;
        int gap;
    };
    // 390: h = 58.5 rounds to 58, and 58.5 - 13 = 45.5 rounds to 46.
    for (const Case& c :
         {Case{360, 45}, Case{390, 46}, Case{300, 45}, Case{330, 44}, Case{420, 60}}) {
        EXPECT_EQ(UnderlineGap(c.digitHeight), c.gap) << c.digitHeight;
    }
}

TEST(ViewGeometryTest, PaintReachesOneColumnAndUpToOneRowPastTheRoom) {
    // The result is the whole columns in the room plus one: 12000 / 180 gives 66, so 67. Rows get
    // no extra, and 9000 / 1050 gives 8.
    EXPECT_EQ(LastViewColumn(12000, 180), 67);
    EXPECT_EQ(LastViewColumn(179, 180), 1);
    EXPECT_EQ(LastViewColumn(180, 180), 2);
    EXPECT_EQ(LastViewColumn(12000, 195), 62);
    EXPECT_EQ(LastViewRow(9000, 1050), 8);
    EXPECT_EQ(LastViewRow(1049, 1050), 0);
    EXPECT_EQ(LastViewRow(1050, 1050), 1);
}

TEST(ViewGeometryTest, PointMapsToWholeColumnsAndRows) {
    const ViewLayout layout;
    // Surface pixel (30, 150).
    EXPECT_EQ(viewCellAt(450, 2250, layout), (ViewCell{2, 2}));
    EXPECT_EQ(viewCellAt(179, 1049, layout), (ViewCell{0, 0}));
    EXPECT_EQ(viewCellAt(180, 1050, layout), (ViewCell{1, 1}));
    // A measured 195-twip column moves the column boundaries, while the default line height is
    // kept: 390 / 195 is exactly 2.
    const ViewLayout measured{.ColumnWidth = 195, .DigitHeight = 390};
    EXPECT_EQ(viewCellAt(450, 2250, measured), (ViewCell{2, 2}));
    EXPECT_EQ(viewCellAt(390, 0, measured), (ViewCell{2, 0}));
}

}  // namespace
}  // namespace lumora
