// The save question that Close All asks of a changed profile shows the
// profile's whole name and the question mark, however long the name: a name
// holds no blank for the box to wrap at, so the question comes in lines that
// fit.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/DialogPrompts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

namespace {

using namespace tarnwick;

struct AskedQuestion {
    QString text;
    int labelSpace = 0; // what the label has for its text
    int widestLine = 0;
};

class SaveQuestionTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetActiveDocument(&doc);
        CMainFrame::Services services;
        services.doc = &doc;
        services.prompts = &dialogPrompts;
        frame = std::make_unique<CMainFrame>(services);
        dialogPrompts.SetParent(frame.get());
        frame->resize(900, 700);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        SetActiveDocument(nullptr);
    }

    // Close All of the changed profile of that name; the question is looked
    // at and answered Cancel.
    AskedQuestion CloseAllOfAChangedProfile(const std::string& name)
    {
        const std::string path = dir.write(name, "profile\n").string();
        doc.SetModifiedFlag(false); // the profile before goes without a question
        EXPECT_TRUE(doc.OpenDocumentFile(path));
        doc.SetModifiedFlag(true);
        AskedQuestion asked;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QStringLiteral("SaveChanges") || !box->isVisible())
                return;
            poll.stop();
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label) {
                asked.text = label->text();
                asked.labelSpace = label->contentsRect().width();
                for (const QString& line : label->text().split(QLatin1Char('\n')))
                    asked.widestLine = std::max(asked.widestLine, label->fontMetrics().horizontalAdvance(line));
            }
            box->button(QMessageBox::Cancel)->click();
        });
        poll.start();
        frame->UpdateCommands();
        frame->Action(cmd::kCloseAll)->trigger();
        return asked;
    }

    testsupport::TempDir dir;
    apptest::TextProfileStore store;
    CDialogPrompts dialogPrompts;
    CKestraDoc doc{store, dialogPrompts};
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(SaveQuestionTest, TheWholeNameAndTheQuestionMarkShowHoweverLongTheName)
{
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"a short name", "orders.pz"},
        {"a long name without blanks", std::string(180, 'W') + ".pz"},
        {"a long name of accented letters", [] {
             std::string name;
             for (int i = 0; i < 70; ++i)
                 name += "e\xCC\x81"; // e and a combining acute accent
             return name + ".pz";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AskedQuestion asked = CloseAllOfAChangedProfile(c.name);
        ASSERT_FALSE(asked.text.isEmpty()) << "no question was asked";
        QString whole = asked.text;
        whole.remove(QLatin1Char('\n'));
        EXPECT_EQ(whole, QStringLiteral("Save changes to %1?").arg(QString::fromStdString(c.name)));
        EXPECT_LE(asked.widestLine, asked.labelSpace);
        // A letter and its accent stay on one line.
        EXPECT_FALSE(asked.text.contains(QStringLiteral("\n\u0301")));
        EXPECT_TRUE(doc.IsModified()) << "Cancel keeps the profile";
    }
}

} // namespace
