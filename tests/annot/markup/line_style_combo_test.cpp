// The border-style pictures of the line-style list.
#include "annot/markup/line_style_combo.h"

#include "../../viewer/viewer_fixture.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

// One drawn item as pixels. The count takes exact colour matches, so a pixel blended from two
// colours counts for neither; a row of -1 means the whole image.
struct Picture {
    QImage image;
    int ink(QRgb color, int row = -1) const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((row < 0 || y == row) && image.pixel(x, y) == color)
                    ++n;
        return n;
    }
};

// Calls DrawItem directly, without showing the widget. The magenta fill is none of the colours the
// tests look for, so a pixel the item leaves unpainted shows up as a missing one in the counts.
Picture draw(CPDE_MarkupAnnotComboBox& combo, int index, bool selected = false)
{
    Picture p {QImage(100, CPDE_MarkupAnnotComboBox::kItemHeight, QImage::Format_RGB32)};
    p.image.fill(Qt::magenta);
    QPainter painter(&p.image);
    combo.DrawItem(
        &painter, QRect(0, 0, 100, CPDE_MarkupAnnotComboBox::kItemHeight), index, selected);
    return p;
}

// The alpha byte must be ff: QImage::pixel returns opaque values for an RGB32 image, and the
// comparison covers all four bytes.
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kGrey = 0xffc0c0c0;
constexpr QRgb kWhite = 0xffffffff;

TEST(LineStyleCombo, PicturesByIndexAndEnabledState)
{
    qx::viewer::test::ensureApp();
    CPDE_MarkupAnnotComboBox combo;
    for (int i = 0; i < 9; ++i)
        combo.addItem(QString());
    // The solid line: one row of ink from x 5 on.
    Picture solid = draw(combo, 0);
    const int solidInk = solid.ink(kBlack, 10);
    // From x 5 to the right edge there are 95 pixels, so 86 leaves room for a margin of up to 9.
    EXPECT_GE(solidInk, 86);
    EXPECT_EQ(solid.ink(kBlack), solidInk) << "only the line's row";
    EXPECT_EQ(solid.image.pixel(2, 10), kWhite);
    // Dashes: fewer pixels on the same row, in proportion to their pattern.
    const struct {
        int index;
        double on;
    } dashes[] = {{1, 0.5}, {2, 2.0 / 3}, {3, 0.75}, {4, 4.0 / 6}, {5, 9.0 / 13}, {6, 7.0 / 11}};
    for (const auto& d : dashes) {
        const int ink = draw(combo, d.index).ink(kBlack, 10);
        // The tolerance takes up a pattern cut off at the line's end: with 90 solid pixels, index
        // 3 expects 67.5 and accepts about 60.3 to 74.7.
        EXPECT_NEAR(double(ink) / solidInk, d.on, 0.08) << d.index;
    }
    // Clouds in light grey while enabled; the other indexes draw only the background.
    for (int index : {7, 8}) {
        Picture cloud = draw(combo, index);
        EXPECT_GT(cloud.ink(kGrey), 30) << index;
        EXPECT_EQ(cloud.ink(kBlack), 0) << index;
    }
    // Nine items were added, so index 9 has no row in the list. Expecting white on the full area
    // also proves that the magenta is painted over.
    Picture other = draw(combo, 9);
    EXPECT_EQ(other.ink(kWhite), 100 * CPDE_MarkupAnnotComboBox::kItemHeight);

    // Disabled: lines grey, clouds black, the background (240, 240, 240).
    combo.setEnabled(false);
    Picture greySolid = draw(combo, 0);
    EXPECT_EQ(greySolid.ink(kGrey, 10), solidInk);
    EXPECT_EQ(greySolid.image.pixel(2, 2), qRgb(240, 240, 240));
    EXPECT_GT(draw(combo, 3).ink(kGrey, 10), 0);
    EXPECT_GT(draw(combo, 8).ink(kBlack), 30);
    // Must come before the selected item is drawn, since a disabled list would give grey ink and
    // the black count below would fail.
    combo.setEnabled(true);

    // A selected item draws its picture over the highlight colour.
    Picture selected = draw(combo, 0, true);
    const QRgb highlight = combo.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    EXPECT_EQ(selected.image.pixel(2, 2), highlight);
    EXPECT_EQ(selected.ink(kBlack, 10), solidInk);
}

TEST(LineStyleCombo, ItemHeights)
{
    qx::viewer::test::ensureApp();
    CPDE_MarkupAnnotComboBox combo;
    combo.resize(120, 24);
    // The list is still empty, so the size comes from the index being non-negative: the hint of 50
    // by 13 gives way to the contents width and a height of 20.
    EXPECT_EQ(combo.MeasureItem(0, QSize(50, 13)).height(), 20);
    EXPECT_EQ(combo.MeasureItem(0, QSize(50, 13)).width(), combo.contentsRect().width());
    EXPECT_EQ(combo.MeasureItem(-1, QSize(50, 13)), QSize(50, 13)) << "the edit field";
    EXPECT_EQ(combo.GetGestureStatus(), 0);
    // The delegate is asked through a model index, which is valid only once the model has a row.
    combo.addItem(QString());
    QStyleOptionViewItem option;
    EXPECT_EQ(combo.itemDelegate()->sizeHint(option, combo.model()->index(0, 0)).height(), 20);
}

}  // namespace
