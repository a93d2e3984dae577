/*
 * Turns formula text into a typed tree of parsenode by recursive descent, with m_token as the
 * current lexer token and m_stack as an operand stack. Each parse function leaves its result on
 * the stack, and each operator or function node takes the top entries as its children through
 * takeOperands. Binding runs from loosest to tightest: or, and, not, in/notin, comparisons, + and
 * -, * and /, ^, then primaries. A parsed tree is checked bottom-up against the signature tables,
 * then for the literal arguments of ctod and lsplit/rsplit. Failures record an error code and
 * token position and return false to unwind.
 */
#include "engine/ParseContext.h"

#include "core/Win1252.h"
#include "engine/FormulaSignatures.h"
#include "engine/FormulaTokens.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {

using namespace formula;

CParseContext::CParseContext(const CReportDB* fields)
{
    LoadFields(fields);
}

// The list is cleared first, so a null table leaves no names at all. Only non-null displayed
// fields are kept, in the table's index order, which is the order FindField searches.
void CParseContext::LoadFields(const CReportDB* table)
{
    m_fields.clear();
    m_table = table;
    if (table == nullptr)
        return;
    for (int i = 0; i < table->GetFieldCount(); ++i) {
        CTableField* field = table->GetField(i);
        if (field != nullptr && field->IsDisplayed())
            m_fields.push_back(field);
    }
}

// Linear case-insensitive search; with duplicate names the earliest entry in m_fields wins, and no
// match gives null.
CTableField* CParseContext::FindField(std::string_view name) const
{
    for (CTableField* field : m_fields)
        if (field != nullptr && cp1252::equalsNoCase(field->GetName(), name))
            return field;
    return nullptr;
}

void CParseContext::SetError(int code, const dbtoken* token)
{
    m_errorCode = code;
    m_errorPosition = token != nullptr ? token->position : 0;
}

void CParseContext::SetErrorAt(int code, int position)
{
    m_errorCode = code;
    m_errorPosition = position;
}

// Each call starts from an empty stack and a cleared error, so one context can parse many texts in
// turn.
std::unique_ptr<parsenode> CParseContext::Parse(std::string_view text)
{
    m_stack.clear();
    ClearError();
    m_token.SetText(text);
    std::unique_ptr<parsenode> root;
    // scan primes the first token before the top rule runs.
    if (scan() && parseExpression(0)) {
        // Text left after a complete expression is refused: for "1 2" parsing stops after 1 with
        // the token 2 still current.
        if (m_token.code != kTokEnd)
            SetError(kErrDelimiter, nullptr);
        else if (m_stack.size() != 1)
            SetError(kErrInternal, nullptr);
        else
            root = std::move(m_stack.back());
    }
    // Clearing here also releases the partial subtrees left behind by a failed parse.
    m_stack.clear();
    // The literal check runs only on a tree whose types and argument counts have already passed.
    if (root && checkTypes(*root) && checkLiteralArguments(*root))
        return root;
    return nullptr;
}

bool CParseContext::scan()
{
    // Any nonzero result from the lexer is reported as an invalid term at the current token.
    if (m_token.NextToken(this, false) != 0) {
        SetError(kErrInvalidTerm, &m_token);
        return false;
    }
    return true;
}

// Consumes the token only when it has the expected code; otherwise a delimiter error is raised at
// that token.
bool CParseContext::expect(int code)
{
    if (m_token.code != code) {
        SetError(kErrDelimiter, &m_token);
        return false;
    }
    return scan();
}

// depth counts recursive nesting (parentheses, argument lists, unary minus, ^ chains) and is
// bounded here before the recursion goes deeper.
bool CParseContext::tooDeep(int depth)
{
    if (depth <= kMaxFormulaDepth)
        return false;
    SetError(kErrTextTooLong, &m_token);
    return true;
}

// The node's depth comes from its children. Left-associative chains are built in loops without
// recursion, yet each operator nests the previous result as a child: 300 additions give a depth
// above 256 and are refused here, although tooDeep never fires.
bool CParseContext::push(std::unique_ptr<parsenode> node)
{
    int deepest = 0;
    for (const auto& child : node->children)
        deepest = std::max(deepest, child->depth);
    node->depth = deepest + 1;
    if (node->depth > kMaxFormulaDepth) {
        SetError(kErrTextTooLong, &node->token);
        return false;
    }
    m_stack.push_back(std::move(node));
    return true;
}

// Moves the top count entries of the stack into the node, in order.
static void takeOperands(std::vector<std::unique_ptr<parsenode>>& stack, parsenode& node, std::size_t count)
{
    // Precondition: count is at most stack.size(); callers check this before calling. Leftmost
    // operand first, so children keep their source order.
    const std::size_t first = stack.size() - count;
    for (std::size_t i = first; i < stack.size(); ++i)
        node.children.push_back(std::move(stack[i]));
    stack.resize(first);
}

// The current token is the operator. Its node is made before scan moves past it, then operand
// parses the right side, and the top two stack entries become left and right. The calling loops
// make a-b-c parse as (a-b)-c.
bool CParseContext::binaryStep(int depth, bool (CParseContext::*operand)(int))
{
    auto node = makeNode(m_token);
    if (!node || !scan() || !(this->*operand)(depth))
        return false;
    if (m_stack.size() < 2) {
        SetError(kErrInternal, nullptr);
        return false;
    }
    takeOperands(m_stack, *node, 2);
    return push(std::move(node));
}

bool CParseContext::parseExpression(int depth)
{
    if (tooDeep(depth))
        return false;
    return parseOr(depth);
}

bool CParseContext::parseOr(int depth)
{
    if (!parseAnd(depth))
        return false;
    while (m_token.code == kTokOr)
        if (!binaryStep(depth, &CParseContext::parseAnd))
            return false;
    return true;
}

bool CParseContext::parseAnd(int depth)
{
    if (!parseNot(depth))
        return false;
    while (m_token.code == kTokAnd)
        if (!binaryStep(depth, &CParseContext::parseNot))
            return false;
    return true;
}

// Takes at most one not; its operand is parsed at the in level.
bool CParseContext::parseNot(int depth)
{
    if (m_token.code != kTokNot)
        return parseIn(depth);
    auto node = makeNode(m_token);
    if (!node || !scan() || !parseIn(depth))
        return false;
    if (m_stack.empty()) {
        SetError(kErrInternal, nullptr);
        return false;
    }
    takeOperands(m_stack, *node, 1);
    return push(std::move(node));
}

// The tested value is already on the stack when in or notin is seen. It is lifted off first so
// that parseArguments counts only the list entries, then inserted as child 0. The loop lets x in
// (a) in (b) test the first result against the second list.
bool CParseContext::parseIn(int depth)
{
    if (!parseComparison(depth))
        return false;
    while (m_token.code == kTokIn || m_token.code == kTokNotIn) {
        auto node = makeNode(m_token);
        if (!node || !scan() || m_stack.empty())
            return false;
        // The tested value waits under the list on the stack.
        auto left = std::move(m_stack.back());
        m_stack.pop_back();
        if (!parseArguments(node, depth))
            return false;
        node->children.insert(node->children.begin(), std::move(left));
        if (!push(std::move(node)))
            return false;
    }
    return true;
}

bool CParseContext::parseComparison(int depth)
{
    if (!parseSum(depth))
        return false;
    // Comparisons are recognised as the contiguous code range kTokLess..kTokNotEqual, so a
    // comparison code outside that range would not be taken here.
    while (m_token.code >= kTokLess && m_token.code <= kTokNotEqual)
        if (!binaryStep(depth, &CParseContext::parseSum))
            return false;
    return true;
}

bool CParseContext::parseSum(int depth)
{
    if (!parseTerm(depth))
        return false;
    while (m_token.code == kTokPlus || m_token.code == kTokMinus)
        if (!binaryStep(depth, &CParseContext::parseTerm))
            return false;
    return true;
}

bool CParseContext::parseTerm(int depth)
{
    if (!parsePower(depth))
        return false;
    while (m_token.code == kTokTimes || m_token.code == kTokDivide)
        if (!binaryStep(depth, &CParseContext::parsePower))
            return false;
    return true;
}

// Unary minus is handled in parsePrimary beneath this rule, so -2^2 parses as (-2)^2, and 2^-1
// works because the right side starts again at parsePower.
bool CParseContext::parsePower(int depth)
{
    if (tooDeep(depth) || !parsePrimary(depth))
        return false;
    if (m_token.code != kTokPower)
        return true;
    // Right-associative: 2^3^2 is 2^(3^2).
    return binaryStep(depth + 1, &CParseContext::parsePower);
}

bool CParseContext::parsePrimary(int depth)
{
    if (tooDeep(depth))
        return false;
    switch (m_token.tokenClass) {
    // The node copies the token before scan replaces it.
    case kClassOperand: {
        auto node = makeNode(m_token);
        return node && push(std::move(node)) && scan();
    }
    // A function token must be followed by a parenthesised argument list, and its arguments become
    // the node's children.
    case kClassFunction: {
        auto node = makeNode(m_token);
        if (!node || !scan() || !parseArguments(node, depth))
            return false;
        return push(std::move(node));
    }
    case kClassOperator:
        // A formula ending where a term is due, as in "1+", is reported as a missing term.
        if (m_token.code == kTokEnd) {
            SetError(kErrMissingTerm, &m_token);
            return false;
        }
        // The parenthesis stays in the tree as a node holding its one inner expression.
        if (m_token.code == kTokOpen) {
            auto node = makeNode(m_token);
            if (!node || !scan() || !parseExpression(depth + 1) || !expect(kTokClose))
                return false;
            takeOperands(m_stack, *node, 1);
            return push(std::move(node));
        }
        // Unary minus becomes a node with one child, whereas subtraction built by binaryStep has
        // two.
        if (m_token.code == kTokMinus) {
            auto node = makeNode(m_token);
            if (!node || !scan() || !parsePrimary(depth + 1))
                return false;
            takeOperands(m_stack, *node, 1);
            return push(std::move(node));
        }
        break;
    default:
        break;
    }
    // Any other token where a term is due, such as a leading *, is an invalid term.
    SetError(kErrInvalidTerm, &m_token);
    return false;
}

// Argument separators are the semicolon always, and the comma only when the decimal character is
// '.'. "f()" yields no children, and "f(1;)" yields one, because the trailing separator is
// accepted. Each parsed argument leaves exactly one stack entry above base.
bool CParseContext::parseArguments(std::unique_ptr<parsenode>& node, int depth)
{
    if (!expect(kTokOpen))
        return false;
    const std::size_t base = m_stack.size();
    const bool commaSeparates = m_token.DecimalChar() == '.';
    std::size_t count = 0;
    while (m_token.code != kTokClose) {
        if (count > 0) {
            const bool separator =
                m_token.code == kTokSemicolon || (commaSeparates && m_token.code == kTokComma);
            if (!separator) {
                SetError(kErrDelimiter, &m_token);
                return false;
            }
            if (!scan())
                return false;
            if (m_token.code == kTokClose)
                break;   // a trailing separator is accepted
        }
        if (!parseExpression(depth + 1))
            return false;
        ++count;
    }
    if (!expect(kTokClose))
        return false;
    // Everything pushed since base becomes the children, in source order.
    takeOperands(m_stack, *node, m_stack.size() - base);
    return true;
}

// Literals get their value and result type here; every other node keeps the default type until
// checkTypes assigns one from a signature.
std::unique_ptr<parsenode> CParseContext::makeNode(const dbtoken& token)
{
    auto node = std::make_unique<parsenode>(token);
    const std::string_view text = token.Text();
    switch (token.code) {
    case kTokNumber: {
        std::string digits(text);
        // Only the first comma is turned into '.', so a number written with either decimal
        // character parses alike.
        if (const auto comma = digits.find(','); comma != std::string::npos)
            digits[comma] = '.';
        double value = 0.0;
        const char* begin = digits.data();
        if (!digits.empty() && digits.front() == '.')
            digits.insert(digits.begin(), '0'), begin = digits.data();
        // When from_chars cannot parse the text, it leaves value untouched, so the node holds 0.0.
        std::from_chars(begin, digits.data() + digits.size(), value);
        node->number = value;
        node->resultType = kTypeNumeric;
        break;
    }
    case kTokDate:
        node->date = token.date;
        node->resultType = kTypeDate;
        break;
    case kTokString:
        // The first and last characters (the quotes) are stripped; text shorter than two
        // characters gives an empty value.
        node->SetText(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view());
        node->resultType = kTypeChar;
        break;
    case kTokTrue:
    case kTokFalse:
        node->number = token.code == kTokTrue ? 1.0 : 0.0;
        node->resultType = kTypeNumeric;
        break;
    case kTokField:
        // Types C and M read as text, D as date and N as number. Any other letter gives kTypeNone,
        // which checkTypes refuses; a token with no field keeps the node's default type.
        if (token.field != nullptr) {
            switch (token.field->GetTypeLetter()) {
            case 'C':
            case 'M': node->resultType = kTypeChar; break;
            case 'D': node->resultType = kTypeDate; break;
            case 'N': node->resultType = kTypeNumeric; break;
            default: node->resultType = kTypeNone; break;
            }
        }
        break;
    default:
        break;
    }
    return node;
}

// Post-order, so every child's result type is known before the parent's signature is chosen.
bool CParseContext::checkTypes(parsenode& node)
{
    for (const auto& child : node.children)
        if (!checkTypes(*child))
            return false;
    switch (node.Class()) {
    case kClassOperand:
        // A reference to a field of no formula type (logical) fails without a code.
        return node.resultType != kTypeNone;
    case kClassFunction:
    case kClassOperator:
        return findSignature(node);
    default:
        return true;
    }
}

// A missing table entry is an internal error. A negative maxArgs means there is no upper bound on
// the argument count.
bool CParseContext::findSignature(parsenode& node)
{
    const SignatureEntry* entry = FindSignatureEntry(node.Code());
    if (entry == nullptr || entry->signatures.empty()) {
        SetError(kErrInternal, &node.token);
        return false;
    }
    const int count = static_cast<int>(node.ChildCount());
    if (count < entry->minArgs || (entry->maxArgs >= 0 && count > entry->maxArgs)) {
        SetError(kErrOperandCount, &node.token);
        return false;
    }
    // The first matching signature in table order wins and sets the node's result type. A negative
    // argCount means every argument must have the type args[0]; with no children this matches at
    // once.
    for (const Signature& signature : entry->signatures) {
        bool matches = true;
        if (signature.argCount < 0) {
            for (const auto& child : node.children)
                matches = matches && child->resultType == signature.args[0];
        } else {
            matches = signature.argCount == count;
            for (int i = 0; matches && i < count; ++i)
                matches = node.children[static_cast<std::size_t>(i)]->resultType == signature.args[i];
        }
        if (matches) {
            node.resultType = signature.result;
            return true;
        }
    }
    SetError(kErrOperandTypes, &node.token);
    return false;
}

// Checks the parent before its children. The ctod order argument must be a literal text, and it is
// rewritten in place to its normalised form.
bool CParseContext::checkLiteralArguments(parsenode& node)
{
    const auto isLiteralText = [](const parsenode& arg) {
        return arg.Class() == kClassOperand && arg.Code() == kTokString;
    };
    if (node.Code() == kFnCtod && node.ChildCount() >= 2) {
        parsenode& order = node.Child(1);
        std::string normalized;
        if (!isLiteralText(order) || !NormalizeDateOrder(normalized, order.string)) {
            SetError(kErrInvalidTerm, &node.token);
            return false;
        }
        order.SetText(normalized);
    }
    // A literal separator for lsplit/rsplit must be exactly one character; a field there is
    // checked only when the formula is evaluated.
    if ((node.Code() == kFnLsplit || node.Code() == kFnRsplit) && node.ChildCount() >= 3) {
        const parsenode& separator = node.Child(2);
        if (separator.Class() == kClassOperand && separator.Code() != kTokField && separator.string.size() != 1) {
            SetError(kErrSeparatorChar, &node.token);
            return false;
        }
    }
    for (const auto& child : node.children)
        if (!checkLiteralArguments(*child))
            return false;
    return true;
}

// Only positions 0, 2 and 4 are read, and the positions between them always become '/'. "m-d-y"
// gives "M/D/Y", while "d/d/y" fails because it names no month. On failure out is left unchanged.
bool NormalizeDateOrder(std::string& out, std::string_view order)
{
    if (order.size() != 5)
        return false;
    std::string result = " / / ";
    bool day = false, month = false, year = false;
    for (std::size_t i = 0; i < 5; i += 2) {
        switch (cp1252::toUpper(order[i])) {
        case 'D':
        case 'T': result[i] = 'D'; day = true; break;
        case 'M': result[i] = 'M'; month = true; break;
        case 'Y':
        case 'J': result[i] = 'Y'; year = true; break;
        default: return false;
        }
    }
    if (!day || !month || !year)
        return false;
    out = result;
    return true;
}

// Lexes in the mode selected by true and copies tokens back unchanged, except for unrecognised
// tokens that spell a logical word. These are wrapped in dots, and no leading dot is added when
// the previous non-blank token was a lone dot. "a and b" gives "a .and. b", and ".and." stays
// ".and.". The result is always true.
bool CParseContext::DotLogicalWords(std::string_view text, std::string& out) const
{
    static constexpr std::string_view kWords[] = {"and", "or", "not", "in", "notin"};
    const auto isLogicalWord = [](std::string_view word) {
        return std::any_of(std::begin(kWords), std::end(kWords),
                           [&](std::string_view w) { return cp1252::equalsNoCase(w, word); });
    };
    enum class Last { Other, LoneDot, DottedWord };
    std::string result;
    dbtoken token(text);
    Last last = Last::Other;
    for (;;) {
        token.NextToken(this, true);
        if (token.code == kTokEnd)
            break;
        const std::string_view piece = token.Text();
        // Blanks are copied and do not change last, so in ". and" the dot still counts as the
        // word's leading dot.
        if (token.tokenClass == kClassBlank) {
            result.append(piece);
            continue;
        }
        if (token.tokenClass == kClassInvalid && isLogicalWord(piece)) {
            if (last != Last::LoneDot)
                result.push_back('.');
            result.append(piece);
            result.push_back('.');
            last = Last::DottedWord;
            continue;
        }
        const bool loneDot = token.tokenClass == kClassInvalid && piece == ".";
        if (loneDot && last == Last::DottedWord) {
            // "and." typed by the user: the word already has its trailing dot.
            // Blanks between the word and the dot are kept as typed.
            last = Last::Other;
            continue;
        }
        result.append(piece);
        last = loneDot ? Last::LoneDot : Last::Other;
    }
    out = std::move(result);
    return true;
}

} // namespace tarnwick
