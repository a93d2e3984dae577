// Formula texts as a profile or the editor could hold them: every token
// stream, parse, rewrite and evaluation must end without a crash, a read out
// of bounds or unbounded growth. The first byte picks the decimal character.

#include "core/ShellServices.h"
#include "engine/EvaluationContext.h"
#include "engine/EvaluationContextRows.h"
#include "engine/FormulaField.h"
#include "engine/FormulaRewriters.h"
#include "engine/LookupField.h"
#include "engine/FormulaServices.h"
#include "engine/FormulaTokens.h"
#include "engine/Lexer.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace tarnwick;

namespace {

struct Fixture {
    Fixture()
    {
        InstallFormulaServices();
        SetClockSource([] { return std::int64_t{1781524800}; });
        StampCurrentTime();
        const struct {
            const char* name;
            int type;
        } fields[] = {{"a", kFieldNumeric}, {"t", kFieldCharacter}, {"d", kFieldDate},
                      {"e", kFieldNumeric}, {"flag", kFieldLogical}, {"my field", kFieldCharacter}};
        std::vector<std::string> columns;
        for (const auto& f : fields) {
            std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
                f.name, f.type, 20, 2, true, 1, 0, 0, 20, nullptr, false, nullptr, false);
            table.AddField(field);
            columns.emplace_back(f.name);
        }
        // Calculated fields that name each other, so that formulas also read
        // through nested evaluations and a lookup.
        addFormula("c1", kFieldNumeric, "a * 2 + len(t)");
        addFormula("c2", kFieldCharacter, "iif(c1 > 5, t, 'x') + str(c1)");
        addFormula("fz", kFieldCharacter, "");
        auto lookup = std::make_unique<CLookupField>("lk", kFieldCharacter, 20, 0, true);
        lookup->SetInputFieldName("c2");
        lookup->SetTable({"Hello", "x"}, {"greeting", "ex"});
        lookup->SetMatchBehavior(kMatchPartial);
        CParseContext parser(&table);
        lookup->Compile({}, &parser);
        std::unique_ptr<CTableField> owned = std::move(lookup);
        table.AddField(owned);
        auto rows = std::make_unique<CMemoryRowSource>(columns);
        DATE day = 0;
        PartsToOleDate(2000, 1, 15, 10, 30, 0, day);
        rows->AddRow({Variant::number(12.5), Variant::text("Hello, World 12345"), Variant::date(day), Variant(),
                      Variant::logical(true), Variant::text("x;y;z")});
        context = std::make_unique<CEvaluationContext>(&table, false);
        context->InitializeBuffers();
        context->SetRowSource(std::move(rows));
        context->MoveFirst();
    }
    void addFormula(const char* name, int type, const char* text)
    {
        auto field = std::make_unique<CFormulaField>(name, type, 20, 2, true);
        CParseContext parser(&table);
        field->Compile(text, &parser);
        std::unique_ptr<CTableField> owned = std::move(field);
        table.AddField(owned);
    }

    CReportDB table;
    std::unique_ptr<CEvaluationContext> context;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    if (size == 0)
        return 0;
    const char decimal = (data[0] & 1) ? ',' : '.';
    NumberDateSettings settings = GetNumberDateSettings();
    settings.decimal = decimal;
    SetNumberDateSettings(settings);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CParseContext parser(&fixture.table);
    // Scanning with blanks kept must reach the end of the text.
    dbtoken token(text);
    for (std::size_t guard = 0; guard <= text.size() + 1; ++guard) {
        token.NextToken(&parser, true);
        if (token.code == formula::kTokEnd)
            break;
        if (token.length <= 0 || guard == text.size() + 1)
            __builtin_trap();   // a call that consumed nothing would loop forever
    }

    std::string out;
    parser.DotLogicalWords(text, out);
    RenameFieldInExpression(&parser, "a", "new name", text, out);
    ExpressionMentionsName(&parser, "t", text);

    if (auto tree = parser.Parse(text)) {
        fixture.context->InvalidateRow();
        fixture.context->Evaluate(tree.get());
        const parsenode copy(*tree);
        (void)copy.MentionsName("a");
    } else if (parser.GetErrorPosition() < 0 || static_cast<std::size_t>(parser.GetErrorPosition()) > text.size()) {
        __builtin_trap();
    }
    // The text as the formula of a field of the table: the compile checks
    // (types, circular references) and evaluation through the row cache.
    auto* field = static_cast<CFormulaField*>(fixture.table.FindField("fz"));
    if (field->Compile(text, &parser)) {
        fixture.context->InvalidateRow();
        Variant value;
        field->Evaluate(value, fixture.context.get());
        auto* lookup = static_cast<CCalcField*>(fixture.table.FindField("lk"));
        lookup->Evaluate(value, fixture.context.get());
        (void)lookup->DependsOnName("zz");
    }
    ConvertExpressionSeparators(&parser, decimal == '.' ? ';' : ',', decimal, text, out);
    return 0;
}
