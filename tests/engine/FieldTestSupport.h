/*
 * Test doubles that let field-table code run without the real formula language. ServicesScope
 * installs FakeServices for the whole process and puts the previous services back when it goes out
 * of scope. FakeServices::CreateParseContext hands out a FakeParse disguised as a CParseContext
 * pointer, and FakeCalcField::Recompile unwraps it to resolve each name of its expression against
 * that table. FakeCalcField and FakeContext keep call counters (recompiles, computes, columnReads)
 * so tests can check how often the table compiles, computes or reads columns.
 */
#pragma once
// Stand-ins for the formula language in field-table tests: a calculated field
// whose "formula" is a blank-separated list of field names (valid when every
// name is a valid field of the table), a row context with a value cache and a
// record buffer, and the table services that make parse contexts and filters.

#include "engine/FieldContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fieldtest {

using namespace tarnwick;

// What a parse context is for these tests: the table names resolve against.
struct FakeParse {
    CReportDB* table = nullptr;
};

// Only pointers made by FakeServices::CreateParseContext may be passed here, since the cast
// assumes the object behind the pointer is a FakeParse; a null pointer comes back null.
inline FakeParse* Unwrap(CParseContext* context)
{
    return reinterpret_cast<FakeParse*>(context);
}

// Stream extraction splits on any run of whitespace, so no empty names appear: " A  B " gives
// {"A", "B"}, and an empty or all-blank text gives an empty list.
inline std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream in(text);
    for (std::string name; in >> name;)
        names.push_back(name);
    return names;
}

class FakeCalcField : public CCalcField {
public:
    FakeCalcField(std::string_view name, int type, int length, bool display, bool filter = false, int kind = kCalcFormula)
        : CCalcField(name, type, length, 0, display), m_filter(filter), m_kind(kind)
    {
    }

    std::unique_ptr<CTableField> Clone() const override { return std::make_unique<FakeCalcField>(*this); }
    // The field is valid only while the base class agrees and the last Recompile succeeded.
    bool IsValid() const override { return CCalcField::IsValid() && m_compiled; }
    bool IsFilter() const override { return m_filter; }
    int GetCalcKind() const override { return m_kind; }
    const std::string& GetExpression() const override { return m_expression; }

    bool Compile(std::string_view text, CParseContext* context) override
    {
        m_expression.assign(text);
        return Recompile(context);
    }
    // Every call clears the compiled flag and the used fields first, so a failure leaves the field
    // invalid with no uses. It fails on a null context, a name the table lacks, a name that is the
    // field itself, or a field that is not yet valid. A formula naming a later formula field
    // therefore fails until that field compiles. An empty expression compiles valid with no uses.
    bool Recompile(CParseContext* context) override
    {
        ++recompiles;
        m_compiled = false;
        m_uses.clear();
        FakeParse* parse = Unwrap(context);
        if (!parse || !parse->table)
            return false;
        for (const auto& name : SplitNames(m_expression)) {
            const CTableField* field = parse->table->FindField(name);
            if (!field || field == this || !field->IsValid())
                return false;
            m_uses.push_back(field);
        }
        m_compiled = true;
        return true;
    }
    // Only whole names are replaced, and the text is rejoined with single blanks: "A  Price" with
    // Price renamed to Cost becomes "A Cost". The result tells only whether a context was given,
    // not whether the recompile succeeded.
    bool RenameField(std::string_view oldName, std::string_view newName, CParseContext* context) override
    {
        std::string text;
        for (auto& name : SplitNames(m_expression))
            text += (text.empty() ? "" : " ") + (name == oldName ? std::string(newName) : name);
        m_expression = text;
        Recompile(context);
        return context != nullptr;
    }
    bool ExpressionDiffers(const CCalcField& other) const override { return m_expression != other.GetExpression(); }
    // Like a compiled formula, a valid field knows the fields it uses, whatever their names now.
    bool DependsOnField(const CTableField* field) const override
    {
        // The check compares the pointers recorded by the last successful Recompile, so it still
        // holds after a rename but is false for any field while compilation has failed.
        return field && std::find(m_uses.begin(), m_uses.end(), field) != m_uses.end();
    }
    // Unlike DependsOnField, this reads the current text, so it follows renames of the expression
    // and ignores validity.
    bool DependsOnName(std::string_view name) const override
    {
        for (const auto& used : SplitNames(m_expression))
            if (used == name)
                return true;
        return false;
    }
    bool DefinitionDiffers(const CCalcField& other) const override { return ExpressionDiffers(other); }
    bool CopyDefinition(const CCalcField& other) override
    {
        m_expression = other.GetExpression();
        return true;
    }
    // Gives 42 whatever the row, and counts the call, so tests can tell a cached value from a
    // fresh computation by the computes counter.
    bool Compute(Variant& out, IFieldContext*) override
    {
        ++computes;
        out = Variant::number(42);
        return true;
    }
    // Changes the text without recompiling, so validity and the used fields stay as the last
    // Recompile left them.
    void SetExpressionOnly(std::string text) { m_expression = std::move(text); }

    int computes = 0;
    int recompiles = 0;

private:
    std::string m_expression;
    std::vector<const CTableField*> m_uses;
    bool m_compiled = false;
    bool m_filter = false;
    int m_kind = kCalcFormula;
};

class FakeServices : public IFieldTableServices {
public:
    // The aliasing shared_ptr constructor makes the result own and later destroy the FakeParse
    // while exposing it as a CParseContext pointer; only Unwrap may read through it.
    std::shared_ptr<CParseContext> CreateParseContext(CReportDB& table) override
    {
        auto parse = std::make_shared<FakeParse>();
        parse->table = &table;
        return std::shared_ptr<CParseContext>(parse, reinterpret_cast<CParseContext*>(parse.get()));
    }
    std::unique_ptr<CCalcField> CreateFilterField(std::string_view name) override
    {
        // Filter fields made here are logical, one byte long, not displayed, and report IsFilter
        // as true.
        return std::make_unique<FakeCalcField>(name, kFieldLogical, 1, false, true);
    }
    bool ExpressionMentionsName(std::string_view expression, std::string_view name) override
    {
        for (const auto& used : SplitNames(std::string(expression)))
            if (used == name)
                return true;
        return false;
    }
    // Rewrites whole names and reports whether any matched. The text is rebuilt even when nothing
    // matched, so "a  b" with no match becomes "a b" and the call returns false.
    bool RenameFieldInExpression(std::string& expression, std::string_view oldName, std::string_view newName,
                                 CReportDB&) override
    {
        bool changed = false;
        std::string text;
        for (auto& name : SplitNames(expression)) {
            if (name == oldName) {
                name = std::string(newName);
                changed = true;
            }
            text += (text.empty() ? "" : " ") + name;
        }
        expression = text;
        return changed;
    }
};

// Installs the fake services for the life of the object.
class ServicesScope {
public:
    // The constructor swaps the fake services in and keeps whatever was installed; the destructor
    // puts that back, so nested scopes must end in reverse order.
    ServicesScope() : m_previous(SetFieldTableServices(std::make_shared<FakeServices>())) {}
    ~ServicesScope() { SetFieldTableServices(m_previous); }

private:
    std::shared_ptr<IFieldTableServices> m_previous;
};

class FakeContext : public IFieldContext {
public:
    bool GetCachedValue(int fieldIndex, Variant& out) const override
    {
        const auto found = cache.find(fieldIndex);
        if (found == cache.end())
            return false;
        out = found->second;
        return true;
    }
    // Negative indices are refused; any other index overwrites what was stored for it.
    bool StoreCachedValue(int fieldIndex, const Variant& value) override
    {
        if (fieldIndex < 0)
            return false;
        cache[fieldIndex] = value;
        return true;
    }
    bool HasRecordBuffer() const override { return hasRecord; }
    bool GetRecordText(int offset, int length, std::string& out) const override
    {
        // The sum is formed in size_t, so a large offset and length cannot overflow int. With a
        // record of "abcdef", offset 4 and length 2 give "ef", while length 3 fails. The hasRecord
        // flag is not consulted here.
        if (offset < 0 || length < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) > record.size())
            return false;
        out = record.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
        return true;
    }
    bool GetColumnValue(std::string_view name, Variant& out) override
    {
        // Misses are counted too, so the counter tells how many column reads were attempted.
        ++columnReads;
        const auto found = columns.find(std::string(name));
        if (found == columns.end())
            return false;
        out = found->second;
        return true;
    }

    std::map<int, Variant> cache;
    bool hasRecord = false;
    std::string record;
    std::map<std::string, Variant> columns;
    int columnReads = 0;
};

inline std::unique_ptr<CRealField> MakeReal(std::string_view name, int type, int level, int line, int offset, int width,
                                            int length = -1, int decimals = 0)
{
    // A negative length takes the width: MakeReal("P", kFieldCharacter, 1, 0, 4, 30) makes a field
    // 30 long and 30 wide.
    return std::make_unique<CRealField>(name, type, length < 0 ? width : length, decimals, true, level, line, offset,
                                        width, nullptr, false, nullptr, false);
}

} // namespace fieldtest
