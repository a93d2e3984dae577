// The Browse tab's text view through the main window with the real build
// engine on its worker: after Edit > Find shows the part of a long line that
// holds a match, the horizontal scroll bar shows that line wherever it is
// put, and again once the search goes back to the line's start; a preview
// rewritten in place as long as it was, with its modification time put
// back, is told as changed on disk rather than shown as blank lines.

#include "tests/app/AppTestSupport.h"
#include "tests/app/FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "app/StatusBarEx.h"
#include "buildengine/XmlFileSeries.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "engine/ProcessObjects.h"
#include "outputui/BrowseView.h"
#include "outputui/XmlTextView.h"
#include "support/RewriteInPlace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Named, not anonymous: the test program is built with its files in one
// unit, beside the Browse tab's other tests.
namespace browsetextview {

using Trouble = CBrowseView::Trouble;

constexpr int kWaitMs = 60000;

class FrameBrowseTextViewTest : public FrameOverExportFixture {
protected:
    void SetUp() override
    {
        FrameOverExportFixture::SetUp();
        doc->SetHooks(apptest::WindowHooks(frame, elements));
        std::filesystem::create_directories(out);
        previousFolder = GetFolderSetting(kFolderXmlExport);
        SetFolderSetting(kFolderXmlExport, out + "/");
        browse = frame->BrowseView();
        ASSERT_NE(browse, nullptr);
    }
    void TearDown() override
    {
        DestroyFindReplaceDialog();
        GetFindState().findText.clear();
        FrameOverExportFixture::TearDown();
    }
    void AfterTheWindow() override { SetFolderSetting(kFolderXmlExport, previousFolder); }

    bool Idle() const { return engine->IsIdle() && !engine->GetCurrentJob(); }
    std::string ShownFile() const { return frame->XmlFileSeries().GetCurrent() ? frame->XmlFileSeries().GetCurrent() : ""; }
    bool Run(int id)
    {
        frame->UpdateCommands();
        QAction* action = frame->Action(id);
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    // The invoice mapping's preview shown as its text in the Browse tab.
    void ShowPreview()
    {
        InvoiceReport();
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
        InvoiceElements(elements);
        frame->SwitchMode(1, 1); // showing the tab builds the preview
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                return Idle() && browse->State() == CBrowseView::kStateShowing &&
                       browse->Showing() == CBrowseView::Shows::Text && browse->TextView()->Path() == ShownFile();
            },
            kWaitMs));
    }
    // The preview's file written anew as the text given and shown from its first line.
    CXmlTextView& ShowAsPreview(const std::string& text)
    {
        const std::string file = ShownFile();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        EXPECT_TRUE(Run(cmd::kFirstXmlDocument));
        CXmlTextView& view = *browse->TextView();
        EXPECT_EQ(view.Path(), file);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.IsIndexComplete(); }, kWaitMs));
        return view;
    }

    CBrowseView* browse = nullptr;
    std::string previousFolder;
};

// The row in view of the line `number`, and whether anything is drawn in it.
std::optional<int> RowOf(CXmlTextView& text, std::uint64_t number)
{
    const std::vector<TextLine> lines = text.VisibleLines();
    for (std::size_t row = 0; row < lines.size(); ++row)
        if (lines[row].number == number)
            return static_cast<int>(row);
    return std::nullopt;
}

bool RowDrawn(CXmlTextView& text, int row)
{
    const QImage image = text.viewport()->grab().toImage();
    const QRgb base = text.viewport()->palette().color(QPalette::Base).rgb();
    const qreal scale = image.devicePixelRatio();
    const int height = text.fontMetrics().lineSpacing();
    const int bottom = std::min(image.height(), static_cast<int>((row + 1) * height * scale));
    for (int y = static_cast<int>(row * height * scale); y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != base)
                return true;
    return false;
}

// A comment longer than the part of a line the view draws, with the word
// sought at its start and at its end. Edit > Find finds the first, F3 the
// last, beyond the part first drawn: the line is shown from 1 KB before it.
// The horizontal bar, put anywhere along its range, shows that part of the
// line, not a blank view; so it does once the search goes up to the first
// again and the line is shown from its start.
TEST_F(FrameBrowseTextViewTest, AfterAFindInALongLineTheHorizontalBarShowsTheLineWhereverItIsPut)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const std::string head = "<!-- a lantern at the start ";
    const std::string tail = " and a lantern at the end -->";
    const std::string comment = head + std::string(18024 - head.size() - tail.size(), '.') + tail;
    ASSERT_GT(comment.size(), CXmlTextView::kShownLineBytes);
    const std::string before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Invoices>\r\n  ";
    CXmlTextView& text =
        ShowAsPreview(before + comment + "\r\n  <Item qty=\"1\">last item</Item>\r\n</Invoices>\r\n");
    const std::uint64_t first = before.size() + head.find("lantern");
    const std::uint64_t last = before.size() + comment.size() - tail.size() + tail.find("lantern");

    GetFindState().matchCase = false;
    GetFindState().searchDown = true;
    ASSERT_TRUE(Run(cmd::kFind));
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    dialog->Combo()->lineEdit()->setText(QStringLiteral("lantern"));
    QPushButton* findNext = dialog->findChild<QPushButton*>(ControlName(findid::kFindNext));
    ASSERT_NE(findNext, nullptr);
    QScrollBar* across = text.horizontalScrollBar();

    struct Step {
        const char* what;
        bool inTheDialog; // else F3
        bool down;
        std::uint64_t found;
        bool fromItsStart; // the line shown from its first byte
    };
    const Step steps[] = {{"Find Next in the dialog: the first, at the line's start", true, true, first, true},
                          {"F3: the last, beyond the part first drawn", false, true, last, false},
                          {"F3 upward: the first again", false, false, first, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.inTheDialog) {
            QTest::mouseClick(findNext, Qt::LeftButton);
        } else {
            GetFindState().searchDown = step.down;
            ASSERT_TRUE(Run(cmd::kFindNext));
        }
        QApplication::processEvents();
        ASSERT_TRUE(text.Selection().has_value());
        ASSERT_EQ(text.Selection()->first, step.found);
        (void)text.viewport()->grab(); // drawn, as the user sees it
        const std::optional<int> row = RowOf(text, 2);
        ASSERT_TRUE(row.has_value()) << "the comment's line is not in view";
        EXPECT_EQ(text.VisibleLines()[static_cast<std::size_t>(*row)].offset == before.size() - 2,
                  step.fromItsStart);
        const int max = across->maximum();
        constexpr int kPlaces = 24;
        for (int i = 0; i <= kPlaces; ++i) {
            across->setSliderPosition(static_cast<int>(static_cast<long long>(max) * i / kPlaces));
            QApplication::processEvents();
            EXPECT_TRUE(RowDrawn(text, *row)) << "no line drawn with the bar at " << across->value() << " of " << max;
        }
        across->setSliderPosition(0);
    }
}

// A preview rewritten in place as long as it was (the same file, its
// modification time put back), with its line ends moved or with other
// letters: at Ctrl+End the tab says that the file changed on disk, rather
// than showing blank lines where the index counted its 1,000.
TEST_F(FrameBrowseTextViewTest, APreviewRewrittenInPlaceWithItsTimePutBackIsToldAsChanged)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    std::string lines = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Invoices>\r\n";
    for (int i = 0; i < 997; ++i)
        lines += "  <Item qty=\"" + std::to_string(i % 9 + 1) + "\">Bolt " + std::to_string(100000 + i) + "</Item>\r\n";
    lines += "</Invoices>\r\n";
    std::string linesMoved = lines;
    bool odd = false;
    for (char& c : linesMoved)
        if (c == '\n' && (odd = !odd))
            c = ' ';
    std::string otherLetters = lines;
    std::replace(otherLetters.begin(), otherLetters.end(), 'B', 'N');
    struct Case {
        const char* what;
        const std::string& now;
    };
    const Case cases[] = {{"its line ends moved", linesMoved}, {"other letters, its line ends where they were", otherLetters}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlTextView& text = ShowAsPreview(lines);
        ASSERT_EQ(text.LineCount(), 1000u);
        ASSERT_TRUE(testsupport::RewriteInPlace(ShownFile(), c.now));
        QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return browse->PageTrouble() == Trouble::FileChanged; }, kWaitMs))
            << "lines shown: " << text.VisibleLines().size();
        EXPECT_TRUE(browse->TroubleMessage()->isVisible());
        EXPECT_FALSE(text.isVisible()) << "no blank screens of the file that was";
        const QString message = browse->TroubleMessage()->text();
        EXPECT_TRUE(message.contains(QStringLiteral("changed on disk"))) << message.toStdString();
        EXPECT_TRUE(message.contains(PathToQString(ShownFile()))) << message.toStdString();
    }
}

} // namespace browsetextview
