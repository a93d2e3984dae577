// The Help button of a message box: the help page is asked for while the box
// stays up (so the help window can stand above it), and the box still takes
// Enter and Escape from the keyboard afterwards and is answered.

#include "app/GuiMessageService.h"
#include "app/ShellUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The browser window as the message service reaches it: records each page
// and which modal dialog was up when it was asked for.
class RecordingHelpWindow final : public IBrowserWrapper {
public:
    struct Shown {
        std::string page;
        QWidget* modalDialog;
    };
    std::vector<Shown> shown;
    bool Show(std::string_view, std::string_view urlOrPath, bool) override
    {
        shown.push_back({std::string(urlOrPath), QApplication::activeModalWidget()});
        return true;
    }
    void Close() override {}
};

QMessageBox* VisibleBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

class MessageHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui->SetBrowser(&help);
        previous = InstallShellUi(ui);
    }
    void TearDown() override { InstallShellUi(previous); }

    RecordingHelpWindow help;
    std::shared_ptr<CShellUi> ui = std::make_shared<CShellUi>();
    std::shared_ptr<IShellUi> previous;
};

TEST_F(MessageHelpTest, AfterHelpTheBoxIsStillUpAndAnsweredFromTheKeyboard)
{
    struct Case {
        unsigned style;
        Qt::Key key;
        int answer;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONSTOP, Qt::Key_Return, IDOK},
        {MB_OK | MB_ICONEXCLAMATION, Qt::Key_Escape, IDOK},
        {MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2 | MB_ICONQUESTION, Qt::Key_Return, IDNO},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, Qt::Key_Escape, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        help.shown.clear();
        auto service = std::make_shared<CGuiMessageService>();
        const auto previousService = SetMessageService(service);
        MessageRequest request;
        request.text = "Cannot open the file.";
        request.style = c.style | MB_HELP;
        request.helpContext = 1408;
        request.stringId = 1408;

        QMessageBox* seen = nullptr;
        bool upAfterHelp = false;
        QTimer::singleShot(0, [&] {
            seen = VisibleBox();
            ASSERT_NE(seen, nullptr);
            ASSERT_NE(seen->button(QMessageBox::Help), nullptr);
            QTest::mouseClick(seen->button(QMessageBox::Help), Qt::LeftButton);
            QTest::qWait(50);
            upAfterHelp = VisibleBox() == seen;
            // The user answers through whichever window has the keyboard.
            if (QWindow* focus = QGuiApplication::focusWindow())
                QTest::keyClick(focus, c.key);
        });
        // A box that no longer hears the keyboard is answered by a click, late.
        QTimer late;
        late.setSingleShot(true);
        bool answeredLate = false;
        QObject::connect(&late, &QTimer::timeout, [&answeredLate] {
            if (QMessageBox* box = VisibleBox()) {
                answeredLate = true;
                box->defaultButton()->click();
            }
        });
        late.start(5000);
        const int answer = service->showMessageBox(request);
        SetMessageService(previousService);

        EXPECT_TRUE(upAfterHelp);
        EXPECT_FALSE(answeredLate);
        ASSERT_EQ(help.shown.size(), 1u);
        EXPECT_FALSE(help.shown[0].page.empty());
        EXPECT_EQ(help.shown[0].modalDialog, seen); // asked while the box was up: the help goes above it
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(VisibleBox(), nullptr);
    }
}

} // namespace
