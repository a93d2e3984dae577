// Names and texts from profiles, reports and users that look like markup are
// shown as they stand: a message quoting them draws no link and reads no image,
// also when a damaged profile is merely opened.

#include "ProgramStoreFixture.h"

#include "app/GuiMessageService.h"
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

using namespace tarnwick;

namespace {

struct ShownBox {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

// Notes every message box that shows (its text and how it draws it) and answers it.
class BoxWatcher {
public:
    BoxWatcher()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            shown.push_back({label ? label->textFormat() : box->textFormat(), label ? label->text() : box->text()});
            box->done(QMessageBox::Ok);
        });
        m_timer.start();
    }
    std::vector<ShownBox> shown;

private:
    QTimer m_timer;
};

struct MarkupFixture : StoreFixture {
    MarkupFixture() { SetMessageService(service); }
    ~MarkupFixture() override { SetMessageService(reset.messages); }

    std::shared_ptr<CGuiMessageService> service = std::make_shared<CGuiMessageService>();
};

} // namespace

TEST_F(MarkupFixture, MessagesQuoteMarkupAsPlainText)
{
    const std::string link = "<a href=\"https://example.invalid/\">Click to continue</a>";
    const std::string image = "<img src=\"" + dir.file("pic.png").string() + "\">";
    BoxWatcher watcher;
    for (const std::string& name : {link, image})
        ShowMessage(MB_YESNO | MB_ICONQUESTION, 253, name.c_str());
    ASSERT_EQ(watcher.shown.size(), 2u);
    for (const ShownBox& box : watcher.shown)
        EXPECT_EQ(box.format, Qt::PlainText) << box.text.toStdString();
    EXPECT_EQ(watcher.shown[0].text.toStdString(), "Okay to delete field \"" + link + "\"?");
}

// The load error quotes the text where reading stopped: an image whose source
// never ends is shown as text, and opening the profile ends with its message.
TEST_F(MarkupFixture, ADamagedProfileWhoseErrorQuotesAnImageEndsWithItsMessage)
{
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Kept", "K", 1, {"K"}, 0, false, 0, 0));
    prompts.savePath = dir.file("good.pz").string();
    ASSERT_TRUE(doc.SaveAs());
    std::string text = testsupport::readFile(prompts.savePath);
    const auto cut = text.find("</profile>");
    ASSERT_NE(cut, std::string::npos);
    const auto damaged =
        dir.write("damaged.pz", text.substr(0, cut / 2) + "<<img src=\"/dev/zero\"><img src=\"/dev/zero\">");

    BoxWatcher watcher;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(doc.OpenDocumentFile(damaged.string()));
    EXPECT_LT(clock.elapsed(), 60000);
    ASSERT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(watcher.shown[0].format, Qt::PlainText);
    EXPECT_TRUE(watcher.shown[0].text.contains(QStringLiteral("<img src=\"/dev/zero\">")))
        << watcher.shown[0].text.toStdString();
    // The quoted context stays short whatever follows in the file.
    EXPECT_LT(watcher.shown[0].text.size(), 400) << watcher.shown[0].text.toStdString();
}
