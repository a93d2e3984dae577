// File > Save Profile As with the program's own dialog and the program's
// own profile writer: a name whose folder is missing, or is a file, is
// refused while the dialog stays open; a write that fails all the same is
// told with the file and the reason, and loses nothing (the title keeps its
// mark, the old file and the recent list stay). Save of a profile whose
// folder went away is told the same way.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/DialogPrompts.h"
#include "app/ProgramStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;
namespace fs = std::filesystem;

class SaveProfileAsTest : public testing::Test {
protected:
    void SetUp() override
    {
        previousFolder = GetFolderSetting(kFolderProfile);
        doc.SetRecentProfiles(&recentProfiles);
        SetActiveDocument(&doc);
        CMainFrame::Services services;
        services.doc = &doc;
        services.prompts = &dialogPrompts;
        services.recentProfiles = &recentProfiles;
        frame = std::make_unique<CMainFrame>(services);
        dialogPrompts.SetParent(frame.get());
        frame->resize(900, 700);
        frame->show();

        // A profile on the disk, opened and then changed.
        elements.InsertElement(CElementNode("orders"), nullptr);
        ASSERT_TRUE(doc.DoSave(profile.string()));
        original = testsupport::readFile(profile);
        ASSERT_FALSE(original.empty());
        elements.InsertElement(CElementNode("order"), elements.GetRootItem());
        SetProfileModified(true);
        QApplication::processEvents();
        ASSERT_TRUE(frame->isWindowModified());
    }
    void TearDown() override
    {
        frame.reset();
        SetActiveDocument(nullptr);
        SetFolderSetting(kFolderProfile, previousFolder);
    }

    // Runs the command; the dialog, once it shows, gets each name typed and
    // Enter pressed, as the user does; afterEnter(i) runs at once after the
    // i-th Enter (before the command goes on). Notes whether the dialog is
    // still open after each; Cancel ends it when the names run out. A box of
    // the dialog's own is noted in strayBoxes and closed.
    std::vector<bool> runTyping(int command, const std::vector<std::string>& names,
                                const std::function<void(std::size_t)>& afterEnter = {})
    {
        std::vector<bool> openAfter;
        bool typing = false;
        int ticks = 0;
        QTimer typist;
        typist.setInterval(5);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                strayBoxes.push_back(box->text().toStdString());
                box->reject();
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (typing || !dialog || dialog->objectName() != QStringLiteral("SaveProfileDialog") ||
                !dialog->isVisible())
                return;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit || openAfter.size() == names.size() || ++ticks > 2000) {
                dialog->reject(); // never hangs the test
                return;
            }
            // The user types into the name's field of the active dialog: a
            // field without the focus takes the name of the file the list
            // selects (the proposed one) in place of the name typed.
            if (!dialog->isActiveWindow())
                return;
            if (!edit->hasFocus()) {
                edit->setFocus();
                return;
            }
            // Typed from a call of its own, so that a box the dialog opens
            // meanwhile is met by this timer.
            typing = true;
            QTimer::singleShot(0, dialog, [&, dialog, edit] {
                edit->setText(QString::fromStdString(names[openAfter.size()]));
                QTest::keyClick(edit, Qt::Key_Return);
                openAfter.push_back(dialog->isVisible());
                if (afterEnter)
                    afterEnter(openAfter.size() - 1);
                typing = false;
            });
        });
        typist.start();
        frame->UpdateCommands();
        frame->Action(command)->trigger();
        QApplication::processEvents();
        typist.stop();
        return openAfter;
    }

    // What is lost by none of the failures: the profile is the one opened,
    // changed, its title marked, its file and the recent list as they were.
    void expectNothingLost()
    {
        EXPECT_EQ(doc.PathName(), profile.string());
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(frame->isWindowModified());
        EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("orders.pz[*]"))) << frame->windowTitle().toStdString();
        EXPECT_EQ(testsupport::readFile(profile), original);
        EXPECT_EQ(recentProfiles.Entries(), std::vector<std::string>{profile.string()});
        ASSERT_NE(elements.GetRootItem(), nullptr);
        EXPECT_EQ(elements.GetRootItem()->GetChildCount(), 1);
    }

    std::vector<MessageRequest> boxesSince(std::size_t before) const
    {
        const auto all = reset.messages->boxes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
    }

    apptest::MappingReset reset;
    testsupport::TempDir dir;
    CReportDB fields;
    CElementTree elements;
    std::unique_ptr<IProfileStore> store = MakeProgramProfileStore(fields, elements);
    CDialogPrompts dialogPrompts;
    CKestraDoc doc{*store, dialogPrompts};
    COvRecentFileList recentProfiles{32821, "Recent Profile List", "File%d", 8, 30};
    std::unique_ptr<CMainFrame> frame;
    fs::path profile = dir.file("orders.pz");
    std::string original;
    std::string previousFolder;
    std::vector<std::string> strayBoxes; // the file dialog's own boxes
};

// The dialog takes no name whose folder is not there: a missing folder is
// told as missing, a file where a folder of the name should be as not being
// a folder; the dialog stays open each time and then saves under a name in
// a folder that exists.
TEST_F(SaveProfileAsTest, TheDialogRefusesANameWhoseFolderIsMissingOrIsAFile)
{
    std::ofstream(dir.file("plain").string()) << "a file, not a folder";
    struct Case {
        const char* what;
        std::string name;
        unsigned message;
        std::string shown;
    };
    const Case cases[] = {
        {"a missing folder", dir.file("no-such-dir/copy.pz").string(), 1295u,
         "Directory " + dir.file("no-such-dir").string() + " does not exist."},
        {"a file as the folder", dir.file("plain/copy.pz").string(), 1296u,
         dir.file("plain").string() + " is not a folder."},
        {"a file as a folder above", dir.file("plain/sub/copy.pz").string(), 1296u,
         dir.file("plain").string() + " is not a folder."},
    };
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string good = dir.file("copy" + std::to_string(++saved) + ".pz").string();
        const std::size_t before = reset.messages->boxes().size();
        const std::vector<bool> openAfter = runTyping(cmd::kSaveProfileAs, {c.name, good});
        ASSERT_FALSE(openAfter.empty()) << "the dialog never showed";
        EXPECT_TRUE(openAfter.front()) << "the dialog closed on " << c.name;
        const std::vector<MessageRequest> boxes = boxesSince(before);
        ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "no message" : boxes.back().text);
        EXPECT_EQ(boxes.front().stringId, c.message);
        EXPECT_EQ(ShownText(boxes.front()).toStdString(), c.shown);
        EXPECT_EQ(openAfter, (std::vector<bool>{true, false}));
        EXPECT_TRUE(strayBoxes.empty()) << strayBoxes.front();
        strayBoxes.clear();
        // The name that follows in the same dialog is saved.
        EXPECT_EQ(doc.PathName(), good);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_FALSE(testsupport::readFile(good).empty());
        SetProfileModified(true);
    }
    EXPECT_FALSE(fs::exists(dir.file("no-such-dir")));
    EXPECT_TRUE(fs::is_regular_file(dir.file("plain")));
}

// A name the dialog took that cannot be written all the same (the folder
// went away meanwhile, a file or a folder took the place): one stop box
// with the file and the reason, and nothing lost or left behind.
TEST_F(SaveProfileAsTest, AWriteThatFailsIsToldWithTheFileAndItsReasonAndLosesNothing)
{
    fs::create_directories(dir.file("gone"));
    fs::create_directories(dir.file("filed"));
    struct Case {
        const char* what;
        std::string name;
        std::function<void()> meanwhile; // after the dialog took the name
        std::string reason;              // empty: any reason
    };
    const Case cases[] = {
        {"the folder removed", dir.file("gone/copy.pz").string(), [&] { fs::remove_all(dir.file("gone")); },
         std::strerror(ENOENT)},
        {"a file in the folder's place", dir.file("filed/copy.pz").string(),
         [&] {
             fs::remove_all(dir.file("filed"));
             std::ofstream(dir.file("filed").string()) << "a file";
         },
         std::strerror(ENOTDIR)},
        {"a folder under the file's name", dir.file("copy.pz").string(),
         [&] { fs::create_directories(dir.file("copy.pz")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = reset.messages->boxes().size();
        const std::vector<bool> openAfter = runTyping(cmd::kSaveProfileAs, {c.name}, [&](std::size_t) { c.meanwhile(); });
        ASSERT_EQ(openAfter, std::vector<bool>{false}) << "the dialog did not take the name";
        const std::vector<MessageRequest> boxes = boxesSince(before);
        ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "no message" : boxes.back().text);
        const MessageRequest& box = boxes.front();
        EXPECT_EQ(box.stringId, 1405u);
        EXPECT_NE(box.style & MB_ICONSTOP, 0u);
        const std::string shown = ShownText(box).toStdString();
        const std::string head = "Cannot write the profile \"" + c.name + "\".\n\n";
        ASSERT_EQ(shown.substr(0, head.size()), head) << shown;
        const std::string reason = shown.substr(head.size());
        EXPECT_FALSE(reason.empty()) << shown;
        if (!c.reason.empty()) {
            EXPECT_EQ(reason, c.reason);
        }
        expectNothingLost();
    }
    EXPECT_TRUE(fs::is_empty(dir.file("copy.pz")));
    // Nothing of the attempts stays beside the files that are there.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"copy.pz", "filed", "orders.pz"}));
}

// Save of a profile whose folder went away since it was opened tells the
// file and the reason as Save As does, and keeps the profile as it is.
TEST_F(SaveProfileAsTest, SaveIntoAFolderThatWentAwayIsToldWithTheReason)
{
    fs::create_directories(dir.file("sub"));
    const fs::path inner = dir.file("sub/inner.pz");
    ASSERT_TRUE(doc.DoSave(inner.string()));
    SetProfileModified(true);
    fs::remove_all(dir.file("sub"));
    const std::size_t before = reset.messages->boxes().size();
    frame->UpdateCommands();
    frame->Action(cmd::kSaveProfile)->trigger();
    QApplication::processEvents();
    const std::vector<MessageRequest> boxes = boxesSince(before);
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "no message" : boxes.back().text);
    EXPECT_EQ(boxes.front().stringId, 1405u);
    EXPECT_EQ(ShownText(boxes.front()).toStdString(),
              "Cannot write the profile \"" + inner.string() + "\".\n\n" + std::strerror(ENOENT));
    EXPECT_EQ(doc.PathName(), inner.string());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_FALSE(fs::exists(dir.file("sub")));
}

} // namespace
