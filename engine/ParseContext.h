#pragma once
// The formula parser: turns a formula text into a typed tree of parse nodes,
// or reports the first error with its code and the position of the
// offending token. Names resolve against the fields given to the context.

#include "engine/Lexer.h"
#include "engine/ParseNode.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CReportDB;
class CTableField;

class CParseContext {
public:
    CParseContext() = default;
    // Loads the table's displayed fields.
    explicit CParseContext(const CReportDB* fields);
    CParseContext(const CParseContext&) = delete;
    CParseContext& operator=(const CParseContext&) = delete;

    // Names in formulas resolve against the fields with the display flag
    // (hidden filter fields cannot be named).
    void LoadFields(const CReportDB* table);
    // Names resolve against exactly these fields (not owned).
    void SetFields(std::vector<CTableField*> fields) { m_fields = std::move(fields); }
    const std::vector<CTableField*>& Fields() const { return m_fields; }
    // The table the fields were loaded from, or null.
    const CReportDB* Table() const { return m_table; }

    // The first field whose name equals the text without regard to case.
    CTableField* FindField(std::string_view name) const;

    // The root of the tree, owned by the caller, or null with the error set.
    std::unique_ptr<parsenode> Parse(std::string_view text);

    int ErrorCode() const { return m_errorCode; }
    // Offset of the error token in the parsed text; 0 without one.
    int GetErrorPosition() const { return m_errorPosition; }
    // Records an error at a token (null: no token, position 0).
    void SetError(int code, const dbtoken* token);
    void SetErrorAt(int code, int position);
    void ClearError() { m_errorCode = 0; m_errorPosition = 0; }

    // Adds the dots to the bare words and, or, not, in, notin typed in an
    // editor, leaving everything else as it stands.
    bool DotLogicalWords(std::string_view text, std::string& out) const;

private:
    bool scan();
    bool expect(int code);
    bool parseExpression(int depth);
    bool parseOr(int depth);
    bool parseAnd(int depth);
    bool parseNot(int depth);
    bool parseIn(int depth);
    bool parseComparison(int depth);
    bool parseSum(int depth);
    bool parseTerm(int depth);
    bool parsePower(int depth);
    bool parsePrimary(int depth);
    bool parseArguments(std::unique_ptr<parsenode>& node, int depth);
    bool binaryStep(int depth, bool (CParseContext::*operand)(int));
    bool push(std::unique_ptr<parsenode> node);
    std::unique_ptr<parsenode> makeNode(const dbtoken& token);
    bool checkTypes(parsenode& node);
    bool findSignature(parsenode& node);
    bool checkLiteralArguments(parsenode& node);
    bool tooDeep(int depth);

    std::vector<CTableField*> m_fields;
    const CReportDB* m_table = nullptr;
    std::vector<std::unique_ptr<parsenode>> m_stack;
    dbtoken m_token;
    int m_errorCode = 0;
    int m_errorPosition = 0;
};

// Normalises a ctod order text such as "d.m.y" to "D/M/Y"; false when the text
// is not five characters naming a day, a month and a year.
bool NormalizeDateOrder(std::string& out, std::string_view order);

} // namespace tarnwick
