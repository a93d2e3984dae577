// A double click in the report view edits the template of the line under it,
// and nothing below the end-of-report rule.

#include "ViewFixture.h"

#include "engine/ReportDB.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"

#include <QPushButton>
#include <QTest>

namespace {

class EditingFrame final : public IReportViewFrame {
public:
    void BeginTemplateEditing() override {}
    void EndTemplateEditing(bool, int, int) override {}
    bool LoadAccelTable(const char*) override { return true; }
    int SelectedTemplate() const override { return -1; }
    bool IsEngineBusy() const override { return false; }
    CReportDB& ApplicationFields() override { return app; }
    void SetProfileModified() override {}
    void RenumberTemplateInElementTree(int, int) override {}
    void MarkXmlPreviewOutOfDate() override {}
    CReportDB app;
};

class ReportViewDoubleClickTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        frame.app.SetMainTable(true);
        view->SetFrame(&frame);
        Open(dir.write("short.txt", "INVOICE 4711\r\nother\r\nfooter line\r\n").string());
        CountAll();
        // Defines the template that a double click on a report line is expected to open; the test
        // later checks that the trap bar's session starts at index 1.
        ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Footer", "footer", 1, {std::string(20, ' ')}, 0, false, 0, 0));
        GetLevelArray()[1].SetVisible(true);
        // The templates are refreshed and the image rendered so that the end-of-report rule is
        // drawn before the test asserts it.
        view->RefreshTemplates();
        view->RenderImage();
    }
    void TearDown() override
    {
        // The view is left holding no pointer to this fixture's frame while the fixture tears the
        // view down.
        view->SetFrame(nullptr);
        ViewFixture::TearDown();
    }
    void DoubleClickAt(int y)
    {
        // Ten pixels past the left margin, so the click lands on report text rather than in the
        // margin.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(view->LeftMargin() + 10, y));
        QApplication::processEvents();
    }
    void CancelBar()
    {
        // Button "2" cancels the trap bar; with no bar open nothing is clicked, so this can follow
        // every probe.
        if (CTrapBar* bar = view->GetTrapBar())
            QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        QApplication::processEvents();
    }

    EditingFrame frame;
};

} // namespace

TEST_F(ReportViewDoubleClickTest, BelowTheEndOfTheReportNothingIsEdited)
{
    ASSERT_TRUE(view->IsEndOfReportDrawn());
    const int lastRow = view->CalcNewYPosition(1, 3);
    ASSERT_EQ(lastRow, 2);
    // The rule lies under the last row: row 2 with a 16-pixel line height puts it at y 48.
    const int ruleY = (lastRow + 1) * view->LineHeight();
    for (int y : {ruleY + 1, ruleY + 3 * view->LineHeight(), view->viewport()->height() - 2}) {
        DoubleClickAt(y);
        EXPECT_EQ(view->GetTrapBar(), nullptr) << "y " << y;
        // Closes any bar a probe opened, so it cannot carry into the next probe.
        CancelBar();
    }
    // The last line itself still opens its template.
    DoubleClickAt(lastRow * view->LineHeight() + view->LineHeight() / 2);
    ASSERT_NE(view->GetTrapBar(), nullptr);
    EXPECT_EQ(view->GetTrapBar()->Session().StartIndex(), 1);
    CancelBar();
}
