// What the report view paints, checked at pixels whose colours are fixed:
// green-bar bands and gap rows, a field segment past the line's end, the
// selection inverted, a bookmarked line's margin cell. Each at two font sizes:
// what is checked must not depend on how many rows of the machine's font fit.

#include "ViewFixture.h"

#include "core/SettingsKeys.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"

#include <QImage>

namespace {

class ReportViewPaintTest : public ViewFixture, public testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        view->ApplyFont(QString::fromStdString(view->Doc().GetFontFace()), GetParam());
        SizeInRows(24); // the bands test reads 20 rows
        settings::writeInt(keys::kInputView, keys::kUseGreenBar, 1);
        view->Doc().LoadViewSettings();
        Open(MakeReport(3, 60));
        CountAll();
    }
    // The colour in the middle of a cell of the given row, right of every text.
    QColor At(const QImage& image, int row, int column) const
    {
        const int x = view->LeftMargin() + column * view->CharWidth() + view->CharWidth() / 2;
        const int y = row * view->LineHeight() + view->LineHeight() / 2;
        EXPECT_TRUE(image.rect().contains(x, y)) << "row " << row << ", column " << column << " is not on screen";
        return image.pixelColor(x, y);
    }
    const QColor green{144, 255, 200};
    const QColor white{Qt::white};
};

TEST_P(ReportViewPaintTest, BandsRunOnThroughTheGap)
{
    // Top at line 50 of page 1: rows 0.. are lines 50..60, then the gap 61..68.
    view->ShowPosition(1, 50, 0, 0, false, 0);
    ASSERT_EQ(view->TopLine(), 50);
    const QImage image = view->RenderImage();
    const int column = 30; // right of "P1 L50"
    auto rowOf = [&](int line) { return line - 50; };
    // Lines 7-9, 13-15, ... 55-57 are band lines with WhiteLines 6.
    EXPECT_EQ(At(image, rowOf(55), column), green);
    EXPECT_EQ(At(image, rowOf(57), column), green);
    EXPECT_EQ(At(image, rowOf(58), column), white);
    EXPECT_EQ(At(image, rowOf(60), column), white);
    // Gap: phases 1-3 green, 4-6 white, the perforation row, a blank row.
    EXPECT_EQ(At(image, rowOf(61), column), green);
    EXPECT_EQ(At(image, rowOf(63), column), green);
    EXPECT_EQ(At(image, rowOf(64), column), white);
    EXPECT_EQ(At(image, rowOf(66), column), white);
    EXPECT_EQ(At(image, rowOf(68), column), white);
    // Then page 2 starts with its white top rows.
    EXPECT_EQ(At(image, rowOf(69), column), white);
}

TEST_P(ReportViewPaintTest, SegmentPastTheTextIsHighlightedToItsWidth)
{
    view->viewport()->repaint();
    PlPage* page = view->Doc().GetPages().GetCache().GetPage(1);
    ASSERT_NE(page, nullptr);
    page->GetLine(2)->AddSegment(20, 5, nullptr);
    const QImage image = view->RenderImage();
    EXPECT_EQ(At(image, 1, 20), QColor(192, 192, 192));
    EXPECT_EQ(At(image, 1, 24), QColor(192, 192, 192));
    EXPECT_EQ(At(image, 1, 25), white);
    EXPECT_EQ(At(image, 1, 19), white);
}

TEST_P(ReportViewPaintTest, SelectionIsInvertedAndBookmarksMarkTheMargin)
{
    view->SetSelection(1, 1, 2, 3, 30, 33);
    view->OnToggleBookmark(); // at the selection's cursor: page 1, line 3
    const QImage image = view->RenderImage();
    const QColor text = view->palette().color(QPalette::Text);
    EXPECT_EQ(At(image, 1, 30), text);
    EXPECT_EQ(At(image, 2, 33), text);
    EXPECT_EQ(At(image, 2, 34), white);
    EXPECT_EQ(At(image, 3, 31), white);
    const int marginX = 2, y3 = 2 * view->LineHeight() + view->LineHeight() / 2;
    EXPECT_EQ(image.pixelColor(marginX, y3), QColor(0, 255, 255));
    EXPECT_NE(image.pixelColor(marginX, y3 + view->LineHeight()), QColor(0, 255, 255));
    view->OnRemoveBookmarks();
    EXPECT_NE(view->RenderImage().pixelColor(marginX, y3), QColor(0, 255, 255));
}

TEST_P(ReportViewPaintTest, GreenbarCommandTogglesTheBands)
{
    view->OnGreenbar();
    view->ShowPosition(1, 50, 0, 0, false, 0);
    EXPECT_EQ(At(view->RenderImage(), 5, 30), white); // line 55
    view->OnGreenbar();
    EXPECT_EQ(At(view->RenderImage(), 5, 30), green);
}

INSTANTIATE_TEST_SUITE_P(FontPoints, ReportViewPaintTest, testing::Values(12, 18),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

} // namespace
