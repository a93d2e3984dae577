// Report text stands in its columns: with a font whose true advance is a
// fraction short of the view's whole-pixel column, every character is still
// painted in its own column cell (after a field box and a selection too), and
// a drag over the painted word selects exactly that word.

#include "ColumnInk.h"
#include "ViewFixture.h"

#include "engine/PlLine.h"
#include "engine/PlPage.h"

#include <QTest>

#include <string>

namespace {

constexpr int kMarkColumn = 45;  // where '#' stands on lines 1 to 3
constexpr int kWordColumn = 40;  // where "TOTAL" starts on line 4

std::string Line(std::string head, int column, const std::string& tail)
{
    head.resize(static_cast<size_t>(column), ' ');
    return head + tail + "\r\n";
}

class ReportColumnsTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        const QString face = columnink::FixedFace();
        const int points = columnink::FractionalPoints(face);
        if (points == 0)
            GTEST_SKIP() << "the fixed font \"" << face.toStdString()
                         << "\" has no size whose advance is a fraction of a pixel";
        view->ApplyFont(face, points);
        view->resize(QSize(view->LeftMargin() + 70 * view->CharWidth() + 40, 12 * view->LineHeight() + 40));
        QApplication::processEvents();
        const std::string text = Line("A", kMarkColumn, "#") + Line("AAAAAAAAAA", kMarkColumn, "#") +
                                 Line("AAAAAAAAAA", kMarkColumn, "#") + Line("X", kWordColumn, "TOTAL");
        Open(dir.write("columns.txt", text).string());
        CountAll();
        view->viewport()->repaint();
    }
    int Column(int x) const { return (x - view->LeftMargin()) / view->CharWidth(); }
    // The ink between two columns of a row, against the row's colour far right.
    columnink::Ink InkOf(const QImage& image, int row, int fromColumn, int toColumn) const
    {
        const int cw = view->CharWidth(), lh = view->LineHeight();
        const QColor background = image.pixelColor(view->LeftMargin() + 65 * cw + cw / 2, row * lh + lh / 2);
        return columnink::InkIn(
            image, QRect(view->LeftMargin() + fromColumn * cw, row * lh, (toColumn - fromColumn) * cw, lh), background);
    }
};

TEST_F(ReportColumnsTest, ACharacterIsPaintedInItsOwnColumn)
{
    PlPage* page = view->Doc().GetPages().GetCache().GetPage(1);
    ASSERT_NE(page, nullptr);
    page->GetLine(2)->AddSegment(2, 6, nullptr);
    view->SetSelection(1, 1, 3, 3, 2, 7);
    const QImage image = view->RenderImage();
    const struct {
        int row;
        const char* what;
    } cases[] = {{0, "a plain line"}, {1, "after a field box"}, {2, "after the selection"}};
    for (const auto& c : cases) {
        const columnink::Ink ink = InkOf(image, c.row, kMarkColumn - 12, kMarkColumn + 12);
        ASSERT_TRUE(ink.Found()) << c.what;
        EXPECT_EQ(Column(ink.left), kMarkColumn) << c.what;
        EXPECT_EQ(Column(ink.right), kMarkColumn) << c.what;
    }
}

TEST_F(ReportColumnsTest, ADragOverAPaintedWordSelectsThatWord)
{
    const QImage image = view->RenderImage();
    const columnink::Ink word = InkOf(image, 3, kWordColumn - 10, kWordColumn + 5 + 10);
    ASSERT_TRUE(word.Found());
    const int y = 3 * view->LineHeight() + view->LineHeight() / 2;
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(word.left, y));
    QTest::mouseMove(view->viewport(), QPoint((word.left + word.right) / 2, y));
    QTest::mouseMove(view->viewport(), QPoint(word.right, y));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(word.right, y));
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_EQ(startLine, 4);
    EXPECT_EQ(endLine, 4);
    EXPECT_EQ(left, kWordColumn) << "no blank before the word";
    EXPECT_EQ(right, kWordColumn + 4) << "the whole word and nothing after it";
}

} // namespace
