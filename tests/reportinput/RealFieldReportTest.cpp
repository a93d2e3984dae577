// Report fields cut from a real report read through the page-source library:
// fixed, floating and variable-length fields, the page analysis on the view's
// page cache (a variable-length field continued across a page break) and the
// hierarchy wizard reading through the cache's spare page.

#include "ReportFixture.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "engine/LevelArray.h"
#include "engine/PageCache.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/TreeWiz.h"
#include "engine/VariableInfo.h"
#include "tests/engine/FieldTestSupport.h"

#include <map>

using namespace tarnwick;

namespace {

// A line with each text placed at its column.
std::string Place(std::initializer_list<std::pair<int, std::string>> parts)
{
    // Pads with blanks up to each column, then overwrites from it: Place({{0, "ITEM"}, {5,
    // "Widget"}}) gives "ITEM " and then "Widget" from column 5; a later part that overlaps an
    // earlier one replaces its characters.
    std::string line;
    for (const auto& [column, text] : parts) {
        if (line.size() < static_cast<size_t>(column))
            line.resize(static_cast<size_t>(column), ' ');
        line.replace(static_cast<size_t>(column), text.size(), text);
    }
    return line;
}

class RealFieldReportTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        // Page 1 has 5 lines and page 2 has 6, so the report has the 11 lines the first test
        // checks; the prices end at column 25 whatever their length.
        const std::vector<std::string> page1 = {
            Place({{0, "INVOICE"}, {8, "1001"}, {15, "ACME Corp"}}),
            Place({{0, "ITEM"}, {5, "Widget"}, {17, "3"}, {21, "12.50"}}),
            Place({{0, "ITEM"}, {5, "Gadget"}, {17, "1"}, {22, "7.25"}}),
            "NOTE",
            "    first note line",
        };
        const std::vector<std::string> page2 = {
            "    second note line",
            "",
            "TOTAL   44.75",
            Place({{0, "INVOICE"}, {8, "1002"}, {15, "Beta Ltd"}}),
            Place({{0, "ITEM"}, {5, "Sprocket"}, {17, "2"}, {22, "3.00"}}),
            "   TOTAL    6.00",
        };
        std::string text;
        for (const auto& line : page1)
            text += line + "\r\n";
        // A form feed starts page 2; every line ends in CRLF.
        text += "\f";
        for (const auto& line : page2)
            text += line + "\r\n";
        bool wasOpen = false;
        file = list.OpenCurrentFile(dir.write("invoices.txt", text).string(), wasOpen);
        ASSERT_NE(file, nullptr);
        // Walking past the end completes the page index, and with it the page count.
        EXPECT_FALSE(file->GoToPage(1000));
        ASSERT_EQ(file->GetTotalPages(), 2);

        CLevelArray& levels = GetLevelArray();
        // Template 1 matches INVOICE, 2 ITEM, 3 NOTE spanning four lines and 4 TOTAL, which is
        // floating so its fields are placed from a trap in the line rather than a fixed column.
        Define(1, "INVOICE", 1);
        Define(2, "ITEM", 1);
        Define(3, "NOTE", 4);
        Define(4, "TOTAL", 1);
        levels[4].SetFloating(true);

        // Invoice is read from column 8 for 4 characters, where Place put "1001"; Customer from
        // column 15, Item from 5, Qty from 17, and Price from 20 over 6 columns so both "12.50" at
        // 21 and "7.25" at 22 fall inside.
        AddField(fieldtest::MakeReal("Invoice", kFieldNumeric, 1, 0, 8, 4));
        AddField(fieldtest::MakeReal("Customer", kFieldCharacter, 1, 0, 15, 10));
        AddField(fieldtest::MakeReal("Item", kFieldCharacter, 2, 0, 5, 10));
        AddField(fieldtest::MakeReal("Qty", kFieldNumeric, 2, 0, 17, 3));
        AddField(fieldtest::MakeReal("Price", kFieldNumeric, 2, 0, 20, 6, 8, 2));
        auto total = fieldtest::MakeReal("Total", kFieldNumeric, 4, 0, 8, 8, 10, 2);
        total->SetFloat(true, 1, 7, 1);  // seven columns right of the "O"
        AddField(std::move(total));
        // The note belongs to template 3 and is read from column 4, where the note lines' text
        // starts after four blanks.
        auto note = fieldtest::MakeReal("Note", kFieldCharacter, 3, 1, 4, 30, 254);
        auto rules = std::make_unique<CVariableInfo>();
        // Collection stops at the first blank field, which page 2's empty second line gives.
        rules->SetStopType(kStopBlankFields);
        rules->SetBlankFieldCount(1);
        note->SetVariableInfo(std::move(rules));
        AddField(std::move(note));
        // The record layout is brought up to date after every field is added, so GetRecordLength
        // in the tests covers them all.
        table.UpdateRecordLayout();
        RebuildTemplateFieldLists(levels, &table);
    }

    void Define(int level, const std::string& mask, int lines)
    {
        PlLevel& record = GetLevelArray()[level];
        record.SetMask(mask);
        record.SetNoOfLines(lines);
        record.SetVisible(true);
    }
    void AddField(std::unique_ptr<CRealField> field)
    {
        // The table takes a base-class pointer by reference, so the real field is converted first;
        // on success the table owns it.
        std::unique_ptr<CTableField> base = std::move(field);
        ASSERT_TRUE(table.AddField(base, -1, 0, false));
    }
    // The cast holds because every field this fixture adds comes from MakeReal.
    CRealField* Field(const char* name) { return static_cast<CRealField*>(table.FindField(name)); }

    // Every line of the report in order, read through the cache page by page.
    std::vector<std::string> ReadAllLines(CGPageCache& cache)
    {
        std::vector<std::string> lines;
        const int pages = file->GetTotalPages();
        for (int p = 1; p <= pages; ++p) {
            EXPECT_TRUE(cache.LoadSparePage(p));
            const PlPage* page = cache.GetSparePage();
            for (int l = 1; l <= page->GetLineCount(); ++l)
                lines.push_back(page->GetLine(l)->GetText());
        }
        return lines;
    }

    Variant ValueOf(CRealField& field, const std::string& record)
    {
        // The fake context hands the evaluator the record just filled, so a field is evaluated
        // from its own bytes in that record.
        fieldtest::FakeContext context;
        context.hasRecord = true;
        context.record = record;
        Variant value;
        EXPECT_TRUE(field.Evaluate(value, &context));
        return value;
    }

    CExtFileList list;
    ExternalFile* file = nullptr;
    CReportDB table;
};

} // namespace

TEST_F(RealFieldReportTest, FixedAndFloatingFieldsFromMatchedLines)
{
    CGPageCache cache(&list);
    cache.SetFileId(list.GetCurrentFileId());
    const std::vector<std::string> lines = ReadAllLines(cache);
    ASSERT_EQ(lines.size(), 11u);

    // A record of blanks the length of the layout; each matched line's fields are written into it
    // before being read back.
    std::string record(static_cast<size_t>(table.GetRecordLength()), ' ');
    std::vector<std::string> invoices, items, totals;
    const CLevelArray& levels = GetLevelArray();
    for (const std::string& line : lines) {
        // Each line is tried against templates 1, 2 and 4 in that order; NOTE lines, note text and
        // blank lines match none and are skipped.
        if (levels[1].Matches(line)) {
            for (const char* name : {"Invoice", "Customer"}) {
                Field(name)->SetTextLine(&line);
                ASSERT_TRUE(Field(name)->Extract(record));
            }
            invoices.push_back(std::to_string(static_cast<int>(ValueOf(*Field("Invoice"), record).asNumber())) +
                               "/" + ValueOf(*Field("Customer"), record).asText());
        } else if (levels[2].Matches(line)) {
            for (const char* name : {"Item", "Qty", "Price"}) {
                Field(name)->SetTextLine(&line);
                ASSERT_TRUE(Field(name)->Extract(record));
            }
            items.push_back(ValueOf(*Field("Item"), record).asText() + "x" +
                            std::to_string(static_cast<int>(ValueOf(*Field("Qty"), record).asNumber())) + "@" +
                            std::to_string(ValueOf(*Field("Price"), record).asNumber()).substr(0, 5));
        } else if (levels[4].Matches(line)) {
            CRealField& total = *Field("Total");
            int start = 0, length = 0;
            // The floating total's start and length come from the trap: in "TOTAL   44.75" the O
            // is column 1, seven further is column 8, where "44.75" starts.
            ASSERT_TRUE(levels[4].PlaceFloatingField(line, total.GetFloatAnchor(), total.GetFloatOffset(),
                                                     total.GetFloatEndAnchor(), total.GetWidth(), total.GetOffset(),
                                                     start, length));
            total.SetTextLine(&line);
            ASSERT_TRUE(total.ExtractRange(record, start, length));
            totals.push_back(std::to_string(ValueOf(total, record).asNumber()).substr(0, 5));
        }
    }
    EXPECT_EQ(invoices, (std::vector<std::string>{"1001/ACME Corp", "1002/Beta Ltd"}));
    // Item is a ten-character field, so "Widget" keeps four trailing blanks.
    EXPECT_EQ(items, (std::vector<std::string>{"Widget    x3@12.50", "Gadget    x1@7.250", "Sprocket  x2@3.000"}));
    // 44.75 prints as "44.75" and 6 as "6.000" once cut to five characters.
    EXPECT_EQ(totals, (std::vector<std::string>{"44.75", "6.000"}));
}

TEST_F(RealFieldReportTest, VariableLengthFieldAcrossThePageBreak)
{
    CGPageCache cache(&list);
    cache.SetFileId(list.GetCurrentFileId());
    const std::vector<std::string> lines = ReadAllLines(cache);

    // The record of NOTE starts at the NOTE line; the rules collect until a blank field.
    CVariableInfo& rules = *Field("Note")->GetVariableInfo();
    // The capture is reset before use so no text from an earlier run leaks into this one.
    rules.ResetCapture();
    size_t at = 0;
    while (at < lines.size() && lines[at] != "NOTE")
        ++at;
    ASSERT_LT(at, lines.size());
    for (; at < lines.size(); ++at) {
        // Until the rules have started, lines that do not start the record are passed over.
        if (!rules.IsStarted() && !rules.CheckStart(lines[at]))
            continue;
        if (rules.CheckStop(lines[at], true))
            break;
        rules.AppendLine(lines[at]);
    }
    rules.TrimTrailingLines();
    EXPECT_EQ(rules.GetText(), "first note line\r\nsecond note line");
    std::string record(static_cast<size_t>(table.GetRecordLength()), ' ');
    // The expected text is 33 characters: 15 for the first line, 2 for CRLF and 16 for the second.
    Field("Note")->SetTextLine(&lines[0]);
    ASSERT_TRUE(Field("Note")->Extract(record));
    EXPECT_EQ(ValueOf(*Field("Note"), record).asText().substr(0, 33), "first note line\r\nsecond note line");
}

TEST_F(RealFieldReportTest, PageAnalysisOnTheViewsCache)
{
    CGPageCache cache(&list);
    cache.SetFileId(list.GetCurrentFileId());
    // Both pages are put in the window so the analysis can carry state from page 1 into page 2.
    cache.LoadPagesForBox(1, 2);
    PageAnalysisEnv env;
    env.fields = &table;
    env.hasVariableFields = HasVariableFields();
    env.Prepare();
    ASSERT_TRUE(env.hasVariableFields);
    AnalyzeCachedPages(cache, env);
    PlPage* first = cache.GetPage(1);
    PlPage* second = cache.GetPage(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->IsAnalysed());
    EXPECT_TRUE(second->IsAnalysed());

    // Fixed fields are highlighted on their record lines.
    std::map<std::string, int> segments;
    // Fields are counted by name over every segment of page 1: one invoice line, two item lines
    // and one note text line.
    for (int l = 1; l <= first->GetLineCount(); ++l)
        for (int s = 0; s < first->GetLine(l)->GetSegmentCount(); ++s)
            ++segments[first->GetLine(l)->GetSegmentField(s)->GetName()];
    EXPECT_EQ(segments["Invoice"], 1);
    EXPECT_EQ(segments["Item"], 2);
    EXPECT_EQ(segments["Note"], 1);
    EXPECT_EQ(first->GetLine(4)->GetLevelLine(3), 0);
    EXPECT_EQ(first->GetLine(5)->GetLevelLine(3), 1);
    EXPECT_EQ(first->GetState().GetOpenVariableLine(3), 4);

    // The note goes on over the page break and stops at the blank line.
    EXPECT_EQ(second->GetLine(1)->GetLevelLine(3), 2);
    ASSERT_EQ(second->GetLine(1)->GetSegmentCount(), 1);
    EXPECT_EQ(second->GetLine(1)->GetSegmentField(0)->GetName(), "Note");
    // Page 2's empty second line ends the note and carries no segment.
    EXPECT_EQ(second->GetLine(2)->GetSegmentCount(), 0);

    // The floating total is found where the trap slid to.
    int start = 0, length = 0;
    ASSERT_EQ(second->GetLine(6)->GetSegmentCount(), 1);
    second->GetLine(6)->GetSegment(0, start, length);
    // In "   TOTAL    6.00" the O is column 4, seven further is column 11, and the field is 8
    // wide.
    EXPECT_EQ(start, 11);
    EXPECT_EQ(length, 8);
}

TEST_F(RealFieldReportTest, WizardReadsThroughTheSparePage)
{
    CGPageCache cache(&list);
    cache.SetFileId(list.GetCurrentFileId());
    // The reader serves the wizard pages through the cache's spare page, never its window, over
    // the two pages of the report.
    CSparePageReader pages(cache, file->GetTotalPages());
    EXPECT_EQ(pages.GetPageCount(), 2);
    CTreeWiz wizard(pages, nullptr, GetLevelArray());
    int relationship = -1, parent = -1;
    // ITEM falls under INVOICE as one-to-many, since invoice 1001 has two items; TOTAL falls under
    // it as one-to-one.
    wizard.FindParentLevel(2, relationship, parent);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(relationship, kRelationOneToMany);
    wizard.FindParentLevel(4, relationship, parent);
    EXPECT_EQ(parent, 1);
    EXPECT_EQ(relationship, kRelationOneToOne);
    EXPECT_FALSE(wizard.IsOnSameLineEveryPage(1));
    EXPECT_EQ(wizard.GetFirstPosition(4), 256 + 2);
}

TEST_F(RealFieldReportTest, PageOneWithoutItsHeaderIsMatchedFromTheTop)
{
    // Template 0 now matches REPORT, which appears only at the top of page 2 in the file below.
    Define(0, "REPORT", 1);
    bool wasOpen = false;
    ExternalFile* other =
        list.OpenCurrentFile(dir.write("headed.txt", "ITEM a\r\nx\r\n\fREPORT 2\r\nITEM b\r\n").string(), wasOpen);
    ASSERT_NE(other, nullptr);
    CGPageCache cache(&list);
    cache.SetFileId(list.GetCurrentFileId());
    cache.LoadPagesForBox(1, 2);
    EXPECT_FALSE(cache.Page1HasHeader());
    PageAnalysisEnv env;
    env.fields = &table;
    env.Prepare();
    AnalyzeCachedPages(cache, env);
    const PlPage* first = cache.GetPage(1);
    const PlPage* second = cache.GetPage(2);
    ASSERT_TRUE(first && second);
    // Page 1 has no header line, so template 0 is never set on its first line, and the ITEM there
    // is matched as a record from the top.
    EXPECT_EQ(first->GetLine(1)->GetLevelLine(0), kLineNeverSet);
    EXPECT_EQ(first->GetLine(1)->GetLevelLine(2), 0);
    EXPECT_EQ(second->GetLine(1)->GetLevelLine(0), 0);
    // On page 2 the header line takes the header's place and is marked with the page header code
    // for template 2; the ITEM after it starts a record.
    EXPECT_EQ(second->GetLine(1)->GetLevelLine(2), kPageHeaderLineCode);
    EXPECT_EQ(second->GetLine(2)->GetLevelLine(2), 0);
    EXPECT_EQ(second->GetLine(2)->GetSegmentCount(), 3);
}

TEST_F(RealFieldReportTest, ReclassifyPagesAfterTemplatesAndFieldsChange)
{
    GRPages pages(&list);
    CGPageCache& cache = pages.GetCache();
    cache.SetFileId(list.GetCurrentFileId());
    cache.LoadPagesForBox(1, 2);
    // The spare page holds page 2 as well as the window, so both copies must be analysed alike.
    ASSERT_TRUE(pages.LoadSparePage(2));
    PageAnalysisEnv env;
    env.fields = &table;
    env.hasVariableFields = HasVariableFields();
    env.Prepare();

    // Held pages that were never analysed are analysed in page order: the note
    // opened on page 1 goes on over the break, in the window and in the spare.
    pages.ReclassifyPages(env);
    PlPage* first = cache.GetPage(1);
    PlPage* second = cache.GetPage(2);
    PlPage* spare = cache.GetSparePage();
    ASSERT_TRUE(first && second && spare);
    EXPECT_TRUE(first->IsAnalysed() && second->IsAnalysed() && spare->IsAnalysed());
    EXPECT_EQ(second->GetLine(1)->GetLevelLine(3), 2);
    EXPECT_EQ(spare->GetLine(1)->GetLevelLine(3), 2);
    ASSERT_EQ(spare->GetLine(1)->GetSegmentCount(), 1);
    EXPECT_EQ(spare->GetLine(1)->GetSegmentField(0)->GetName(), "Note");

    // The note template's trap changes: analysed pages keep the old marks
    // until they are reclassified.
    GetLevelArray()[3].SetMask("MEMO");
    EXPECT_EQ(first->GetLine(4)->GetLevelLine(3), 0);
    pages.ReclassifyPages(env);
    // With the trap changed, the lines are no longer the note's: they are at or above kNoRecordYet
    // and lose their segments.
    EXPECT_GE(first->GetLine(4)->GetLevelLine(3), kNoRecordYet);
    EXPECT_EQ(first->GetLine(4)->GetSegmentCount(), 0);
    EXPECT_GE(second->GetLine(1)->GetLevelLine(3), kNoRecordYet);
    EXPECT_EQ(second->GetLine(1)->GetSegmentCount(), 0);
    EXPECT_EQ(spare->GetLine(1)->GetSegmentCount(), 0);

    // A new field of the invoice template is highlighted after the next pass,
    // and the restored trap carries the note over the page break again.
    GetLevelArray()[3].SetMask("NOTE");
    // The new Label field reads the seven characters from column 0, which on invoice lines is
    // "INVOICE", so each invoice line now carries three segments.
    AddField(fieldtest::MakeReal("Label", kFieldCharacter, 1, 0, 0, 7));
    // The environment is prepared again so the pass sees the field just added.
    env.Prepare();
    pages.ReclassifyPages(env);
    EXPECT_EQ(first->GetLine(1)->GetSegmentCount(), 3);
    EXPECT_EQ(second->GetLine(4)->GetSegmentCount(), 3);
    EXPECT_EQ(second->GetLine(1)->GetLevelLine(3), 2);
    EXPECT_EQ(spare->GetLine(1)->GetLevelLine(3), 2);
}

TEST_F(RealFieldReportTest, SparePageOfAnotherPageStartsFromAResetState)
{
    GRPages pages(&list);
    CGPageCache& cache = pages.GetCache();
    cache.SetFileId(list.GetCurrentFileId());
    // Only page 2 in the window, and the spare holds page 2 as well: no page
    // before it is held, so nothing carries the note over.
    cache.LoadPagesForBox(2, 2);
    ASSERT_TRUE(pages.LoadSparePage(2));
    PageAnalysisEnv env;
    env.fields = &table;
    env.hasVariableFields = HasVariableFields();
    env.Prepare();
    pages.ReclassifyPages(env);
    const PlPage* spare = cache.GetSparePage();
    ASSERT_TRUE(spare && spare->IsAnalysed());
    EXPECT_GE(spare->GetLine(1)->GetLevelLine(3), kNoRecordYet);
    EXPECT_EQ(spare->GetLine(4)->GetLevelLine(1), 0);
}
