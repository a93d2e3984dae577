#pragma once
// A field table with report fields read from rows held in memory, and a
// one-call way to parse and evaluate a formula on the current row.

#include "core/OleDate.h"
#include "core/Variant.h"
#include "engine/EvaluationContext.h"
#include "engine/EvaluationContextRows.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/FormulaTokens.h"
#include "engine/ParseContext.h"
#include "engine/ParseNode.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace formulatest {

using namespace tarnwick;

inline DATE MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    DATE value = 0;
    PartsToOleDate(y, mo, d, h, mi, s, value);
    return value;
}

struct Outcome {
    bool parsed = false;
    int parseError = 0;
    int parsePosition = 0;
    bool evaluated = false;
    int evalError = 0;
    int type = 0;
    double number = 0;
    std::string text;
    COleDateTime date;
    int empty = 0;
};

class FormulaTable {
public:
    FormulaTable() { InstallFormulaServices(); }

    // A report field (read from the memory rows by its name).
    CTableField& AddReal(std::string_view name, int type, int length = 10, int decimals = 0)
    {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, type, length, decimals, true, 1, 0, 0, length > 0 ? length : 1, nullptr, false, nullptr, false);
        CTableField* raw = field.get();
        table.AddField(field);
        m_columns.emplace_back(name);
        return *raw;
    }

    // A formula field compiled against the table; compiled false when the formula fails.
    CFormulaField& AddFormula(std::string_view name, int type, std::string_view formula, int length = 20,
                              int decimals = 2)
    {
        auto field = std::make_unique<CFormulaField>(name, type, length, decimals, true);
        CFormulaField* raw = field.get();
        std::unique_ptr<CTableField> owned = std::move(field);
        table.AddField(owned);
        CParseContext context(&table);
        lastCompiled = raw->Compile(formula, &context);
        lastCompileError = context.ErrorCode();
        return *raw;
    }

    // Opens the rows: one row per values list, in the order the report fields were added.
    void SetRows(const std::vector<std::vector<Variant>>& rows)
    {
        auto source = std::make_unique<CMemoryRowSource>(m_columns);
        for (const auto& row : rows)
            source->AddRow(row);
        context = std::make_unique<CEvaluationContext>(&table, false);
        context->InitializeBuffers();
        context->SetRowSource(std::move(source));
        context->MoveFirst();
    }

    Outcome Run(std::string_view formula)
    {
        if (!context)
            SetRows({{}});
        Outcome out;
        CParseContext parser(&table);
        std::unique_ptr<parsenode> tree = parser.Parse(formula);
        out.parseError = parser.ErrorCode();
        out.parsePosition = parser.GetErrorPosition();
        if (!tree)
            return out;
        out.parsed = true;
        out.type = tree->resultType;
        context->SetErrorCode(0);
        context->InvalidateRow();
        out.evaluated = context->Evaluate(tree.get()) == 0;
        out.evalError = context->GetErrorCode();
        out.number = tree->number;
        out.text = tree->string;
        out.date = tree->date;
        out.empty = tree->empty;
        return out;
    }

    CReportDB table;
    std::unique_ptr<CEvaluationContext> context;
    bool lastCompiled = false;
    int lastCompileError = 0;

private:
    std::vector<std::string> m_columns;
};

} // namespace formulatest
