// The output options dialog over a document: the checks of OK as a table
// (message, focus, dialog open), names found relative to the export folder,
// a stylesheet entry's extension choosing the type, the enabling of the
// stylesheet and instruction controls, which edits count as changes (file
// names and texts compared as they are), OK without change, the recent lists,
// the browse buttons, and a URL checked through the loader under a wait cursor.

#include "AppTestSupport.h"

#include "app/OutputOptionsDlg.h"
#include "app/RecentFileList.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"
#include "support/LocalHttpServer.h"
#include "support/OutsideCharacterSet.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

#include <ostream>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

using Dlg = COutputOptionsDlg;

class OutputOptionsDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything is changed, so TearDown puts back the values the process had
        // rather than values left behind by an earlier test.
        m_savedExport = GetFolderSetting(kFolderXmlExport);
        m_savedDtd = GetFolderSetting(kFolderDtd);
        m_savedStylesheet = GetFolderSetting(kFolderStylesheet);
        // The trailing slash matters: names are joined by plain concatenation below (exportFolder
        // + "Orders.xsd"), and the relative-path note is expected to end in this string followed
        // by a period.
        exportFolder = dir.path().string() + "/";
        SetFolderSetting(kFolderXmlExport, exportFolder);
        SetActiveDocument(&doc);
        // The browse filter indexes are static in the dialog class and outlive each dialog;
        // resetting them here lets the browse test expect index 1 whatever ran before it.
        Dlg::ResetFilterIndexes();
        // Pairs that differ only in letter case are both created, so on a case-sensitive file
        // system the letter-case tests can switch between two existing files and still pass the
        // existence check on OK.
        for (const char* name : {"orders.xsd", "Orders.xsd", "show.css", "Show.css", "look.xsl"})
            dir.write(name, "x");
        // A name that is no regular file: whoever reads it would wait for a writer.
        ASSERT_EQ(::mkfifo(dir.file("pipe.xsl").c_str(), 0600), 0);
    }
    // Only the three folder settings are restored; the active document and the static filter
    // indexes are set afresh in SetUp instead.
    void TearDown() override
    {
        SetFolderSetting(kFolderXmlExport, m_savedExport);
        SetFolderSetting(kFolderDtd, m_savedDtd);
        SetFolderSetting(kFolderStylesheet, m_savedStylesheet);
    }

    // Builds the dialog over the fixture's document and both recent lists, shows it and runs
    // pending events so that initial values and enabling are in place before a test reads or
    // clicks controls. Only the browse test passes a chooser, to record requests. The caller owns
    // the returned dialog.
    std::unique_ptr<Dlg> Open(OutputFileChooser chooser = {})
    {
        auto dialog = std::make_unique<Dlg>(nullptr, doc, &recentDtds, &recentStylesheets, std::move(chooser));
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }
    template <typename Widget>
    static Widget* Control(QWidget& dialog, int id)
    {
        // Children are found by the object name derived from their control id; a missing control
        // records a non-fatal failure naming the id and hands the null pointer back to the caller.
        auto* widget = dialog.findChild<Widget*>(ControlName(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static QComboBox* Combo(QWidget& dialog, int id) { return Control<QComboBox>(dialog, id); }
    static QCheckBox* Check(QWidget& dialog, int id) { return Control<QCheckBox>(dialog, id); }
    static QPlainTextEdit* Instructions(QWidget& dialog) { return Control<QPlainTextEdit>(dialog, Dlg::kIdPIText); }
    static void Click(QWidget& dialog, int id) { Control<QAbstractButton>(dialog, id)->click(); }
    // Goes through a click rather than setChecked so the dialog reacts exactly as to a user; the
    // click is skipped when the box already has the wanted state, since it would flip it.
    static void SetChecked(QWidget& dialog, int id, bool on)
    {
        if (Check(dialog, id)->isChecked() != on)
            Click(dialog, id);
    }

    // Every message box shown, in order, so a case can compare the whole sequence and thereby
    // prove no second box followed the first.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const MessageRequest& box : reset.messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    // Declared before doc, which is built from store and prompts, so these are constructed before
    // it and destroyed after it.
    apptest::MappingReset reset;
    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    CKestraDoc doc{store, prompts};
    // Both recent lists are fixture members, so each test starts with them empty.
    COvRecentFileList recentDtds{0, "Recent DTD Test", "File%d", 8, 30};
    COvRecentFileList recentStylesheets{0, "Recent Stylesheet Test", "File%d", 8, 30};
    testsupport::TempDir dir;
    std::string exportFolder;

private:
    std::string m_savedExport, m_savedDtd, m_savedStylesheet;
};

// ---- The checks of OK -------------------------------------------------------------------------

struct CheckCase {
    // One row of the OK table: the values put into the dialog, then the expected message id and
    // the control id that should hold focus after a refusal.
    const char* name;
    bool validate;
    const char* schema;
    bool includeStylesheet;
    const char* stylesheet;
    bool includePI;
    const char* instructions;
    unsigned message; // 0: accepted
    // Only read when message is nonzero.
    int focus;
};
// Googletest uses PrintTo to describe a parameter in failure output; printing only the name keeps
// that output short.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class OutputOptionsDlgChecks : public OutputOptionsDlgTest, public testing::WithParamInterface<CheckCase> {};

// Each row sets all six inputs from the off-and-empty start, clicks OK once, and then checks
// either the stored options or the refusal.
TEST_P(OutputOptionsDlgChecks, OkChecksEachValueInTurn)
{
    const CheckCase& c = GetParam();
    // The document starts with every option off and empty, so an accepted case is a change.
    auto dialog = Open();
    SetChecked(*dialog, Dlg::kIdValidate, c.validate);
    Combo(*dialog, Dlg::kIdSchema)->setEditText(QString::fromUtf8(c.schema));
    SetChecked(*dialog, Dlg::kIdIncludeStylesheet, c.includeStylesheet);
    Combo(*dialog, Dlg::kIdStylesheet)->setEditText(QString::fromUtf8(c.stylesheet));
    SetChecked(*dialog, Dlg::kIdIncludePI, c.includePI);
    Instructions(*dialog)->setPlainText(QString::fromUtf8(c.instructions));
    Click(*dialog, kIdOk);
    if (c.message == 0) {
        EXPECT_TRUE(MessageIds().empty());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(doc.Output().validate, c.validate);
        // Only surrounding white space is dropped: the " orders.xsd " row must be stored as
        // "orders.xsd", still relative, even though it was found in the export folder.
        EXPECT_EQ(doc.SchemaPath(), QString::fromUtf8(c.schema).trimmed().toStdString()); // kept as typed
        EXPECT_EQ(doc.Output().includeStylesheet, c.includeStylesheet);
        EXPECT_EQ(doc.Output().includeProcessingInstructions, c.includePI);
    } else {
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{c.message});
        // A refused OK leaves the dialog open with a result other than Accepted.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        QWidget* focus = dialog->focusWidget();
        QWidget* expected = dialog->findChild<QWidget*>(ControlName(c.focus));
        // An editable combo box hands its focus to its line edit.
        EXPECT_TRUE(focus == expected || (focus && focus->parentWidget() == expected)) << c.focus;
        // Default-constructed options are what the fixture's document starts with, so any partial
        // store before the refusal would show here.
        EXPECT_EQ(doc.Output(), ProfileOutputOptions{});
    }
}

// Short names so the table rows stay readable.
constexpr int kSchema = Dlg::kIdSchema;
constexpr int kSheet = Dlg::kIdStylesheet;
constexpr int kPI = Dlg::kIdPIText;

// Each row is its own test, named by its name field through the lambda at the end. The rows show
// the order of checks: with both validate and stylesheet on and both names empty, only one box
// appears and it is about the schema, so the first failure ends OK. A named schema is checked for
// existence even with validate off, a stylesheet name is not checked while the stylesheet is off,
// and instruction text is not checked while instructions are off or when it is only white space.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputOptionsDlgChecks,
    testing::Values(
        CheckCase{"ValidateWithoutFile", true, "  ", false, "", false, "", 1217, kSchema},
        CheckCase{"FileWithoutValidate", false, "orders.xsd", false, "", false, "", 0, 0},
        CheckCase{"RelativeSchemaInTheExportFolder", true, " orders.xsd ", false, "", false, "", 0, 0},
        CheckCase{"MissingSchema", true, "missing.xsd", false, "", false, "", 1202, kSchema},
        CheckCase{"SchemaNamedPastAnEncodedNul", true, "orders.xsd%00.txt", false, "", false, "", 1202, kSchema},
        CheckCase{"StylesheetNamedPastAnEncodedNul", false, "", true, "show.css%00", false, "", 1202, kSheet},
        CheckCase{"MissingSchemaWithoutValidate", false, "missing.xsd", false, "", false, "", 1202, kSchema},
        CheckCase{"StylesheetWithoutFile", false, "", true, "   ", false, "", 1217, kSheet},
        CheckCase{"RelativeStylesheet", false, "", true, "show.css", false, "", 0, 0},
        CheckCase{"MissingStylesheet", false, "", true, "gone.xsl", false, "", 1202, kSheet},
        CheckCase{"StylesheetNamingAPipe", false, "", true, "pipe.xsl", false, "", 1202, kSheet},
        CheckCase{"StylesheetNamingADevice", false, "", true, "file:///dev/zero", false, "", 1202, kSheet},
        CheckCase{"SchemaNamingADevice", true, "/dev/null", false, "", false, "", 1202, kSchema},
        CheckCase{"StylesheetNotIncludedIsNotChecked", false, "", false, "gone.xsl", true, "", 0, 0},
        CheckCase{"SchemaBeforeStylesheet", true, "", true, "", false, "", 1217, kSchema},
        CheckCase{"PlainTextIsNoInstruction", false, "", false, "", true, "page size A4", 1454, kPI},
        CheckCase{"TheXmlDeclarationIsNoInstruction", false, "", false, "", true, "<?xml version=\"1.0\"?>",
                  1454, kPI},
        CheckCase{"WhiteSpaceOnly", false, "", false, "", true, "  \n\t ", 0, 0},
        CheckCase{"Instructions", false, "", false, "", true, "<?page size=\"A4\"?>\n<?print copies=\"2\"?>", 0,
                  0},
        CheckCase{"BadTextNotIncludedIsNotChecked", true, "orders.xsd", false, "", false, "plain", 0, 0},
        CheckCase{"CharacterWindows1252CannotHold", false, "", false, "", true, "<?a \xe2\x82\xac\xe2\x9c\x93?>",
                  1294, kPI},
        CheckCase{"GreekLettersInAnInstruction", false, "", false, "", true, "<?page \xce\xb1=\"1\"?>", 1294, kPI}),
    [](const auto& info) { return std::string(info.param.name); });

// Instructions with letters Windows-1252 lacks are refused with the one
// message that names those letters as typed, not as invalid instructions.
TEST_F(OutputOptionsDlgTest, InstructionsWithLettersOutsideWindows1252NameThem)
{
    auto dialog = Open();
    SetChecked(*dialog, Dlg::kIdIncludePI, true);
    // Two instructions on two lines are typed, yet exactly one box must appear, and the letters
    // passed to NamesCharactersOutsideTheSet below must be the ones it names.
    Instructions(*dialog)->setPlainText(QString::fromUtf8("<?page Gr\xc3\xb6\xc3\x9f" "e=\"\xce\xa3\xce\xb1\xce\xa3\"?>\n<?\xe2\x82\xac?>"));
    Click(*dialog, kIdOk);
    // ASSERT stops the test before boxes()[0] is read when no box was shown.
    ASSERT_EQ(reset.messages->boxes().size(), 1u);
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(reset.messages->boxes()[0], QString::fromUtf8("\xce\xa3\xce\xb1")));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(doc.Output(), ProfileOutputOptions{});
}

// ---- Changes -----------------------------------------------------------------------------------

class OutputOptionsDlgChanges : public OutputOptionsDlgTest {
protected:
    // Every change test starts from options that are all on and filled in, so OK without an edit
    // has values to compare; m_before is the snapshot each test compares the document with.
    void SetUp() override
    {
        OutputOptionsDlgTest::SetUp();
        ProfileOutputOptions& options = doc.Output();
        options.validate = true;
        // The schema is stored as a full path inside the export folder while the stylesheet below
        // is stored relative, so both ways of naming are covered.
        options.validationFile = exportFolder + "Orders.xsd";
        options.includeStylesheet = true;
        // The type is "css", so the dialog must open with the Css radio checked, which the first
        // test below confirms.
        options.SetStylesheet("Show.css", "css");
        options.includeProcessingInstructions = true;
        options.processingInstructions = "<?page Size=\"A4\"?>";
        m_before = options;
    }
    ProfileOutputOptions m_before;
};

// With nothing changed, OK ends as Rejected, the document still equals the snapshot, and neither
// recent list gains an entry.
TEST_F(OutputOptionsDlgChanges, OkWithoutAChangeEndsLikeCancel)
{
    auto dialog = Open();
    EXPECT_TRUE(Control<QRadioButton>(*dialog, Dlg::kIdCss)->isChecked());
    EXPECT_EQ(Instructions(*dialog)->toPlainText(), QStringLiteral("<?page Size=\"A4\"?>"));
    Click(*dialog, kIdOk);
    EXPECT_TRUE(MessageIds().empty());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(doc.Output(), m_before);
    EXPECT_TRUE(recentDtds.IsEmpty());
    EXPECT_TRUE(recentStylesheets.IsEmpty());
}

TEST_F(OutputOptionsDlgChanges, TheDocumentsOwnLineEndsCountAsNoChange)
{
    // The stored text separates the instructions with CR LF, and OK must still find no change.
    doc.Output().processingInstructions = "<?a?>\r\n<?b?>";
    m_before = doc.Output();
    auto dialog = Open();
    Click(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(doc.Output(), m_before);
}

struct CaseChange {
    const char* name;
    // The id of the single control edited.
    int control;
    // Its new text; for the schema row it is joined to the export folder before being typed.
    const char* text;
};
void PrintTo(const CaseChange& c, std::ostream* os) { *os << c.name; }

class OutputOptionsDlgLetterCase : public OutputOptionsDlgChanges, public testing::WithParamInterface<CaseChange> {};

// "Orders.xsd" and "orders.xsd" are two files here: a name or text changed
// only in the case of its letters is a change like any other.
TEST_P(OutputOptionsDlgLetterCase, ANameOrTextChangedOnlyInLetterCaseIsAChange)
{
    const CaseChange& c = GetParam();
    auto dialog = Open();
    QString text = QString::fromUtf8(c.text);
    // The schema is stored as a full path, so its new name is typed as one too; the other two rows
    // type the text alone.
    if (c.control == Dlg::kIdSchema)
        text = QString::fromStdString(exportFolder) + text;
    if (c.control == Dlg::kIdPIText)
        Instructions(*dialog)->setPlainText(text);
    else
        Combo(*dialog, c.control)->setEditText(text);
    Click(*dialog, kIdOk);
    EXPECT_TRUE(MessageIds().empty());
    // ASSERT because the checks below read front() of a recent list that is only filled when OK is
    // accepted.
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    ProfileOutputOptions expected = m_before;
    if (c.control == Dlg::kIdSchema) {
        expected.validationFile = text.toStdString();
        // An accepted schema or stylesheet change puts the new name at the front of its own recent
        // list and leaves the other list empty.
        EXPECT_EQ(recentDtds.Entries().front(), text.toStdString());
        EXPECT_TRUE(recentStylesheets.IsEmpty());
    } else if (c.control == Dlg::kIdStylesheet) {
        expected.stylesheet = c.text;
        EXPECT_EQ(recentStylesheets.Entries().front(), c.text);
        EXPECT_TRUE(recentDtds.IsEmpty());
    } else {
        expected.processingInstructions = c.text;
    }
    EXPECT_EQ(doc.Output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputOptionsDlgLetterCase,
                         testing::Values(CaseChange{"Schema", Dlg::kIdSchema, "orders.xsd"},
                                         CaseChange{"Stylesheet", Dlg::kIdStylesheet, "show.css"},
                                         CaseChange{"Instructions", Dlg::kIdPIText, "<?page size=\"A4\"?>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unchecking the stylesheet is a change on its own: the flag is stored off, the name is kept, the
// type read back becomes "xsl", and the stylesheet list gains nothing.
TEST_F(OutputOptionsDlgChanges, ClearingIncludeStylesheetStoresNoTypeAndKeepsTheRecentListAlone)
{
    auto dialog = Open();
    SetChecked(*dialog, Dlg::kIdIncludeStylesheet, false);
    Click(*dialog, kIdOk);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(doc.Output().includeStylesheet);
    EXPECT_EQ(doc.GetStylesheetType(), "xsl");
    EXPECT_EQ(doc.Output().stylesheet, "Show.css");
    EXPECT_TRUE(recentStylesheets.IsEmpty());
}

// The only edit is the type radio: while the stylesheet stays included, switching from css to xsl
// is accepted and the unchanged name still goes into the recent list.
TEST_F(OutputOptionsDlgChanges, TheTypeAloneIsAChangeWhileTheStylesheetIsIncluded)
{
    auto dialog = Open();
    Click(*dialog, Dlg::kIdXsl);
    Click(*dialog, kIdOk);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(doc.GetStylesheetType(), "xsl");
    EXPECT_EQ(recentStylesheets.Entries().front(), "Show.css");
}

TEST_F(OutputOptionsDlgChanges, TextEditedWhileInstructionsAreOffIsNoChange)
{
    auto dialog = Open();
    SetChecked(*dialog, Dlg::kIdIncludePI, false);
    Click(*dialog, kIdOk);
    ASSERT_EQ(dialog->result(), QDialog::Accepted); // the flag changed
    // The document is reset to the snapshot with instructions off, and that becomes the new
    // snapshot for the second dialog.
    doc.Output() = m_before;
    doc.Output().includeProcessingInstructions = false;
    m_before = doc.Output();

    // The text is edited only while the box is briefly on; with it off again at OK, the edited
    // text is not compared, so OK ends as Rejected and the stored text is unchanged.
    auto again = Open();
    SetChecked(*again, Dlg::kIdIncludePI, true);
    Instructions(*again)->setPlainText(QStringLiteral("<?other?>"));
    SetChecked(*again, Dlg::kIdIncludePI, false);
    Click(*again, kIdOk);
    EXPECT_EQ(again->result(), QDialog::Rejected);
    EXPECT_EQ(doc.Output(), m_before);
}

// ---- The controls ---------------------------------------------------------------------------

TEST_F(OutputOptionsDlgTest, TheStylesheetAndInstructionControlsFollowTheirCheckBoxes)
{
    auto dialog = Open();
    // All options start off, so every control under the stylesheet and instruction check boxes
    // starts disabled, while the schema box is enabled regardless of validate.
    for (int id : {Dlg::kIdStylesheet, Dlg::kIdBrowseStylesheet, Dlg::kIdXsl, Dlg::kIdCss, Dlg::kIdPIText})
        EXPECT_FALSE(dialog->findChild<QWidget*>(ControlName(id))->isEnabled()) << id;
    EXPECT_TRUE(Combo(*dialog, Dlg::kIdSchema)->isEnabled());
    Click(*dialog, Dlg::kIdIncludeStylesheet);
    for (int id : {Dlg::kIdStylesheet, Dlg::kIdBrowseStylesheet, Dlg::kIdXsl, Dlg::kIdCss})
        EXPECT_TRUE(dialog->findChild<QWidget*>(ControlName(id))->isEnabled()) << id;
    // Each check box enables only its own controls: the instruction text stays disabled after the
    // stylesheet box is clicked.
    EXPECT_FALSE(Instructions(*dialog)->isEnabled());
    Click(*dialog, Dlg::kIdIncludePI);
    EXPECT_TRUE(Instructions(*dialog)->isEnabled());
    Click(*dialog, Dlg::kIdValidate);
    EXPECT_TRUE(Combo(*dialog, Dlg::kIdSchema)->isEnabled());
}

TEST_F(OutputOptionsDlgTest, TheNoteNamesTheExportFolderAndTheListsHoldTheRecentNames)
{
    // Entries are added oldest first; the combo lists them newest first, as the reversed item
    // order below shows.
    recentDtds.Add("http://example.invalid/a.dtd", false);
    recentDtds.Add("rel/b.xsd", false);
    recentStylesheets.Add("look.xsl", false);
    auto dialog = Open();
    EXPECT_EQ(Control<QLabel>(*dialog, Dlg::kIdRelativeNote)->text(),
              QString::fromStdString("* A relative path is permitted.  The root is the output folder for exported "
                                     "files, currently " + exportFolder + "."));
    QComboBox* schema = Combo(*dialog, Dlg::kIdSchema);
    ASSERT_EQ(schema->count(), 2);
    EXPECT_EQ(schema->itemText(0), QStringLiteral("rel/b.xsd"));
    EXPECT_EQ(schema->itemText(1), QStringLiteral("http://example.invalid/a.dtd"));
    // The combo is filled from the list but its edit text stays empty, because the document holds
    // no schema name.
    EXPECT_EQ(schema->currentText(), QString());
    EXPECT_EQ(Combo(*dialog, Dlg::kIdStylesheet)->count(), 1);
    EXPECT_EQ(dialog->objectName(), QStringLiteral("163"));
    EXPECT_EQ(dialog->GetHelpId(), 900u);
}

// The note under the Stylesheet box stands clear of it and of the box
// below, shows its text whole, and names no folder when none is set.
TEST_F(OutputOptionsDlgTest, TheNoteStandsClearOfTheBoxesAndSaysWhenNoFolderIsSet)
{
    struct Case {
        const char* what;
        std::string folder;
        QString ending;
    };
    // A sixty-letter directory name makes the note long enough to wrap, so the height check below
    // is exercised.
    const std::string longFolder = dir.path().string() + "/" + std::string(60, 'x') + "/";
    // With an empty folder setting the note must say the folder is not set instead of ending in
    // "currently ." with nothing between.
    const Case cases[] = {
        {"a folder", exportFolder, QString::fromStdString(exportFolder) + QStringLiteral(".")},
        {"a long folder", longFolder, QString::fromStdString(longFolder) + QStringLiteral(".")},
        {"no folder", "", QStringLiteral("which is not set (Output | Folders).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is changed per case and left changed; TearDown restores it after the loop.
        SetFolderSetting(kFolderXmlExport, c.folder);
        auto dialog = Open();
        auto* note = Control<QLabel>(*dialog, Dlg::kIdRelativeNote);
        EXPECT_TRUE(note->text().endsWith(c.ending)) << note->text().toStdString();
        EXPECT_FALSE(note->text().contains(QStringLiteral("currently ."))) << note->text().toStdString();
        const QRect placed = note->geometry();
        // The note must overlap none of the dialog's group boxes, whichever ones it sits between.
        for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
            EXPECT_FALSE(placed.intersects(box->geometry())) << box->title().toStdString();
        // The wrapped text needs no more height than the label has.
        const int needed = note->heightForWidth(note->width());
        EXPECT_LE(needed, note->height()) << note->text().toStdString();
    }
}

TEST_F(OutputOptionsDlgTest, AStylesheetEntrysExtensionChoosesTheTypeWhateverItsCase)
{
    for (const char* name : {"plain.txt", "look.XSL", "print.CSS"})
        recentStylesheets.Add(name, false);
    auto dialog = Open();
    Click(*dialog, Dlg::kIdIncludeStylesheet);
    QComboBox* combo = Combo(*dialog, Dlg::kIdStylesheet);
    auto* xsl = Control<QRadioButton>(*dialog, Dlg::kIdXsl);
    auto* css = Control<QRadioButton>(*dialog, Dlg::kIdCss);
    // No stylesheet is stored, so the dialog starts on the xsl type.
    ASSERT_TRUE(xsl->isChecked());
    const auto choose = [&](const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, the signal of a user's pick; emitting it
        // by hand after setting the index runs the dialog's handler as a pick from the list would.
        emit combo->activated(index);
    };
    choose(QStringLiteral("print.CSS"));
    EXPECT_TRUE(css->isChecked());
    choose(QStringLiteral("plain.txt"));
    EXPECT_TRUE(css->isChecked()); // another extension leaves the type
    choose(QStringLiteral("look.XSL"));
    EXPECT_TRUE(xsl->isChecked());
}

TEST_F(OutputOptionsDlgTest, TheBrowseButtonsStartInTheirFoldersAndRememberTheFilterEach)
{
    // The schema folder is given without a trailing slash and reaches the chooser with one; the
    // stylesheet folder is empty, so that browse must start from somewhere else.
    SetFolderSetting(kFolderDtd, "/schemas");
    SetFolderSetting(kFolderStylesheet, "");
    std::vector<COutputFileRequest> requests;
    std::optional<std::string> answer = dir.path().string() + "/orders.xsd";
    // The chooser records a copy of each request before setting filterIndex to 2 on the original,
    // so the records show what the dialog asked with and the static index shows what it took back.
    // answer is captured by reference, so resetting it later makes the next browse a cancel.
    auto dialog = Open([&](QWidget*, COutputFileRequest& request) {
        requests.push_back(request);
        request.filterIndex = 2;
        return answer;
    });
    Click(*dialog, Dlg::kIdBrowseSchema);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder, QStringLiteral("/schemas/"));
    // Both indexes are 1 after ResetFilterIndexes; only the schema one takes the chooser's 2, so
    // each button keeps its own.
    EXPECT_EQ(requests[0].filterIndex, 1);
    EXPECT_EQ(requests[0].title, QStringLiteral("Select a Document Type Definition (DTD) or Schema file."));
    EXPECT_EQ(requests[0].nameFilters,
              (QStringList{QStringLiteral("Schema Files (*.xdr *.xsd)"), QStringLiteral("DTD Files (*.dtd)"),
                           QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(Combo(*dialog, Dlg::kIdSchema)->currentText(), QString::fromStdString(*answer));
    EXPECT_EQ(Dlg::LastSchemaFilterIndex(), 2);
    EXPECT_EQ(Dlg::LastStylesheetFilterIndex(), 1);

    // A second browse opens at the folder of the name now typed.
    Click(*dialog, Dlg::kIdBrowseSchema);
    // The folder of the chosen file, without a trailing slash, and the index remembered from the
    // first browse.
    EXPECT_EQ(requests[1].folder, QString::fromStdString(dir.path().string()));
    EXPECT_EQ(requests[1].filterIndex, 2);

    // Cancelled: the text stays.
    Click(*dialog, Dlg::kIdIncludeStylesheet);
    Combo(*dialog, Dlg::kIdStylesheet)->setEditText(QStringLiteral("sheets/look.xsl"));
    answer.reset();
    Click(*dialog, Dlg::kIdBrowseStylesheet);
    EXPECT_EQ(requests[2].title, QStringLiteral("Select a stylesheet."));
    // The relative text "sheets/look.xsl" yields its folder joined to the export folder as the
    // start, since the stylesheet folder setting is empty.
    EXPECT_EQ(requests[2].folder, QString::fromStdString(exportFolder + "sheets"));
    EXPECT_EQ(requests[2].filterIndex, 1);
    EXPECT_EQ(Combo(*dialog, Dlg::kIdStylesheet)->currentText(), QStringLiteral("sheets/look.xsl"));
    // The chooser set 2 on the request but returned no name, and the remembered index stays 1: a
    // cancelled browse keeps the earlier filter.
    EXPECT_EQ(Dlg::LastStylesheetFilterIndex(), 1);
}

// ---- Names given as URLs -------------------------------------------------------------------

// Records the cursor the program shows while each box is up.
class CursorRecordingService final : public IMessageService {
public:
    // Records the id and the override cursor's shape, counting no override as the arrow, then
    // answers with the request's default button so the dialog goes on as if the user had dismissed
    // the box.
    int showMessageBox(const MessageRequest& request) override
    {
        ids.push_back(request.stringId);
        const QCursor* cursor = QApplication::overrideCursor();
        cursors.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
        return DefaultButtonOf(request.style);
    }
    void showHelpPage(std::string_view) override {}
    std::vector<unsigned> ids;
    std::vector<Qt::CursorShape> cursors;
};

TEST_F(OutputOptionsDlgTest, AUrlIsCheckedOnceThroughTheLoaderUnderAWaitCursor)
{
    // The global message service is replaced for this test and set back to null at its end.
    auto service = std::make_shared<CursorRecordingService>();
    SetMessageService(service);
    // The server serves only this path; a request for any other path is still recorded, as the
    // missing schema shows.
    testsupport::LocalHttpServer server({{"/schemas/ok.xsd", testsupport::HttpReply{"200 OK", "<schema/>"}}});

    auto dialog = Open();
    Click(*dialog, Dlg::kIdValidate);
    Combo(*dialog, Dlg::kIdSchema)->setEditText(QString::fromStdString(server.url("/schemas/missing.xsd")));
    Click(*dialog, kIdOk);
    // One box, shown while the wait cursor was up, and no override cursor left once OK returns, so
    // the cursor is removed on the failure path too.
    EXPECT_EQ(service->ids, std::vector<unsigned>{1417});
    EXPECT_EQ(service->cursors, std::vector<Qt::CursorShape>{Qt::WaitCursor});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Exactly one request for the failing URL, so one OK fetches it once.
    EXPECT_EQ(server.requests(), std::vector<std::string>{"/schemas/missing.xsd"});

    Combo(*dialog, Dlg::kIdSchema)->setEditText(QString::fromStdString(server.url("/schemas/ok.xsd")));
    Click(*dialog, kIdOk);
    // No new box after the good URL, and the server's total of two requests means one per OK.
    EXPECT_EQ(service->ids.size(), 1u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(doc.SchemaPath(), server.url("/schemas/ok.xsd"));
    // The recent list keeps the URL string as typed rather than turning it into a local path.
    EXPECT_EQ(recentDtds.Entries().front(), server.url("/schemas/ok.xsd")); // kept as a URL
    EXPECT_EQ(server.requests().size(), 2u);
    SetMessageService(nullptr);
}

} // namespace
