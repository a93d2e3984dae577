// Variable-length fields in the page analysis of consecutive cached pages: a
// field still open at a page's end goes on over the break only while its record
// does; a record starting on the next page highlights its field once.

#include "ReportFixture.h"

#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "engine/LevelArray.h"
#include "tests/support/ReportPages.h"
#include "engine/PageCache.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"
#include "tests/engine/FieldTestSupport.h"

#include <ostream>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// One parameter set for the page test. `name` is the test-name suffix and the printed parameter.
// `recordLines` is the line count given to the "INVOICE" record level. `pages` holds the lines of
// each page of the generated report. Its outer size must equal the size of `segments`, which holds
// the expected `Segments()` string per page.
struct PagesCase {
    const char* name;
    int recordLines;
    std::vector<std::vector<std::string>> pages;
    // Per page, the fields highlighted on each line: lines split by '|',
    // a line's fields by ','.
    std::vector<std::string> segments;
};

// GoogleTest calls this to print a parameter in failure output; printing only the name keeps the
// nested page vectors out of every message.
void PrintTo(const PagesCase& c, std::ostream* out) { *out << c.name; }

const std::vector<PagesCase>& Cases()
{
    static const std::vector<PagesCase> cases = {
        {"EachPageStartsARecord",
         2,
         {{"INVOICE 4711   DATE 2024-01-05", "  CUSTOMER Smith     NOTES: paid in full", "ORDER 99", "footer line"},
          {"INVOICE 4712   DATE 2024-01-05", "  CUSTOMER Smith     NOTES: paid in full", "ORDER 99", "footer line"},
          {"INVOICE 4713   DATE 2024-01-05", "  CUSTOMER Jones     NOTES: due", "ORDER 12"}},
         {"|Customer,Notes|Notes|Notes", "|Customer,Notes|Notes|Notes", "|Customer,Notes|Notes"}},
        {"RecordGoesOnOverTheBreak",
         3,
         {{"footer line", "INVOICE 4711   DATE 2024-01-05", "  CUSTOMER Smith     NOTES: paid in full"},
          {"                            and thanked", "ORDER 99", "INVOICE 4712", "  CUSTOMER Jones     NOTES: due"}},
         {"||Customer,Notes", "Notes|Notes||Customer,Notes"}},
    };
    return cases;
}

// Joins the report fixture's per-test folder, message service and cleared level array with one
// `PagesCase` parameter.
class VariableFieldPagesTest : public ReportFixture, public testing::WithParamInterface<PagesCase> {
protected:
    // The base `SetUp` must run first because it clears the level array and input settings that
    // are filled below. All fields must be in the table before `UpdateRecordLayout`,
    // `RebuildTemplateFieldLists` and `env.Prepare` read it.
    void SetUp() override
    {
        ReportFixture::SetUp();
        const PagesCase& c = GetParam();
        bool wasOpen = false;
        // The report is opened through `list`, so that the test body's `GRPages(&list)` and
        // `GetCurrentFileId()` read this same file.
        ExternalFile* file =
            list.OpenCurrentFile(dir.write("invoices.txt", testsupport::ReportPagesText(c.pages)).string(), wasOpen);
        ASSERT_NE(file, nullptr);
        // A page far beyond the end must be refused; the total page count must then equal the
        // number of page vectors in the case.
        EXPECT_FALSE(file->GoToPage(1000));
        ASSERT_EQ(file->GetTotalPages(), static_cast<int>(c.pages.size()));

        // Level 1 is the record whose trap is the mask "INVOICE"; every line that matches it
        // starts a new record.
        PlLevel& record = GetLevelArray()[1];
        record.SetMask("INVOICE");
        record.SetNoOfLines(c.recordLines);
        record.SetVisible(true);
        AddField(fieldtest::MakeReal("Customer", kFieldCharacter, 1, 1, 11, 5));
        // No stop rule: the notes run until another record's trap.
        auto notes = fieldtest::MakeReal("Notes", kFieldCharacter, 1, 1, 28, 12, 254);
        auto rules = std::make_unique<CVariableInfo>();
        rules->SetStartType(kStartLineNumber);
        rules->SetStopType(kStopNone);
        notes->SetVariableInfo(std::move(rules));
        AddField(std::move(notes));
        // The record layout and the per-level template field lists are rebuilt only after both
        // fields are added, so both Customer and Notes appear in them.
        table.UpdateRecordLayout();
        RebuildTemplateFieldLists(GetLevelArray(), &table);
        env.fields = &table;
        // Taken from the table as built; the assertion below stops the test if Notes was not
        // registered as a variable field, since the cases would otherwise test nothing variable.
        env.hasVariableFields = HasVariableFields();
        env.Prepare();
        ASSERT_TRUE(env.hasVariableFields);
    }
    // `table.AddField` takes a `CTableField` pointer by reference, so the real field is first
    // moved into a base-class pointer.
    void AddField(std::unique_ptr<CRealField> field)
    {
        std::unique_ptr<CTableField> base = std::move(field);
        ASSERT_TRUE(table.AddField(base, -1, 0, false));
    }
    static std::string Segments(const PlPage& page)
    {
        std::string shown;
        for (int l = 1; l <= page.GetLineCount(); ++l) {
            if (l > 1)
                shown += '|';
            const PlLine* line = page.GetLine(l);
            for (int s = 0; s < line->GetSegmentCount(); ++s)
                shown += (s > 0 ? "," : "") + line->GetSegmentField(s)->GetName();
        }
        return shown;
    }

    CExtFileList list;
    CReportDB table;
    PageAnalysisEnv env;
};

} // namespace

// Loads every page of the file into the cache window plus a spare copy of the last page, analyses
// them, and checks each page. It then analyses again through `ReclassifyPages` and checks that the
// result is unchanged, spare page included.
TEST_P(VariableFieldPagesTest, EachFieldIsHighlightedOnceOnEveryPage)
{
    const PagesCase& c = GetParam();
    const int last = static_cast<int>(c.pages.size());
    GRPages pages(&list);
    CGPageCache& cache = pages.GetCache();
    cache.SetFileId(list.GetCurrentFileId());
    // The window covers pages 1 to last, so the break between each pair of consecutive pages is
    // inside one analysis.
    cache.LoadPagesForBox(1, last);
    // The spare page holds the last page again, which is why its expected string is
    // `segments.back()`.
    ASSERT_TRUE(pages.LoadSparePage(last));
    AnalyzeCachedPages(cache, env);
    for (int p = 1; p <= last; ++p) {
        const PlPage* page = cache.GetPage(p);
        ASSERT_TRUE(page && page->IsAnalysed()) << p;
        EXPECT_EQ(Segments(*page), c.segments[static_cast<size_t>(p - 1)]) << "page " << p;
    }

    // Analysed again, the window and the spare page beside it show the same.
    pages.ReclassifyPages(env);
    // A second analysis of pages already analysed must give exactly the first result on every
    // page.
    for (int p = 1; p <= last; ++p)
        EXPECT_EQ(Segments(*cache.GetPage(p)), c.segments[static_cast<size_t>(p - 1)]) << "again, page " << p;
    ASSERT_TRUE(cache.GetSparePage()->IsAnalysed());
    EXPECT_EQ(Segments(*cache.GetSparePage()), c.segments.back()) << "the spare page";
}

// Each instance is named after its case, so names must be valid test-name characters; the two
// cases need distinct names.
INSTANTIATE_TEST_SUITE_P(Pages, VariableFieldPagesTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.name); });
