// The Load DTD or Schema dialog: the recent entries, the name checks on OK
// (blank, found against the DTD folder, missing) and the browse button's
// file dialog request: title, filters, starting folder and remembered filter.

#include "outputui/DTDOpenDlg.h"

#include "support/TempDir.h"

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/ShellServices.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

class DTDOpenDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetMessageService returns the service it replaces; it is kept here and put back in
        // TearDown, so the recording service only collects the boxes raised during this test.
        m_previous = SetMessageService(m_messages);
        // The DTD folder and the last filter index are shared by every dialog, so both are saved
        // here and restored in TearDown to keep other tests unaffected.
        m_savedFolder = GetFolderSetting(kFolderDtd);
        m_savedFilter = CDTDOpenDlg::GetLastFilterIndex();
        // The trailing "/" matters: when nothing is typed, browsing must hand back this exact
        // string as its starting folder.
        SetFolderSetting(kFolderDtd, m_dir.path().string() + "/");
        // One file at the top of the DTD folder and one in a subfolder, so OK can be checked on
        // both a plain name and a relative path.
        m_dir.write("orders.dtd", "<!ELEMENT orders EMPTY>");
        std::filesystem::create_directories(m_dir.file("sub"));
        m_dir.write("sub/items.xsd", "<schema/>");
    }
    void TearDown() override
    {
        SetFolderSetting(kFolderDtd, m_savedFolder);
        CDTDOpenDlg::SetLastFilterIndex(m_savedFilter);
        SetMessageService(m_previous);
    }

    // Controls are found by their numeric id used as the object name; a missing one fails the test
    // with that id.
    template <typename T>
    static T* Control(QWidget& dialog, int id)
    {
        auto* control = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static void ClickOk(QWidget& dialog) { QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton); }

    // Message string ids in the order they were raised, so a case can compare the whole sequence
    // at once.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : m_messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    testsupport::TempDir m_dir;
    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    std::string m_savedFolder;
    int m_savedFilter = 1;
};

TEST_F(DTDOpenDlgTest, OffersTheRecentSchemasAndChecksTheNameOnOk)
{
    // The empty recent entry does not appear in the combo: only the two non-empty entries are
    // listed, in the given order.
    CDTDOpenDlg dialog(nullptr, {"http://example.com/a.xsd", "", "/data/b.dtd"});
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "153");
    EXPECT_EQ(GetCurrentHelpContext(), 830u);
    auto* combo = Control<QComboBox>(dialog, 1052);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "http://example.com/a.xsd");
    EXPECT_EQ(combo->itemText(1), "/data/b.dtd");

    struct Case {
        std::string typed;
        std::vector<unsigned> messages;
        bool accepted;
        std::string name; // after OK
    };
    // Blank text and a missing file are each refused with one message; a padded name is trimmed
    // and found, a relative path resolves under the DTD folder, and an absolute path is kept as
    // typed.
    const Case cases[] = {
        {"   ", {1217}, false, ""},
        {"missing.dtd", {1202}, false, ""},
        {" orders.dtd ", {}, true, m_dir.file("orders.dtd").string()},
        {"sub/items.xsd", {}, true, m_dir.file("sub/items.xsd").string()},
        {m_dir.file("orders.dtd").string(), {}, true, m_dir.file("orders.dtd").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A fresh recorder for each case, so MessageIds holds only this case's boxes.
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        CDTDOpenDlg run(nullptr, {});
        run.show();
        Control<QComboBox>(run, 1052)->setEditText(QString::fromStdString(c.typed));
        // Focus starts on another button, so after a refusal the check below shows the dialog
        // moved the focus back to the combo.
        Control<QPushButton>(run, 2)->setFocus();
        ClickOk(run);
        EXPECT_EQ(MessageIds(), c.messages);
        // An accepted dialog closes; a refused one stays visible.
        EXPECT_EQ(run.isVisible(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(run.GetName(), c.name);
        } else {
            ASSERT_NE(run.focusWidget(), nullptr);
            EXPECT_EQ(run.focusWidget()->objectName(), "1052");
        }
    }
}

TEST_F(DTDOpenDlgTest, NameRequiredIsAStopMessage)
{
    CDTDOpenDlg dialog(nullptr, {});
    dialog.show();
    ClickOk(dialog);
    ASSERT_EQ(MessageIds(), std::vector<unsigned>{1217});
    EXPECT_EQ(m_messages->boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
}

TEST_F(DTDOpenDlgTest, BrowseOpensInTheFolderOfTheTypedNameAndRemembersTheFilter)
{
    std::vector<CSchemaFileRequest> asked;
    std::optional<std::string> answer = m_dir.file("sub/items.xsd").string();
    int endOn = 2;
    CDTDOpenServices services;
    // The fake file dialog records each request, writes endOn into filterIndex as if the user had
    // picked that filter, and returns answer as the chosen file (nullopt acts as a cancel).
    services.chooseFile = [&](QWidget*, CSchemaFileRequest& request) {
        asked.push_back(request);
        request.filterIndex = endOn;
        return answer;
    };
    CDTDOpenDlg dialog(nullptr, {}, services);
    dialog.show();
    auto* combo = Control<QComboBox>(dialog, 1052);
    auto* browse = Control<QPushButton>(dialog, 1047);

    // Nothing typed: the DTD folder.
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Select a Document Type Definition (DTD) or Schema file.");
    EXPECT_EQ(asked[0].nameFilters,
              (QStringList{"Schema Files (*.xdr *.xsd)", "DTD Files (*.dtd)", "All Files (*.*)"}));
    EXPECT_EQ(asked[0].defaultSuffix, "dtd");
    // The first request offers filter 1, and the choice of 2 made in the fake is then remembered.
    EXPECT_EQ(asked[0].filterIndex, 1);
    EXPECT_EQ(asked[0].folder.toStdString(), m_dir.path().string() + "/");
    // The chosen file replaces the combo text.
    EXPECT_EQ(combo->currentText().toStdString(), m_dir.file("sub/items.xsd").string());
    EXPECT_EQ(CDTDOpenDlg::GetLastFilterIndex(), 2);
    EXPECT_EQ(dialog.focusWidget(), combo);

    // The folder of the name typed, relative ones in the DTD folder; the filter chosen last.
    const struct {
        const char* typed;
        std::string folder;
    } cases[] = {
        {"/elsewhere/x.dtd", "/elsewhere"},
        {"sub/other.dtd", m_dir.file("sub").string()},
        {"https://example.com/s/x.xsd", m_dir.path().string() + "/"},
    };
    // From here on each browse is cancelled, and the fake sets filter 3, which must not be
    // remembered.
    answer = std::nullopt; // cancelled: the typed name stays
    endOn = 3;
    for (const auto& c : cases) {
        asked.clear();
        combo->setEditText(QString::fromUtf8(c.typed));
        QTest::mouseClick(browse, Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].folder.toStdString(), c.folder) << c.typed;
        // Each request offers the filter remembered from the first, accepted browse.
        EXPECT_EQ(asked[0].filterIndex, 2) << c.typed;
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.typed));
    }
    // A cancelled file dialog leaves the filter remembered before.
    EXPECT_EQ(CDTDOpenDlg::GetLastFilterIndex(), 2);
}

} // namespace
