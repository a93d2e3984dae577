// Analyses generated report pages (60 lines each: invoices, items with a
// floating total and a variable-length note) with eight report fields, then
// cuts every field of every matched line into a record and converts it, as
// the extraction does.
//
//   bench_fields [pages]

#include "engine/LevelArray.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Writes 9-line blocks: invoice, four items, NOTE, the note text, a blank line and the total. The
// loop stops once line reaches 54, so each page holds six blocks and 54 lines.
void Fill(PlPage& page, int number)
{
    page.SetPageNumber(number);
    int line = 0;
    auto put = [&](const std::string& text) { page.GetLines().GetLine(++line).SetText(text); };
    char text[128];
    while (line < 54) {
        std::snprintf(text, sizeof text, "INVOICE %06d   CUSTOMER %04d        DATE 12/31/2024", number * 10 + line, line);
        put(text);
        for (int i = 0; i < 4; ++i) {
            std::snprintf(text, sizeof text, "ITEM  PART-%05d   QTY %4d   PRICE %9.2f", line * 7 + i, i + 1, 12.5 * (i + 1));
            put(text);
        }
        put("NOTE");
        put("      delivered to the back door");
        put("");
        std::snprintf(text, sizeof text, "      TOTAL %10.2f", 125.0 + line);
        put(text);
    }
    page.SetLineCount(line);
}

// The width serves both as the field length and as the cut width, and line is the row within the
// field's template.
std::unique_ptr<CTableField> Real(const char* name, int type, int level, int line, int offset, int width, int decimals = 0)
{
    return std::make_unique<CRealField>(name, type, width, decimals, true, level, line, offset, width, nullptr, false,
                                        nullptr, false);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 20000;

    CLevelArray& levels = GetLevelArray();
    // Index 0 is a filler so that the arrays match level numbers 1 to 4. The NOTE template spans
    // three lines.
    const char* masks[] = {"", "INVOICE", "ITEM", "NOTE", "TOTAL"};
    const int lines[] = {0, 1, 1, 3, 1};
    for (int l = 1; l <= 4; ++l) {
        levels[l].SetMask(masks[l]);
        levels[l].SetNoOfLines(lines[l]);
        levels[l].SetVisible(true);
    }
    levels[4].SetFloating(true);

    CReportDB table;
    std::vector<std::unique_ptr<CTableField>> fields;
    fields.push_back(Real("Invoice", kFieldNumeric, 1, 0, 8, 6));
    fields.push_back(Real("Customer", kFieldCharacter, 1, 0, 17, 13));
    fields.push_back(Real("Date", kFieldDate, 1, 0, 42, 10));
    fields.push_back(Real("Part", kFieldCharacter, 2, 0, 6, 10));
    fields.push_back(Real("Qty", kFieldNumeric, 2, 0, 23, 4));
    fields.push_back(Real("Price", kFieldNumeric, 2, 0, 36, 9, 2));
    auto total = Real("Total", kFieldNumeric, 4, 0, 12, 10, 2);
    static_cast<CRealField&>(*total).SetFloat(true, 1, 6, 1);
    fields.push_back(std::move(total));
    auto note = Real("Note", kFieldCharacter, 3, 1, 6, 40);
    auto rules = std::make_unique<CVariableInfo>();
    rules->SetStopType(kStopBlankFields);
    static_cast<CRealField&>(*note).SetVariableInfo(std::move(rules));
    fields.push_back(std::move(note));
    for (auto& field : fields)
        table.AddField(field, -1, 0, false);
    table.UpdateRecordLayout();

    PageAnalysisEnv env;
    env.fields = &table;
    // The analysis needs the field lists rebuilt from the levels and the table before Prepare.
    env.hasVariableFields = RebuildTemplateFieldLists(levels, &table);
    env.Prepare();

    PlPage page;
    PlPage previous;
    long totalLines = 0;
    double analyse = 0;
    double cut = 0;
    long values = 0;
    // One record buffer is shared by all fields. Each field writes into it and is read back at its
    // record offset, so the buffer must be as long as the record layout set by UpdateRecordLayout.
    std::string record(static_cast<size_t>(table.GetRecordLength()), ' ');
    std::vector<CRealField*> byLevel[kLevelCount];
    for (int i = 0; i < table.GetFieldCount(); ++i) {
        auto* real = static_cast<CRealField*>(table.GetField(i));
        if (!real->HasVariableInfo())
            byLevel[real->GetLevel()].push_back(real);
    }
    for (int p = 1; p <= pages; ++p) {
        Fill(page, p);
        totalLines += page.GetLineCount();
        auto start = Clock::now();
        // The page object is reused for every page, so its analysis state is cleared before each
        // Analyze.
        page.GetState().Reset();
        page.Analyze(env);
        analyse += Seconds(start);

        start = Clock::now();
        for (int l = 1; l <= page.GetLineCount(); ++l) {
            const PlLine* line = page.GetLine(l);
            for (int t = 1; t <= 4; ++t) {
                if (line->GetLevelLine(t) != 0)
                    continue;
                for (CRealField* field : byLevel[t]) {
                    field->SetTextLine(&line->GetText());
                    // A floating field's start and length are found on each line from its anchors.
                    // The fixed fields cut at their set offset.
                    if (field->IsFloating()) {
                        int s = 0, n = 0;
                        if (levels[t].PlaceFloatingField(line->GetText(), field->GetFloatAnchor(), field->GetFloatOffset(),
                                                         field->GetFloatEndAnchor(), field->GetWidth(), field->GetOffset(), s, n))
                            field->ExtractRange(record, s, n);
                    } else {
                        field->Extract(record);
                    }
                    // Converts just this field's slice of the record by its type, length and
                    // decimals, as the extraction would.
                    const Variant value = ConvertRecordText(
                        std::string_view(record).substr(static_cast<size_t>(field->GetRecordOffset()),
                                                        static_cast<size_t>(field->GetDataLength())),
                        field->GetType(), field->GetLength(), field->GetDecimals());
                    // Empty values are converted but not counted, so the values/s figure covers
                    // only the non-empty ones.
                    values += value.isEmpty() ? 0 : 1;
                }
            }
        }
        cut += Seconds(start);
    }
    std::printf("pages %d, lines %ld\n", pages, totalLines);
    std::printf("analysis: %.3f s, %.2f M lines/s\n", analyse, totalLines / analyse / 1e6);
    std::printf("cutting and converting: %.3f s, %ld values, %.2f M values/s\n", cut, values, values / cut / 1e6);
    return 0;
}
