// The Export XML dialog and the overwrite question: the subfolder and prefix
// checks as a table (message, focus, dialog open), the output folder it
// gives, the two buttons that open the other dialogs, the four answers of
// the overwrite question, and the texts and help pages these dialogs use.

#include "AppTestSupport.h"

#include "app/ConfirmOverwriteDlg.h"
#include "app/ExportXmlDlg.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"
#include "resources/HelpMap.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Fixture for the Export XML dialog. Each test starts with "/data/out/" as the export folder, its
// own document active and the profile flag cleared, and TearDown puts the folder setting back
// afterwards.
class ExportXmlDlgTest : public testing::Test {
protected:
    // Runs before each test. The folder is saved first, so the value restored later is the one
    // from before this fixture touched it.
    void SetUp() override
    {
        // Several tests overwrite this setting, including the loop in the missing-base-folder
        // test, so the earlier value is kept here for TearDown.
        m_savedFolder = GetFolderSetting(kFolderXmlExport);
        // This is the base folder that the name table expects. For example, subfolder "  2026 "
        // gives "/data/out/2026/".
        SetFolderSetting(kFolderXmlExport, "/data/out/");
        // Makes this fixture's doc the active document, which is what the dialog reads and
        // changes.
        SetActiveDocument(&doc);
        // Clears the flag so IsProfileChanged starts false, which the options test checks before
        // anything is accepted.
        SetProfileModified(false);
    }
    // Undoes what SetUp and the tests changed, so the next test sees the earlier folder and no
    // profile change.
    void TearDown() override
    {
        // The options test leaves the profile marked as changed; this clears it.
        SetProfileModified(false);
        SetFolderSetting(kFolderXmlExport, m_savedFolder);
    }

    // Builds a dialog on doc with the given services, which are empty by default. Tests that set
    // runOutputFolders or runOutputOptions control what the Folder... and Change buttons do.
    std::unique_ptr<CExportXmlDlg> Open(CExportXmlServices services = {})
    {
        auto dialog = std::make_unique<CExportXmlDlg>(nullptr, doc, nullptr, nullptr, std::move(services));
        // The dialog is shown so that visibility, focus and label widths can be checked.
        dialog->show();
        // Handles the events posted by show() before the test reads texts, focus or sizes.
        QApplication::processEvents();
        return dialog;
    }
    // Finds a child control by the name ControlName gives its id, as a QLineEdit unless another
    // type is named.
    template <typename Widget = QLineEdit>
    static Widget* Control(QWidget& dialog, int id)
    {
        auto* widget = dialog.findChild<Widget*>(ControlName(id));
        // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value. Streaming the id makes a failure name the missing control.
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Presses a button by id. click() emits clicked at once, so the dialog's reaction has finished
    // when Click returns.
    static void Click(QWidget& dialog, int id) { Control<QPushButton>(dialog, id)->click(); }
    // Returns the string ids of the message boxes recorded so far, in order. They accumulate over
    // a test, so callers compare against a count taken earlier or against the whole list.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const MessageRequest& box : reset.messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    // Its messages member records every message box the dialog raises.
    apptest::MappingReset reset;
    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    // Built from store and prompts, so those two members must stay declared before it to be
    // constructed first.
    CKestraDoc doc{store, prompts};

private:
    std::string m_savedFolder;
};

// ---- Subfolder and prefix ---------------------------------------------------------------

struct NameCase {
    // Used both as the suffix of the generated test name and by PrintTo. It must be unique and
    // usable as an identifier.
    const char* name;
    const char* subfolder;
    const char* prefix;
    unsigned message;   // 0: accepted
    int focus;          // the edit at fault
    // Empty for refused cases, because it is only compared when the dialog accepts.
    const char* folder; // GetOutputFolder when accepted
};
// Lets googletest print a case as its name instead of dumping the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ExportXmlDlgNames : public ExportXmlDlgTest, public testing::WithParamInterface<NameCase> {};

// Fills both edits from the case and presses OK. An accepted case must raise no box, and its
// output folder and trimmed prefix must match. A refused case must raise exactly one box, stay
// open and put focus on the edit the case names.
TEST_P(ExportXmlDlgNames, OkChecksTheSubfolderThenThePrefix)
{
    const NameCase& c = GetParam();
    auto dialog = Open();
    Control(*dialog, CExportXmlDlg::kIdSubfolder)->setText(QString::fromUtf8(c.subfolder));
    Control(*dialog, CExportXmlDlg::kIdPrefix)->setText(QString::fromUtf8(c.prefix));
    Click(*dialog, kIdOk);
    if (c.message == 0) {
        EXPECT_TRUE(MessageIds().empty());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->GetOutputFolder(), c.folder);
        // The prefix is compared after trimming, so " orders " must come back as "orders".
        EXPECT_EQ(dialog->GetPrefix(), std::string(QString::fromUtf8(c.prefix).trimmed().toStdString()));
    } else {
        // Exactly one message is expected even when both edits are bad. In
        // "SubfolderBeforePrefix", "a|b" with an empty prefix gives 1415 on the subfolder and no
        // 1414, so the subfolder is checked first.
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{c.message});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // The edit the case names must hold focus, so the user lands on the text to correct.
        EXPECT_EQ(dialog->focusWidget(), Control(*dialog, c.focus));
    }
}

// Short names that keep the table rows readable.
constexpr int kSub = CExportXmlDlg::kIdSubfolder;
constexpr int kPre = CExportXmlDlg::kIdPrefix;

// In the table, a subfolder of ".", "..", or " .. " after trimming is refused with 1415. "..old"
// is accepted, and a prefix of "." or ".." is accepted, so the dot-only rule applies to the
// subfolder alone. A blank subfolder gives the base folder unchanged, and a control character or
// an inner tab counts as an illegal character.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportXmlDlgNames,
    testing::Values(NameCase{"EmptySubfolder", "", "orders", 0, 0, "/data/out/"},
                    NameCase{"BlankSubfolder", "   ", "orders", 0, 0, "/data/out/"},
                    NameCase{"SubfolderTrimmed", "  2026 ", " orders ", 0, 0, "/data/out/2026/"},
                    NameCase{"SubfolderWithSlash", "a/b", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderWithBackslash", "a\\b", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderWithColon", "c:", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderWithQuestionMark", "what?", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderDotDot", "..", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderDotDotBlanks", " .. ", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderDot", ".", "orders", 1415, kSub, ""},
                    NameCase{"SubfolderDotsInName", "..old", "orders", 0, 0, "/data/out/..old/"},
                    NameCase{"SubfolderBeforePrefix", "a|b", "", 1415, kSub, ""},
                    NameCase{"EmptyPrefix", "", "", 1414, kPre, ""},
                    NameCase{"BlankPrefix", "sub", "   ", 1414, kPre, ""},
                    NameCase{"PrefixWithSlash", "", "a/b", 1415, kPre, ""},
                    NameCase{"PrefixWithStar", "", "a*", 1415, kPre, ""},
                    NameCase{"PrefixWithControlCharacter", "", "a\x01b", 1415, kPre, ""},
                    NameCase{"SubfolderWithInnerTab", "a\tb", "orders", 1415, kSub, ""},
                    NameCase{"PrefixDotDot", "", "..", 0, 0, "/data/out/"},
                    NameCase{"PrefixDot", "", ".", 0, 0, "/data/out/"}),
    [](const auto& info) { return std::string(info.param.name); });

// A base export folder, the subfolder typed, and the output folder expected after OK.
struct FolderCase {
    const char* exportFolder;
    const char* subfolder;
    const char* expected;
};
// Prints both inputs because these cases have no name field.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.exportFolder << " + " << c.subfolder; }

class ExportXmlDlgFolders : public ExportXmlDlgTest, public testing::WithParamInterface<FolderCase> {};

// The base folder gets one trailing slash whether or not it had one, and a non-empty subfolder is
// added with its own slash. For example, "/out" and "x" give "/out/x/".
TEST_P(ExportXmlDlgFolders, TheOutputFolderIsTheExportFolderAndTheSubfolderEachWithASlash)
{
    const FolderCase& c = GetParam();
    SetFolderSetting(kFolderXmlExport, c.exportFolder);
    auto dialog = Open();
    Control(*dialog, CExportXmlDlg::kIdSubfolder)->setText(QString::fromUtf8(c.subfolder));
    Control(*dialog, CExportXmlDlg::kIdPrefix)->setText(QStringLiteral("p"));
    Click(*dialog, kIdOk);
    // ASSERT stops the test here, so the folder is never compared on a dialog that refused OK.
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetOutputFolder(), c.expected);
}

// Covers a base folder without a slash, one with a slash and no subfolder, and one without a slash
// and no subfolder.
INSTANTIATE_TEST_SUITE_P(Cases, ExportXmlDlgFolders,
                         testing::Values(FolderCase{"/out", "x", "/out/x/"}, FolderCase{"/out/", "", "/out/"},
                                         FolderCase{"/out", "", "/out/"}));

// Runs twice, with an empty subfolder and with "x", because the missing base folder must be
// reported in both cases.
TEST_F(ExportXmlDlgTest, WithoutABaseFolderOkSaysWhatIsMissingAndTheDialogStays)
{
    for (const char* subfolder : {"", "x"}) {
        SCOPED_TRACE(subfolder);
        // The previous pass's Folder... click set "/chosen/", so the setting is emptied again at
        // the start of each pass.
        SetFolderSetting(kFolderXmlExport, "");
        // Boxes from the previous pass are still recorded, so only the growth from this count is
        // checked.
        const std::size_t before = MessageIds().size();
        // The Folder... button sets one; until then OK is refused.
        CExportXmlServices services;
        // What the Folder... button calls: it sets the export folder and reports success.
        services.runOutputFolders = [](QWidget*) {
            SetFolderSetting(kFolderXmlExport, "/chosen/");
            return true;
        };
        auto dialog = Open(services);
        // With no base folder, the output folder is empty even before OK is pressed.
        EXPECT_EQ(dialog->GetOutputFolder(), "");
        Control(*dialog, CExportXmlDlg::kIdSubfolder)->setText(QString::fromUtf8(subfolder));
        Control(*dialog, CExportXmlDlg::kIdPrefix)->setText(QStringLiteral("orders"));
        Click(*dialog, kIdOk);
        ASSERT_EQ(MessageIds().size(), before + 1);
        EXPECT_EQ(MessageIds().back(), 1416u);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // Focus moves to the Folder... button, not to an edit, because choosing a folder is the
        // only way to continue.
        EXPECT_EQ(dialog->focusWidget(), Control<QPushButton>(*dialog, CExportXmlDlg::kIdFolder));

        Click(*dialog, CExportXmlDlg::kIdFolder);
        Click(*dialog, kIdOk);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        // Gives "/chosen/" for the empty pass and "/chosen/x/" for the "x" pass.
        EXPECT_EQ(dialog->GetOutputFolder(), std::string("/chosen/") + (*subfolder ? "x/" : ""));
    }
}

// ---- Descriptions and the two buttons -----------------------------------------------------

TEST_F(ExportXmlDlgTest, TheDescriptionsTellTheDocumentsOptionsAndTheBaseFolder)
{
    // Validation turned on with a schema path fills the validation label. The stylesheet option is
    // left off, which gives the "Not including" text.
    doc.Output().validate = true;
    doc.SetSchemaPath("/schemas/Orders.xsd");
    auto dialog = Open();
    EXPECT_EQ(Control<QLabel>(*dialog, CExportXmlDlg::kIdValidationText)->text(),
              QStringLiteral("Validating with \"/schemas/Orders.xsd\"."));
    EXPECT_EQ(Control<QLabel>(*dialog, CExportXmlDlg::kIdStylesheetText)->text(),
              QStringLiteral("Not including a stylesheet."));
    EXPECT_EQ(Control(*dialog, CExportXmlDlg::kIdBaseFolder)->text(), QStringLiteral("/data/out/"));
    EXPECT_TRUE(Control(*dialog, CExportXmlDlg::kIdBaseFolder)->isReadOnly());
    // The object name "149" is what WhenModal looks for to answer this dialog.
    EXPECT_EQ(dialog->objectName(), QStringLiteral("149"));
    // Help context 750, which the help-page test maps to export_xml.htm.
    EXPECT_EQ(dialog->GetHelpId(), 750u);
}

// A schema or stylesheet in a deep folder is described by the beginning and
// the end of its line, the file's name whole, with an ellipsis between; the
// whole line is the tooltip. A short one is shown as it is, with no tooltip.
TEST_F(ExportXmlDlgTest, ALongDescriptionKeepsTheFilesNameWithAnEllipsisInTheMiddle)
{
    // Builds twelve long folder levels so the validation line is far wider than its label and has
    // to be shortened.
    QString deep = QStringLiteral("/schemas");
    for (int i = 0; i < 12; ++i)
        deep += QStringLiteral("/Ordered deliveries of the year %1").arg(2000 + i);
    doc.Output().validate = true;
    doc.SetSchemaPath((deep + QStringLiteral("/Orders.xsd")).toStdString());
    doc.Output().includeStylesheet = true;
    doc.Output().stylesheet = "/short/Orders.xsl";
    auto dialog = Open();
    auto* validation = Control<QLabel>(*dialog, CExportXmlDlg::kIdValidationText);
    const QString whole = QStringLiteral("Validating with \"") + deep + QStringLiteral("/Orders.xsd\".");
    EXPECT_TRUE(validation->text().startsWith(QStringLiteral("Validating with"))) << validation->text().toStdString();
    EXPECT_TRUE(validation->text().endsWith(QStringLiteral("/Orders.xsd\"."))) << validation->text().toStdString();
    EXPECT_TRUE(validation->text().contains(QChar(0x2026))) << validation->text().toStdString();
    // The shortened text must fit within the label's contents width in the label's own font.
    EXPECT_LE(validation->fontMetrics().horizontalAdvance(validation->text()), validation->contentsRect().width());
    // The tooltip keeps the whole line, so nothing is lost by shortening it.
    EXPECT_EQ(validation->toolTip().toStdString(), whole.toStdString());

    auto* stylesheet = Control<QLabel>(*dialog, CExportXmlDlg::kIdStylesheetText);
    EXPECT_EQ(stylesheet->text().toStdString(), "Including \"/short/Orders.xsl\".");
    // The short stylesheet line fits as it is, so it gets no tooltip.
    EXPECT_EQ(stylesheet->toolTip().toStdString(), "");
}

// The base folder changes only through "Folder...": its box looks read-only
// (the dialog's face behind the text, not an edit's) and typing changes nothing.
TEST_F(ExportXmlDlgTest, TheBaseFolderBoxLooksAndActsReadOnly)
{
    auto dialog = Open();
    QLineEdit* base = Control(*dialog, CExportXmlDlg::kIdBaseFolder);
    QLineEdit* subfolder = Control(*dialog, CExportXmlDlg::kIdSubfolder);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // Checked for both active and inactive groups. The base box's background must equal the
        // dialog's window colour and differ from the subfolder edit's background.
        EXPECT_EQ(base->palette().color(group, QPalette::Base), dialog->palette().color(group, QPalette::Window));
        EXPECT_NE(base->palette().color(group, QPalette::Base), subfolder->palette().color(group, QPalette::Base));
    }
    base->setFocus();
    // Typed text and a backspace must leave the shown folder unchanged.
    QTest::keyClicks(base, "more");
    QTest::keyClick(base, Qt::Key_Backspace);
    EXPECT_EQ(base->text(), QStringLiteral("/data/out/"));
}

TEST_F(ExportXmlDlgTest, OptionsChangedFromTheDialogMarkTheProfileChangedEvenWhenTheExportIsCancelled)
{
    // Counts calls to the options service. The answer flag chooses whether the call behaves as
    // accepted.
    int runs = 0;
    bool answer = false;
    CExportXmlServices services;
    // Changes the document only when it answers true, as an accepted options dialog would.
    services.runOutputOptions = [&](QWidget* parent) {
        ++runs;
        // The options dialog must be given a parent widget.
        EXPECT_NE(parent, nullptr);
        if (answer) {
            doc.Output().includeStylesheet = true;
            doc.SetStylesheet("show.css", "css");
        }
        return answer;
    };
    auto dialog = Open(services);

    // A cancelled options dialog must leave OptionsChanged, the profile flag and the document's
    // modified state all false.
    Click(*dialog, CExportXmlDlg::kIdChange); // cancelled
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(dialog->OptionsChanged());
    EXPECT_FALSE(IsProfileChanged());
    EXPECT_FALSE(doc.IsModified());

    answer = true;
    // An accepted options dialog marks all three as changed and refreshes the stylesheet label
    // from the document.
    Click(*dialog, CExportXmlDlg::kIdChange);
    EXPECT_TRUE(dialog->OptionsChanged());
    EXPECT_TRUE(IsProfileChanged());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(Control<QLabel>(*dialog, CExportXmlDlg::kIdStylesheetText)->text(),
              QStringLiteral("Including \"show.css\"."));

    // Cancelling the export afterwards undoes none of the option changes: they stay in the
    // document and OptionsChanged stays true.
    Click(*dialog, kIdCancel);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->OptionsChanged());
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(ExportXmlDlgTest, TheFolderButtonRefreshesTheBaseFolderWhateverTheOtherDialogAnswers)
{
    CExportXmlServices services;
    // Changes the folder setting but answers false. The base folder box must still show the new
    // value.
    services.runOutputFolders = [&](QWidget*) {
        SetFolderSetting(kFolderXmlExport, "/elsewhere");
        return false;
    };
    auto dialog = Open(services);
    Click(*dialog, CExportXmlDlg::kIdFolder);
    // The box shows the setting as stored, without a slash.
    EXPECT_EQ(Control(*dialog, CExportXmlDlg::kIdBaseFolder)->text(), QStringLiteral("/elsewhere"));
    // Changing the folder is not an options change.
    EXPECT_FALSE(dialog->OptionsChanged());
    Control(*dialog, CExportXmlDlg::kIdPrefix)->setText(QStringLiteral("p"));
    Click(*dialog, kIdOk);
    // The output folder adds the trailing slash: "/elsewhere" becomes "/elsewhere/".
    EXPECT_EQ(dialog->GetOutputFolder(), "/elsewhere/");
}

// Answers a modal dialog of the given name once it is shown; the answer is
// given while the returned timer lives.
[[nodiscard]] std::unique_ptr<QTimer> WhenModal(const QString& name, std::function<void(QWidget&)> act)
{
    // Polls every 10 ms because the modal dialog only appears once the code under test opens it.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    // Captures the raw timer pointer, the name and the action by value. The returned unique_ptr
    // owns the timer, so the lambda must not outlive it.
    QObject::connect(timer.get(), &QTimer::timeout, [timer = timer.get(), name, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // Waits until a modal widget with this object name is both active and visible before
        // acting.
        if (modal && modal->objectName() == name && modal->isVisible()) {
            // Stops the timer before acting so the answer is given only once.
            timer->stop();
            act(*modal);
        }
    });
    timer->start();
    // The caller must keep this pointer alive. Destroying it destroys the timer, and then no
    // answer is given, hence [[nodiscard]].
    return timer;
}

TEST_F(ExportXmlDlgTest, TheWindowsEntryPointGivesTheFolderThePrefixAndTheOptionsChange)
{
    // Fills subfolder "run" and prefix " inv ", then presses OK on the modal dialog named "149".
    auto answer = WhenModal(QStringLiteral("149"), [](QWidget& dialog) {
        dialog.findChild<QLineEdit*>(ControlName(CExportXmlDlg::kIdSubfolder))->setText(QStringLiteral("run"));
        dialog.findChild<QLineEdit*>(ControlName(CExportXmlDlg::kIdPrefix))->setText(QStringLiteral(" inv "));
        dialog.findChild<QPushButton*>(ControlName(kIdOk))->click();
    });
    // Returns only after the timer has answered the dialog.
    const ExportXmlChoice choice = RunExportXmlDlg(nullptr, doc, nullptr, nullptr);
    EXPECT_TRUE(choice.accepted);
    EXPECT_FALSE(choice.optionsChanged);
    // The base folder "/data/out/" plus "run", each with a slash.
    EXPECT_EQ(choice.outputFolder, "/data/out/run/");
    // The prefix comes back trimmed.
    EXPECT_EQ(choice.prefix, "inv");

    // The first timer has already stopped, so only this one answers the second run.
    auto escape =
        WhenModal(QStringLiteral("149"), [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    const ExportXmlChoice cancelled = RunExportXmlDlg(nullptr, doc, nullptr, nullptr);
    EXPECT_FALSE(cancelled.accepted);
    // A cancelled run gives an empty output folder.
    EXPECT_TRUE(cancelled.outputFolder.empty());
}

// ---- The overwrite question -----------------------------------------------------------------

struct AnswerCase {
    const char* name;
    std::function<void(QWidget&)> answer;
    // The AskConfirmOverwrite result that this way of closing the dialog must produce.
    int expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Presses a button by id without checking that it exists.
void ClickButton(QWidget& dialog, int id)
{
    dialog.findChild<QPushButton*>(ControlName(id))->click();
}

class ConfirmOverwriteDlgAnswers : public testing::TestWithParam<AnswerCase> {};

// The text and title are read inside the callback because the dialog is gone by the time
// AskConfirmOverwrite returns.
TEST_P(ConfirmOverwriteDlgAnswers, EachWayOfClosingTheQuestionGivesItsAnswer)
{
    const AnswerCase& c = GetParam();
    QString text;
    QString title;
    auto answer = WhenModal(QStringLiteral("159"), [&](QWidget& dialog) {
        text = dialog.findChild<QLabel*>(ControlName(CConfirmOverwriteDlg::kIdText))->text();
        title = dialog.windowTitle();
        c.answer(dialog);
    });
    EXPECT_EQ(AskConfirmOverwrite(nullptr, "/data/out/orders 1.xml"), c.expected);
    // The path is put in place of the %s in text 1070.
    EXPECT_EQ(text, QStringLiteral("Do you want to replace the existing \"/data/out/orders 1.xml\"?"));
    EXPECT_EQ(title, QStringLiteral("Tarnwick"));
}

// Escape and closing the window both count as cancel. Return counts as Yes, so Yes is the default
// button.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmOverwriteDlgAnswers,
    testing::Values(
        AnswerCase{"Yes", [](QWidget& d) { ClickButton(d, CConfirmOverwriteDlg::kIdYes); }, kOverwriteYes},
        AnswerCase{"YesToAll", [](QWidget& d) { ClickButton(d, CConfirmOverwriteDlg::kIdYesToAll); },
                   kOverwriteYesToAll},
        AnswerCase{"No", [](QWidget& d) { ClickButton(d, CConfirmOverwriteDlg::kIdNo); }, kOverwriteNo},
        AnswerCase{"Escape", [](QWidget& d) { QTest::keyClick(&d, Qt::Key_Escape); }, kOverwriteCancel},
        AnswerCase{"Closed", [](QWidget& d) { d.close(); }, kOverwriteCancel},
        AnswerCase{"EnterIsYes", [](QWidget& d) { QTest::keyClick(&d, Qt::Key_Return); }, kOverwriteYes}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmOverwriteDlg, HelpLeavesTheQuestionOpenOnItsOwnPage)
{
    auto messages = std::make_shared<RecordingMessageService>();
    // Installs a recorder so the help request can be seen.
    SetMessageService(messages);
    CConfirmOverwriteDlg dialog(nullptr, "/x.xml");
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.objectName(), QStringLiteral("159"));
    EXPECT_EQ(dialog.GetHelpId(), 890u);
    // Pressing Help must open the page for context 890 and leave the question open.
    ClickButton(dialog, kIdHelpCommand);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(messages->helpPages(), std::vector<std::string>{"confirm_overwrite.htm"});
    // Removes the recorder so later tests do not record into it.
    SetMessageService(nullptr);
}

// ---- Texts and help pages -----------------------------------------------------------------

TEST(ExportDialogsStrings, EveryTextTheDialogsLoadIsInTheTable)
{
    // Every text id the dialogs load must exist in the string table.
    for (unsigned id : {223u, 224u, 235u, 236u, 237u, 254u, 433u, 434u, 435u, 436u, 437u, 438u, 1070u, 1074u,
                        1202u, 1205u, 1217u, 1414u, 1415u, 1417u, 1418u, 1454u, 4430u, 4431u, 4432u, 4433u,
                        4434u, 4435u})
        EXPECT_TRUE(HasResString(id)) << id;
    // Spot-checks the exact texts that the name cases and the overwrite question depend on.
    EXPECT_EQ(LoadResString(1414), "XML filename prefix may not be empty.");
    EXPECT_EQ(LoadResString(1415), "Illegal character in name. The following characters may not appear in a file or "
                                   "directory name: < > : * ? \" / \\ |");
    EXPECT_EQ(LoadResString(1070), "Do you want to replace the existing \"%s\"?");
    EXPECT_EQ(LoadResString(1074), "* A relative path is permitted.  The root is the output folder for exported "
                                   "files, currently %s.");
    EXPECT_EQ(LoadResString(223), "Choose a folder");
    EXPECT_EQ(LoadResString(437), "Select a stylesheet.");
}

TEST(ExportDialogsStrings, EachDialogsHelpContextHasItsPage)
{
    // Contexts 750 and 890 are the ones the two dialogs report from GetHelpId.
    EXPECT_EQ(resources::helpPageFor(750), "export_xml.htm");
    EXPECT_EQ(resources::helpPageFor(890), "confirm_overwrite.htm");
    EXPECT_EQ(resources::helpPageFor(900), "output_options.htm");
    EXPECT_EQ(resources::helpPageFor(740), "input_folders.htm");
    EXPECT_EQ(resources::helpPageFor(730), "output_folders.htm");
}

} // namespace
