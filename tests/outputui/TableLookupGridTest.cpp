// The lookup table grid: cells checked against their column's type when an
// edit is stored (characters without a Windows-1252 byte refused with the
// column's message), duplicates found by the table check with and without
// case, the title-click sort with the input as second key, the paste of
// tab-separated lines at the current cell, and the bound on its rows.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/SettingsKeys.h"
#include "core/Win1252.h"
#include "engine/LookupField.h"
#include "engine/TableField.h"
#include "outputui/TableLookupGrid.h"
#include "outputui/TableLookupValues.h"

#include "tests/support/OutsideCharacterSet.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace tarnwick;

namespace {

using RowList = std::vector<std::pair<std::string, std::string>>;

// Each test gets a fresh RecordingMessageService, so message boxes are captured as ids instead of
// being shown. The three layout settings are cleared both before and after the test, so a layout
// stored in one test cannot reach the next.
class TableLookupGridTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Clearing before any grid exists means Initialize in MakeGrid never reads a layout left
        // by an earlier test.
        ClearLayout();
        // SetMessageService returns the service it replaces, and TearDown puts that service back.
        m_previous = SetMessageService(m_messages);
    }
    void TearDown() override
    {
        // The grid goes first, while the recording service is still installed. Without this reset,
        // members would be destroyed in reverse order, and the two fields would go before the grid
        // that was given them.
        m_grid.reset();
        SetMessageService(m_previous);
        // A second clear removes any layout entries stored while the grid was alive.
        ClearLayout();
    }
    static void ClearLayout()
    {
        // The same three names are cleared by the page tests' TearDown as well.
        for (const char* name : {"TableLookupTitleLines", "TableLookupDataLines", "TableLookupColumnWidths"})
            settings::remove(keys::kSettings, name);
    }

    // A shown grid whose input column has the type of inputType and whose
    // output column that of outputType, with the given rows.
    CTableLookupGrid& MakeGrid(int inputType, int outputType,
                               const std::vector<std::pair<std::string, std::string>>& rows = {})
    {
        // Assigning a new grid destroys the one from an earlier call. A test may therefore call
        // MakeGrid more than once, as the colour-setting and looping tests do.
        m_grid = std::make_unique<CTableLookupGrid>();
        // A fixed size gives both columns room in the viewport before titles are clicked or
        // editors are opened.
        m_grid->resize(400, 300);
        // Every test builds the grid in this order: Initialize, SetColumnTypes, AppendRows, show.
        m_grid->Initialize();
        // The input field has length 20. The typed and pasted cases that accept 20 characters and
        // refuse 21 depend on this length.
        m_input = std::make_unique<CRealField>("In", inputType, 20, 2, true, 1, 0, 0, 20, nullptr, false, nullptr,
                                               false);
        // The output column's type, and so how output cells convert, comes from this lookup field,
        // which also has length 20.
        m_lookup = std::make_unique<CLookupField>("Out", outputType, 20, 2, true);
        // The fields stay owned by the fixture. After changing a field's type, a test calls
        // SetColumnTypes again so the grid rechecks its cells.
        m_grid->SetColumnTypes(m_input.get(), m_lookup.get());
        // AppendRows takes inputs and outputs as separate parallel vectors, so the pairs are split
        // here. With no rows, both vectors are empty and AppendRows is still called.
        std::vector<std::string> inputs, outputs;
        for (const auto& [input, output] : rows) {
            inputs.push_back(input);
            outputs.push_back(output);
        }
        m_grid->AppendRows(&inputs, &outputs);
        // Showing the grid and processing events lays out the header and viewport, which
        // ClickTitle and TypeInto rely on.
        m_grid->show();
        QApplication::processEvents();
        return *m_grid;
    }

    // GetCellText takes 1-based rows and columns (1 is input, 2 is output), unlike the model's
    // 0-based indexes.
    RowList Rows() const
    {
        RowList rows;
        for (int row = 1; row <= m_grid->GetRowCount(); ++row)
            rows.emplace_back(m_grid->GetCellText(row, 1), m_grid->GetCellText(row, 2));
        return rows;
    }

    // Only the ids are kept, in the order the boxes were raised, so tests compare whole sequences
    // such as {1389, 1389}.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : m_messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    // Types text into a cell through the grid's editor and presses Enter.
    void TypeInto(int row, int column, const QString& text)
    {
        // The helper takes 1-based coordinates like GetCellText. TypeInto(1, 2, ...) edits model
        // index (0, 1).
        const QModelIndex index = m_grid->Model().index(row - 1, column - 1);
        m_grid->setCurrentIndex(index);
        // edit opens the cell editor, and processEvents lets it appear before it is searched for.
        m_grid->edit(index);
        QApplication::processEvents();
        // If no editor is found, ASSERT_NE returns from this helper only. The calling test goes
        // on, and its own expectations then fail.
        auto* editor = m_grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        // Return commits the edit. This is when the grid checks the text against the column's type
        // and either stores it or refuses it.
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // The click lands on the middle of the 1-based column's title, as a user's would, so sorting
    // goes through the header's own click handling.
    void ClickTitle(int column)
    {
        QHeaderView* header = m_grid->horizontalHeader();
        // The x is the section's left edge in viewport coordinates plus half its width. For column
        // 2 this is section 1's position plus half of section 1's size.
        const int x = header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QApplication::processEvents();
    }

    // Loops that build several grids replace this service per case, so each case starts with no
    // recorded boxes.
    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    std::unique_ptr<CTableLookupGrid> m_grid;
    std::unique_ptr<CRealField> m_input;
    std::unique_ptr<CLookupField> m_lookup;
};

// The titles name the column type in parentheses. Passing null fields drops the suffix and leaves
// the bare titles.
TEST_F(TableLookupGridTest, TitlesNameTheColumnTypes)
{
    CTableLookupGrid& grid = MakeGrid(kFieldNumeric, kFieldCharacter);
    const QStandardItemModel& model = grid.Model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Input Value (Numeric)"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Output Value (Character)"));
    grid.SetColumnTypes(nullptr, nullptr);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Input Value"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Output Value"));
}

// Each case is one edit of one cell. stored tells whether the typed text is kept; message is the
// single box id expected.
struct TypedCase {
    const char* name;
    int inputType;
    int outputType;
    int column;
    QString text;
    bool stored;
    unsigned message; // 0: none
};

class TableLookupTypedCell : public TableLookupGridTest, public testing::WithParamInterface<TypedCase> {};

// A stored edit reads back as typed and is not error-coloured. A refused edit leaves the earlier
// text and keeps the current cell on the edited one.
TEST_P(TableLookupTypedCell, IsStoredOnlyWhenItConverts)
{
    const TypedCase& c = GetParam();
    MakeGrid(c.inputType, c.outputType, {{"1", "old"}});
    // before is "1" for column 1 or "old" for column 2, taken from the single row MakeGrid was
    // given.
    const std::string before = m_grid->GetCellText(1, c.column);
    TypeInto(1, c.column, c.text);
    if (c.stored) {
        // GetCellText returns Windows-1252 bytes, and cp1252::toQString turns them back into text.
        // This lets the euro case compare against the typed U+20AC.
        EXPECT_EQ(cp1252::toQString(m_grid->GetCellText(1, c.column)), c.text);
        EXPECT_FALSE(m_grid->IsErrorCell(1, c.column));
    } else {
        EXPECT_EQ(m_grid->GetCellText(1, c.column), before);
        // The model index is 0-based, so the edited column c.column is index c.column - 1.
        EXPECT_EQ(m_grid->currentIndex(), m_grid->Model().index(0, c.column - 1));
    }
    // Either no box or exactly one box with the case's id is expected; no case expects more than
    // one.
    EXPECT_EQ(MessageIds(), c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
}

// Three blanks in a numeric input are stored without a message, but an empty numeric output is
// refused with 1379. The Omega and arrow cases expect 1294 in either column rather than the
// column's 1377 or 1379, while the euro sign, which Windows-1252 has, is stored. Twenty x's fit
// the character column and twenty-one are refused. The lambda names each instance after its name
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLookupTypedCell,
    testing::Values(TypedCase{"NumberInput", kFieldNumeric, kFieldCharacter, 1, QStringLiteral("42.5"), true, 0},
                    TypedCase{"TextInNumberInput", kFieldNumeric, kFieldCharacter, 1, QStringLiteral("abc"), false,
                              1377},
                    TypedCase{"BlankInput", kFieldNumeric, kFieldCharacter, 1, QStringLiteral("   "), true, 0},
                    TypedCase{"TextInNumberOutput", kFieldCharacter, kFieldNumeric, 2, QStringLiteral("x"), false,
                              1379},
                    TypedCase{"EmptyNumberOutput", kFieldCharacter, kFieldNumeric, 2, QString(), false, 1379},
                    TypedCase{"DateInput", kFieldDate, kFieldCharacter, 1, QStringLiteral("03/15/2024"), true, 0},
                    TypedCase{"BadDateInput", kFieldDate, kFieldCharacter, 1, QStringLiteral("13/45/2024"), false,
                              1377},
                    // Characters that Windows-1252 has no byte for.
                    TypedCase{"OmegaInput", kFieldCharacter, kFieldCharacter, 1, QStringLiteral(u"\u03A9hm"), false,
                              1294},
                    TypedCase{"OmegaOutput", kFieldCharacter, kFieldCharacter, 2, QStringLiteral(u"x\u2192y"), false,
                              1294},
                    TypedCase{"EuroIsWin1252", kFieldCharacter, kFieldCharacter, 2, QStringLiteral(u"5 \u20AC"), true,
                              0},
                    // A character column takes its field's length (20), and no control character.
                    TypedCase{"AsLongAsItsColumn", kFieldCharacter, kFieldCharacter, 1, QString(20, QLatin1Char('x')),
                              true, 0},
                    TypedCase{"LongerThanItsColumn", kFieldCharacter, kFieldCharacter, 1,
                              QString(21, QLatin1Char('x')), false, 1377},
                    TypedCase{"EscapeInOutput", kFieldCharacter, kFieldCharacter, 2,
                              QStringLiteral("a") + QChar(0x1B) + QStringLiteral("b"), false, 1379}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST_F(TableLookupGridTest, CellsThatDoNotConvertShowInTheErrorColour)
{
    // AppendRows colours cells too, not only edits. Row 2's input "x" and row 3's output "y" do
    // not convert to numbers.
    CTableLookupGrid& grid = MakeGrid(kFieldNumeric, kFieldNumeric, {{"1", "2"}, {"x", "3"}, {"4", "y"}, {"", "z"}});
    EXPECT_FALSE(grid.IsErrorCell(1, 1));
    EXPECT_FALSE(grid.IsErrorCell(1, 2));
    EXPECT_TRUE(grid.IsErrorCell(2, 1));
    EXPECT_TRUE(grid.IsErrorCell(3, 2));
    // A row without an input is not a row of the table.
    grid.ColourRows();
    // Row 4 has an empty input, so ColourRows leaves its unconvertible output "z" unmarked.
    EXPECT_FALSE(grid.IsErrorCell(4, 2));
    // Model item (1, 0) is row 2's input "x", drawn in the red expected when keys::kInvalidText
    // holds no colour.
    EXPECT_EQ(grid.Model().item(1, 0)->foreground().color(), QColor(255, 0, 0));
    // The input's type changes: "x" is a good character input now.
    m_input->SetType(kFieldCharacter);
    grid.SetColumnTypes(m_input.get(), m_lookup.get());
    // Only after the input field's type becomes character and SetColumnTypes is called again is
    // "x" rechecked and no longer an error.
    EXPECT_FALSE(grid.IsErrorCell(2, 1));
}

TEST_F(TableLookupGridTest, TheErrorColourComesFromTheSettings)
{
    // The colour is read as "R,G,B" text when the grid is built, so each write is followed by a
    // new MakeGrid.
    settings::writeText(keys::kColors, keys::kInvalidText, "0,0,255");
    MakeGrid(kFieldNumeric, kFieldCharacter, {{"x", "a"}});
    EXPECT_EQ(m_grid->Model().item(0, 0)->foreground().color(), QColor(0, 0, 255));
    // Empty: errors are drawn like any text, and still known as errors.
    settings::writeText(keys::kColors, keys::kInvalidText, "");
    MakeGrid(kFieldNumeric, kFieldCharacter, {{"x", "a"}});
    // With an empty colour, the error cell is drawn in the same colour as the good cell beside it,
    // yet IsErrorCell still reports it. The error state is therefore kept apart from the colour.
    EXPECT_TRUE(m_grid->IsErrorCell(1, 1));
    EXPECT_EQ(m_grid->Model().item(0, 0)->foreground().color(), m_grid->Model().item(0, 1)->foreground().color());
    // Removing the entry lets later tests see the default red again.
    settings::remove(keys::kColors, keys::kInvalidText);
}

// message 0 means the table passes. row and column are the 1-based cell the grid should make
// current when a message is raised.
struct ValidateCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> rows;
    bool ignoreCase;
    unsigned message; // 0: the table passes
    int row;
    int column;
};

class TableLookupValidate : public TableLookupGridTest, public testing::WithParamInterface<ValidateCase> {};

// ValidateTable returns true when it has reported a problem. It raises one box and moves the
// current cell to the cell at fault.
TEST_P(TableLookupValidate, ReportsTheFirstProblemAtItsCell)
{
    const ValidateCase& c = GetParam();
    MakeGrid(kFieldCharacter, kFieldNumeric, c.rows);
    EXPECT_EQ(m_grid->ValidateTable(c.ignoreCase), c.message != 0);
    EXPECT_EQ(MessageIds(), c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
    if (c.message) {
        EXPECT_EQ(m_grid->currentIndex(), m_grid->Model().index(c.row - 1, c.column - 1));
    }
}

// DuplicateLaterThanBadOutput shows which problem is reported first. In a/x, b/1, a/2 with a
// numeric output, the bad output at row 1 column 2 comes before the duplicate "a" at row 3.
// TrailingBlanksDoNotCount makes "abc  " a duplicate of "abc" even with case counted. The
// empty-input row's unconvertible "x" raises nothing, but an empty output in a used row is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableLookupValidate,
    testing::Values(ValidateCase{"AbcAndABCIgnoringCase", {{"abc", "1"}, {"ABC", "2"}}, true, 1378, 2, 1},
                    ValidateCase{"AbcAndABCCaseSensitive", {{"abc", "1"}, {"ABC", "2"}}, false, 0, 0, 0},
                    ValidateCase{"TrailingBlanksDoNotCount", {{"abc", "1"}, {"abc  ", "2"}}, false, 1378, 2, 1},
                    ValidateCase{"DuplicateLaterThanBadOutput", {{"a", "x"}, {"b", "1"}, {"a", "2"}}, true, 1379, 1,
                                 2},
                    // A row with an empty input and an output is ignored.
                    ValidateCase{"EmptyInputIgnored", {{"", "x"}, {"a", "1"}}, true, 0, 0, 0},
                    ValidateCase{"EmptyOutputDoesNotConvert", {{"a", "1"}, {"b", ""}}, true, 1379, 2, 2}),
    [](const testing::TestParamInfo<ValidateCase>& info) { return std::string(info.param.name); });

TEST_F(TableLookupGridTest, NumberInputsAreDuplicatesByValue)
{
    // Numeric inputs are compared as numbers, so "1.50" and "1.5" collide although their texts
    // differ.
    MakeGrid(kFieldNumeric, kFieldCharacter, {{"1.50", "a"}, {"2", "b"}, {"1.5", "c"}});
    EXPECT_TRUE(m_grid->ValidateTable(true));
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1378});
    // The duplicate is reported at its later row: model index (2, 0) is row 3's input.
    EXPECT_EQ(m_grid->currentIndex(), m_grid->Model().index(2, 0));
}

TEST_F(TableLookupGridTest, ReadTableKeepsRowsWithAnInput)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}, {"  ", "lost"}, {"b  ", ""}});
    std::vector<std::string> inputs{"stale"}, outputs{"stale"};
    // The stale entries must be gone afterwards, so ReadTable replaces the vectors rather than
    // appending. The all-blank input row is dropped together with its output "lost". "b  " keeps
    // its trailing blanks, and its empty output is kept as "".
    m_grid->ReadTable(inputs, outputs);
    EXPECT_EQ(inputs, (std::vector<std::string>{"a", "b  "}));
    EXPECT_EQ(outputs, (std::vector<std::string>{"1", ""}));
}

TEST_F(TableLookupGridTest, OutputTitleClickedTwiceSortsDescendingWithInputsAscending)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"c", "x"}, {"b", "y"}, {"a", "x"}, {"d", "z"}});
    ClickTitle(2);
    // The first click sorts outputs ascending. The tie between the two "x" rows is settled by
    // input, so "a" comes before "c".
    EXPECT_EQ(Rows(), (RowList{{"a", "x"}, {"c", "x"}, {"b", "y"}, {"d", "z"}}));
    // The click sorts; it selects nothing.
    EXPECT_TRUE(m_grid->selectionModel()->selectedIndexes().size() <= 1);
    ClickTitle(2);
    // Descending applies to the outputs only. Within the tied "x" rows the inputs stay ascending,
    // with "a" still above "c".
    EXPECT_EQ(Rows(), (RowList{{"d", "z"}, {"b", "y"}, {"a", "x"}, {"c", "x"}}));
    // Another column starts ascending again.
    ClickTitle(1);
    EXPECT_EQ(Rows(), (RowList{{"a", "x"}, {"b", "y"}, {"c", "x"}, {"d", "z"}}));
}

// As text, "10" and "100" would sort before "9.5", and "01/02/2024" before the 2023 dates. Both
// columns sort as values instead.
TEST_F(TableLookupGridTest, SortsNumbersAndDatesAsValues)
{
    MakeGrid(kFieldNumeric, kFieldDate,
             {{"10", "12/01/2023"}, {"9.5", "01/02/2024"}, {"100", "11/30/2023"}, {"", "x"}});
    ClickTitle(1);
    // Sorting the numeric input ascending puts the row with an empty input first.
    EXPECT_EQ(Rows(), (RowList{
                          {"", "x"}, {"9.5", "01/02/2024"}, {"10", "12/01/2023"}, {"100", "11/30/2023"}}));
    ClickTitle(2);
    // The date column starts ascending as a new column. The dates run from 11/30/2023 to
    // 01/02/2024, and "x", which is not a date, comes last.
    EXPECT_EQ(Rows(), (RowList{
                          {"100", "11/30/2023"}, {"10", "12/01/2023"}, {"9.5", "01/02/2024"}, {"", "x"}}));
}

TEST_F(TableLookupGridTest, PasteOfThreeLinesOfThreeCellsAtRowTwo)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // The current cell is row 2's input and nothing is selected. This is the case where the paste
    // starts at the current row.
    m_grid->setCurrentIndex(m_grid->Model().index(1, 0));
    ASSERT_TRUE(m_grid->GetSelectedRows().empty());
    // Both \r\n and \n end lines, and the final line end adds no empty row.
    EXPECT_TRUE(m_grid->PasteText(QStringLiteral("p\tq\tr  \r\ns  \tt\tu\nv\tw\tx\r\n")));
    // Row 2 overwritten, two rows inserted below it, the third cells dropped.
    EXPECT_EQ(Rows(), (RowList{
                          {"a", "1"}, {"p", "q"}, {"s", "t"}, {"v", "w"}, {"c", "3"}}));
    // After the paste the current cell is still row 2's input, nothing is selected, and no box was
    // raised.
    EXPECT_EQ(m_grid->currentIndex(), m_grid->Model().index(1, 0));
    EXPECT_TRUE(m_grid->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(MessageIds().empty());
}

TEST_F(TableLookupGridTest, PasteReplacesSelectedRowsAndStartsAtTheCurrentColumn)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // With row 2 selected, the paste replaces that row. The second line becomes a new row inserted
    // after it, and "c" is pushed down.
    m_grid->selectRow(1);
    ASSERT_EQ(m_grid->GetSelectedRows(), std::vector<int>{2});
    EXPECT_TRUE(m_grid->PasteText(QStringLiteral("p\tq\nr\ts")));
    EXPECT_EQ(Rows(), (RowList{{"a", "1"}, {"p", "q"}, {"r", "s"}, {"c", "3"}}));

    // From the output column only one cell of each line is taken.
    m_grid->setCurrentIndex(m_grid->Model().index(0, 1));
    EXPECT_TRUE(m_grid->PasteText(QStringLiteral("x\ty\nz")));
    EXPECT_EQ(Rows(), (RowList{
                          {"a", "x"}, {"", "z"}, {"p", "q"}, {"r", "s"}, {"c", "3"}}));
}

TEST_F(TableLookupGridTest, CtrlVAndShiftInsertPasteTheClipboard)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}});
    // Both key paths read the system clipboard, so each paste first sets its text. The trailing
    // newline yields one row.
    QApplication::clipboard()->setText(QStringLiteral("k\tv\n"));
    m_grid->setCurrentIndex(m_grid->Model().index(0, 0));
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Rows(), (RowList{{"k", "v"}}));
    QApplication::clipboard()->setText(QStringLiteral("w\tz"));
    // With no current cell, the Shift+Insert paste goes above the existing row.
    m_grid->setCurrentIndex({});
    QTest::keyClick(m_grid.get(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Rows(), (RowList{{"w", "z"}, {"k", "v"}}));
}

TEST_F(TableLookupGridTest, PasteWithoutCurrentCellInsertsAtTheTop)
{
    MakeGrid(kFieldNumeric, kFieldCharacter, {{"1", "a"}});
    m_grid->setCurrentIndex({});
    // With no current cell, the pasted line is inserted at the top.
    EXPECT_TRUE(m_grid->PasteText(QStringLiteral("x\tb")));
    EXPECT_EQ(Rows(), (RowList{{"x", "b"}, {"1", "a"}}));
    // Pasted cells are coloured as typed ones would be.
    EXPECT_TRUE(m_grid->IsErrorCell(1, 1));
    // Empty text pastes nothing, and PasteText returns false.
    EXPECT_FALSE(m_grid->PasteText(QString()));
}

TEST_F(TableLookupGridTest, PasteOfACharacterWithoutWin1252ByteChangesNothing)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}});
    m_grid->setCurrentIndex(m_grid->Model().index(0, 0));
    EXPECT_FALSE(m_grid->PasteText(QStringLiteral(u"p\tq\nr\t\u0416")));
    EXPECT_EQ(Rows(), (RowList{{"a", "1"}}));
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1294});
}

// A value with letters Windows-1252 lacks, typed or pasted into either
// column, is refused by the message that names them; a paste also names
// the line that holds it.
TEST_F(TableLookupGridTest, AValueWithLettersOutsideTheCharacterSetIsRefusedNamingThem)
{
    // named holds the characters the message is expected to list. The "ó" in the text has a
    // Windows-1252 byte, so it is absent from named.
    struct Case {
        const char* what;
        bool pasted;
        int column;
        QString text;
        QString named;
    };
    const QString lodz = QStringLiteral(u"Geschirr \u0141\u00f3d\u017a");
    const QString named = QStringLiteral(u"\u0141\u017a");
    const Case cases[] = {
        {"typed output", false, 2, lodz, named},
        {"typed input", false, 1, lodz, named},
        {"pasted output", true, 2, QStringLiteral("k\tv\nk2\t") + lodz, named},
        {"pasted input", true, 1, QStringLiteral("k\tv\n") + lodz + QStringLiteral("\tv"), named},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}});
        // A fresh recorder per case makes the single-id assertion see only this case's box.
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        if (c.pasted) {
            m_grid->setCurrentIndex(m_grid->Model().index(0, 0));
            QApplication::clipboard()->setText(c.text);
            QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
        } else {
            TypeInto(1, c.column, c.text);
        }
        EXPECT_EQ(Rows(), (RowList{{"a", "1"}})) << "nothing stored";
        ASSERT_EQ(MessageIds(), std::vector<unsigned>{1294});
        const MessageRequest box = m_messages->boxes().back();
        const QString shown = QString::fromStdString(box.typedText);
        if (c.pasted) {
            EXPECT_TRUE(shown.endsWith(QStringLiteral("\n\nThe value is on line 2 of the pasted text. Nothing was pasted.")))
                << box.typedText;
            MessageRequest first = box;
            // section keeps the text before the first blank line, so the helper checks the same
            // kind of text a typed refusal shows.
            first.typedText = shown.section(QStringLiteral("\n\n"), 0, 0).toStdString();
            EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(first, c.named));
        } else {
            EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(box, c.named));
        }
    }
}

// A paste refused for one cell among thousands of lines says which line
// holds it: nothing is pasted, so no cell of the grid can show it.
TEST_F(TableLookupGridTest, ARefusedPasteNamesTheLineOfTheValue)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}});
    QString text;
    for (int line = 1; line <= 3002; ++line) {
        text += QStringLiteral("k%1\t").arg(line);
        text += line == 2718 ? QString(3000, QLatin1Char('z')) : QStringLiteral("v");
        text += QStringLiteral("\r\n");
    }
    m_grid->setCurrentIndex(m_grid->Model().index(0, 0));
    QApplication::clipboard()->setText(text);
    QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Rows(), (RowList{{"a", "1"}}));
    ASSERT_EQ(MessageIds(), std::vector<unsigned>{1379});
    // The first paragraph is the string-table text for 1379 that the page tests pin word for word.
    EXPECT_EQ(ShownText(m_messages->boxes().back()).toStdString(),
              QStringLiteral("Invalid output value. The given value cannot be converted into the data type of the "
                             "output field.\n\nThe value is on line 2718 of the pasted text. Nothing was pasted.").toStdString());
}

// Each case pastes one or two lines at row 1's input into a new grid with a fresh recorder.
TEST_F(TableLookupGridTest, APastedCellIsBoundedByItsColumnAndTakesNoControlCharacter)
{
    // Both columns are Character(20) (a numeric input column for the last cases).
    struct Case {
        const char* what;
        int inputType;
        QString text;
        unsigned message;   // 0: pasted
    };
    // Twenty x's fill the character input exactly. One more character is refused, but trailing
    // blanks beyond it are not counted.
    const QString twenty(20, QLatin1Char('x'));
    // A control character (NUL, escape or DEL) is refused with the message of the column it is in.
    // A numeric input does not use the field's length of 20: 8191 digits pass and 8192 are
    // refused.
    const Case cases[] = {
        {"input of the column's length", kFieldCharacter, twenty + QStringLiteral("\tv"), 0},
        {"trailing blanks do not count", kFieldCharacter, twenty + QStringLiteral("   \tv"), 0},
        {"input one longer", kFieldCharacter, twenty + QStringLiteral("y\tv"), 1377},
        {"output one longer", kFieldCharacter, QStringLiteral("k\t") + twenty + QStringLiteral("y"), 1379},
        {"a huge output on a later line", kFieldCharacter,
         QStringLiteral("k\tv\nk2\t") + QString(5'000'000, QLatin1Char('z')), 1379},
        {"NUL in an input", kFieldCharacter, QStringLiteral("a") + QChar(0) + QStringLiteral("b\tv"), 1377},
        {"escape in an output", kFieldCharacter, QStringLiteral("k\tv") + QChar(0x1B) + QStringLiteral("[2J"), 1379},
        {"DEL in an output", kFieldCharacter, QStringLiteral("k\tv") + QChar(0x7F), 1379},
        {"a number column takes what the work database holds", kFieldNumeric,
         QString(8191, QLatin1Char('1')) + QStringLiteral("\tv"), 0},
        {"and no more", kFieldNumeric, QString(8192, QLatin1Char('1')) + QStringLiteral("\tv"), 1377},
    };
    for (const Case& c : cases) {
        MakeGrid(c.inputType, kFieldCharacter, {{"a", "1"}});
        m_messages = std::make_shared<RecordingMessageService>();
        SetMessageService(m_messages);
        m_grid->setCurrentIndex(m_grid->Model().index(0, 0));
        QApplication::clipboard()->setText(c.text);
        QTest::keyClick(m_grid.get(), Qt::Key_V, Qt::ControlModifier);
        if (c.message == 0) {
            EXPECT_TRUE(MessageIds().empty()) << c.what;
            EXPECT_EQ(m_grid->GetCellText(1, 2), "v") << c.what;
            // For accepted cases the stored input must fit CellTextLimit(1). This also holds in
            // the case with trailing blanks beyond the twentieth character.
            EXPECT_LE(m_grid->GetCellText(1, 1).size(), m_grid->CellTextLimit(1)) << c.what;
            continue;
        }
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{c.message}) << c.what;
        EXPECT_EQ(Rows(), (RowList{{"a", "1"}})) << c.what << ": nothing pasted";
    }
}

// Lines are inserted at the top until the grid holds kMaxLookupRows rows. The rest are left out
// with one 1389 box, and PasteText still returns true.
TEST_F(TableLookupGridTest, AMillionLinePasteStopsAtTheRowBound)
{
    MakeGrid(kFieldCharacter, kFieldCharacter);
    QString text;
    const QString line = QStringLiteral("k\tv\n");
    // Reserving the whole length first keeps the million appends from reallocating repeatedly.
    text.reserve(line.size() * 1'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        text += line;
    m_grid->setCurrentIndex({});
    EXPECT_TRUE(m_grid->PasteText(text));
    EXPECT_EQ(m_grid->GetRowCount(), static_cast<int>(kMaxLookupRows));
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1389});
}

TEST_F(TableLookupGridTest, RowsStopAtTheBoundWithAMessage)
{
    MakeGrid(kFieldNumeric, kFieldCharacter);
    std::vector<std::string> inputs;
    // The loop stops two short of the bound, so AppendRows returns kMaxLookupRows - 2 and two rows
    // are free.
    for (std::size_t k = 0; k + 2 < kMaxLookupRows; ++k)
        inputs.push_back(std::to_string(k));
    EXPECT_EQ(m_grid->AppendRows(&inputs, nullptr), static_cast<int>(kMaxLookupRows) - 2);
    EXPECT_EQ(m_grid->GetFreeRows(), 2);

    // Three new lines, room for two: the last is left out, with the bound.
    m_grid->setCurrentIndex({});
    // Three lines with room for two: "a" and "b" are inserted at the top, the first appended row
    // "0" moves to row 3, and "c" is left out.
    EXPECT_TRUE(m_grid->PasteText(QStringLiteral("a\nb\nc\n")));
    EXPECT_EQ(m_grid->GetRowCount(), static_cast<int>(kMaxLookupRows));
    EXPECT_EQ(m_grid->GetCellText(1, 1), "a");
    EXPECT_EQ(m_grid->GetCellText(2, 1), "b");
    EXPECT_EQ(m_grid->GetCellText(3, 1), "0");
    ASSERT_EQ(MessageIds(), std::vector<unsigned>{1389});
    // The 1389 text given to the message service includes "10000".
    EXPECT_NE(m_messages->boxes().back().text.find("10000"), std::string::npos);

    // On a full grid AppendRows adds nothing and returns 0, and AddRow adds no row either. Between
    // the two calls exactly one more 1389 box is raised.
    EXPECT_EQ(m_grid->AppendRows(&inputs, nullptr), 0);
    m_grid->AddRow("x", "y");
    EXPECT_EQ(m_grid->GetRowCount(), static_cast<int>(kMaxLookupRows));
    EXPECT_EQ(MessageIds(), (std::vector<unsigned>{1389, 1389}));
}

// The row-number column keeps the base's width for a few rows and widens
// for the numbers of a full table, so that "10000" is not cut to "10".
TEST_F(TableLookupGridTest, TheRowNumberColumnShowsTheLargestRowNumberWhole)
{
    // With two rows, the row-number header keeps CBaseGrid::kRowHeaderWidth.
    MakeGrid(kFieldNumeric, kFieldCharacter, {{"1", "a"}, {"2", "b"}});
    const QHeaderView* header = m_grid->verticalHeader();
    EXPECT_EQ(header->width(), CBaseGrid::kRowHeaderWidth);

    std::vector<std::string> inputs;
    // The rows appended here hold inputs 3 through kMaxLookupRows, filling the grid to the bound.
    for (std::size_t k = 2; k < kMaxLookupRows; ++k)
        inputs.push_back(std::to_string(k + 1));
    ASSERT_EQ(m_grid->AppendRows(&inputs, nullptr), static_cast<int>(kMaxLookupRows) - 2);
    QApplication::processEvents();
    const QString largest = QString::number(kMaxLookupRows);
    // The full grid's header must be wider than the text of the largest row number in its own
    // font.
    EXPECT_GT(header->width(), header->fontMetrics().horizontalAdvance(largest));

    // Back to a few rows: back to the base's width.
    std::vector<int> rows;
    // This collects 1-based rows 3 through the last, leaving the two original rows.
    for (int row = 3; row <= m_grid->GetRowCount(); ++row)
        rows.push_back(row);
    m_grid->DeleteRows(rows);
    QApplication::processEvents();
    EXPECT_EQ(header->width(), CBaseGrid::kRowHeaderWidth);
}

TEST_F(TableLookupGridTest, DeleteRowsRemovesTheSelectedRows)
{
    MakeGrid(kFieldCharacter, kFieldCharacter, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
    // Rows are 1-based and may come in any order. 0 and 9 name no row of the four and are ignored,
    // so only rows 2 and 4 go.
    m_grid->DeleteRows({4, 2, 0, 9});
    EXPECT_EQ(Rows(), (RowList{{"a", "1"}, {"c", "3"}}));
}

} // namespace
