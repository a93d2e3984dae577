// The trap bar driven with real key and mouse events: typing the trap over
// its sample columns, dragging fields on the sample lines, the live template
// slot while editing, and OK and Cancel through the bar's buttons.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapBarHost.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

class TrapBarWidgetTest : public testing::Test {
protected:
    void SetUp() override
    {
        previous = SetMessageService(messages);
        report[1] = {"INVOICE 4711", "  TOTAL   12.50", "footer"};
        bar = std::make_unique<CTrapBar>(levels, app, &host);
        bar->resize(900, 300);
        bar->show();
        PBox box;
        box.startPage = box.endPage = 1;
        box.startLine = 1;
        box.endLine = 2;
        box.empty = false;
        bar->BeginEdit(1, 40, box, [this](int page, std::vector<std::string>& lines) {
            lines = report[page];
            return true;
        });
        QApplication::processEvents();
    }
    void TearDown() override
    {
        bar.reset();
        SetMessageService(previous);
    }
    QPoint Cell(int line, int column) const
    {
        return QPoint(column * bar->CharWidth(), line * bar->LineHeight() + bar->LineHeight() / 2);
    }
    void Drag(int line, int from, int to)
    {
        QTest::mousePress(bar->SampleEditor(), Qt::LeftButton, {}, Cell(line, from));
        QTest::mouseRelease(bar->SampleEditor(), Qt::LeftButton, {}, Cell(line, to));
    }
    QPushButton* Button(const char* id) const { return bar->findChild<QPushButton*>(id); }

    CLevelArray levels;
    CReportDB app;
    ITrapBarHost host;
    std::map<int, std::vector<std::string>> report;
    std::unique_ptr<CTrapBar> bar;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previous;
};

} // namespace

TEST_F(TrapBarWidgetTest, TypedTrapReachesTheLiveSlotAfterThePause)
{
    EXPECT_EQ(bar->Session().Working().GetNoOfLines(), 2) << "the selected lines are the samples";
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    EXPECT_EQ(bar->Session().TrapText().substr(0, 8), "INVOICE ");
    EXPECT_EQ(bar->Session().TrapText().size(), 40u);
    EXPECT_TRUE(bar->Session().IsUpdateArmed());
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(levels[1].GetMask()), QString("INVOICE"), 3000);
    EXPECT_NE(bar->Session().GetReportDB(), nullptr) << "the view shows the combined table while editing";

    QTest::keyClick(bar->TrapEditor(), Qt::Key_Backspace);
    EXPECT_EQ(bar->Session().TrapText().substr(0, 8), "INVOIC  ");
    QTest::keyClick(bar->TrapEditor(), Qt::Key_End); // the last but one position
    QTest::keyClicks(bar->TrapEditor(), "XY");
    EXPECT_EQ(bar->Session().TrapText().substr(38), "X ") << "the last position is never typed into";
    QTest::keyClick(bar->TrapEditor(), Qt::Key_Right);
    QTest::keyClicks(bar->TrapEditor(), "Z");
    EXPECT_EQ(bar->Session().TrapText().size(), 40u);
    EXPECT_EQ(bar->Session().TrapText().substr(38), "X ");
}

TEST_F(TrapBarWidgetTest, PasteTakesTheFirstLineAndKeepsTheLength)
{
    QApplication::clipboard()->setText("ORDER\nSECOND LINE");
    bar->TrapEditor()->setFocus();
    QTest::keyClick(bar->TrapEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bar->Session().TrapText().substr(0, 6), "ORDER ");
    EXPECT_EQ(bar->Session().TrapText().size(), 40u);
}

TEST_F(TrapBarWidgetTest, DraggedFieldsAndOkChangeTheFieldTable)
{
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    Drag(0, 8, 12);  // 4711
    Drag(1, 15, 10); // 12.50, dragged right to left
    ASSERT_EQ(bar->Session().WorkFields().GetFieldCount(), 2);
    const CDisplayField* total = bar->Session().WorkFields().FindDisplayField("L1R001C010");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetWidth(), 5);
    Drag(0, 8, 8); // a click without movement changes nothing
    EXPECT_EQ(bar->Session().WorkFields().GetFieldCount(), 2);

    auto* name = bar->findChild<QLineEdit*>("9638");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "Invoice");
    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    QTest::mouseClick(Button("1"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1) << (messages->boxes().empty() ? 0 : messages->boxes().back().stringId);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(levels[1].GetName(), "Invoice");
    EXPECT_EQ(levels[1].GetMask(), "INVOICE");
    EXPECT_EQ(app.GetFieldCount(), 2);
    EXPECT_NE(app.FindField("eg_4711"), nullptr);
    EXPECT_NE(app.FindField("eg_12_50"), nullptr);
}

TEST_F(TrapBarWidgetTest, CancelChangesNothing)
{
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    Drag(0, 8, 12);
    bar->Session().ApplyTrap(true);
    EXPECT_EQ(levels[1].GetMask(), "INVOICE");
    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    QTest::mouseClick(Button("2"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(levels[1].IsUsed());
    EXPECT_EQ(app.GetFieldCount(), 0);
}

TEST_F(TrapBarWidgetTest, DeleteInTheSampleEditorResetsTheFieldAtTheCaret)
{
    Drag(0, 8, 12);
    ASSERT_EQ(bar->Session().WorkFields().GetFieldCount(), 1);
    QTest::mouseClick(bar->SampleEditor(), Qt::LeftButton, {}, Cell(0, 9));
    QTest::keyClick(bar->SampleEditor(), Qt::Key_Delete);
    EXPECT_EQ(bar->Session().WorkFields().GetFieldCount(), 0);
}
