#include "core/DoctypeEntities.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A reader over one declaration; every step fails rather than read past end.
class Cursor {
public:
    Cursor(const std::string& text, std::size_t at, std::size_t end) : m_text(text), m_at(at), m_end(end) {}

    std::size_t At() const { return m_at; }
    bool Done() const { return m_at >= m_end; }
    char Peek() const { return m_at < m_end ? m_text[m_at] : '\0'; }
    bool Starts(std::string_view s) const
    {
        return m_end - m_at >= s.size() && std::string_view(m_text).substr(m_at, s.size()) == s;
    }
    void SkipBlanks()
    {
        while (m_at < m_end && isBlank(m_text[m_at]))
            ++m_at;
    }
    // A name runs to a blank or one of the letters that end it.
    std::string_view Name(std::string_view stops)
    {
        const std::size_t from = m_at;
        while (m_at < m_end && !isBlank(m_text[m_at]) && stops.find(m_text[m_at]) == std::string_view::npos)
            ++m_at;
        return std::string_view(m_text).substr(from, m_at - from);
    }
    bool Literal()
    {
        if (Peek() != '"' && Peek() != '\'')
            return false;
        const std::size_t close = m_text.find(m_text[m_at], m_at + 1);
        if (close == std::string::npos || close >= m_end)
            return false;
        m_at = close + 1;
        return true;
    }
    bool PastText(std::string_view s)
    {
        const std::size_t found = m_text.find(s, m_at);
        if (found == std::string::npos || found + s.size() > m_end)
            return false;
        m_at = found + s.size();
        return true;
    }
    // To the ">" that closes a markup declaration: literals may hold one.
    bool PastDeclaration()
    {
        while (m_at < m_end) {
            const char c = m_text[m_at];
            if (c == '"' || c == '\'') {
                if (!Literal())
                    return false;
                continue;
            }
            ++m_at;
            if (c == '>')
                return true;
        }
        return false;
    }

private:
    const std::string& m_text;
    std::size_t m_at;
    std::size_t m_end;
};

// Reads the items of an internal subset, from just past its "[" to the "]"
// that ends it (left unread). item(from, keyword) is called for each markup
// declaration with at just past its keyword, to read on past its ">", and
// with the keyword "%" past a parameter-entity reference; comments and PIs
// are passed over. False where an item does not read, or item says so.
template <typename Item>
bool readSubset(Cursor& at, Item&& item)
{
    for (;;) {
        at.SkipBlanks();
        if (at.Done())
            return false;
        if (at.Peek() == ']')
            return true;
        const std::size_t from = at.At();
        if (at.Starts("<!--")) {
            if (!at.PastText("-->"))
                return false;
        } else if (at.Starts("<?")) {
            if (!at.PastText("?>"))
                return false;
        } else if (at.Starts("<!")) {
            at.PastText("<!");
            if (!item(from, at.Name("\"'>")))
                return false;
        } else if (at.Peek() == '%') {
            if (!at.PastText(";") || !item(from, std::string_view("%")))
                return false;
        } else {
            return false;
        }
    }
}

// One attribute definition of an ATTLIST declaration.
struct AttributeDefinition {
    std::string element;
    std::string name;
    bool plain = false; // CDATA, no namespace declaration
    bool defaulted = false; // a value or #FIXED, no namespace declaration
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t defaultFrom = 0; // its default, "#FIXED" included
};

// Reads the definitions of "<!ATTLIST" from at (past the keyword) to the
// ">" that ends it; false where the declaration does not read as plain
// definitions (a parameter-entity reference, a fault libxml2 tells).
bool readDefinitions(Cursor& at, std::vector<AttributeDefinition>& out)
{
    constexpr std::string_view stops = "\"'>()%";
    at.SkipBlanks();
    const std::string element(at.Name(stops));
    if (element.empty())
        return false;
    for (;;) {
        const std::size_t from = at.At();
        at.SkipBlanks();
        if (at.Peek() == '>') {
            at.PastText(">");
            return true;
        }
        AttributeDefinition definition;
        definition.element = element;
        definition.from = from;
        definition.name = std::string(at.Name(stops));
        if (definition.name.empty())
            return false;
        at.SkipBlanks();
        std::string_view type;
        if (at.Peek() == '(') {
            if (!at.PastText(")"))
                return false;
        } else {
            type = at.Name(stops);
            if (type.empty())
                return false;
            if (type == "NOTATION") {
                at.SkipBlanks();
                if (at.Peek() != '(' || !at.PastText(")"))
                    return false;
            }
        }
        at.SkipBlanks();
        definition.defaultFrom = at.At();
        if (at.Starts("#REQUIRED") || at.Starts("#IMPLIED")) {
            at.Name(stops);
        } else {
            definition.defaulted = true;
            if (at.Starts("#FIXED")) {
                at.Name(stops);
                at.SkipBlanks();
            }
            if (!at.Literal())
                return false;
        }
        definition.to = at.At();
        const bool namespaceDeclaration =
            definition.name == "xmlns" || std::string_view(definition.name).substr(0, 6) == "xmlns:";
        definition.plain = type == "CDATA" && !namespaceDeclaration;
        definition.defaulted = definition.defaulted && !namespaceDeclaration;
        out.push_back(std::move(definition));
    }
}

} // namespace

bool KeepAttributesTheTreeSees(std::string& text, std::size_t begin, std::size_t end)
{
    if (begin > end || end > text.size())
        return true;
    struct Declaration {
        std::size_t from = 0;
        std::size_t to = 0;
        std::size_t first = 0; // its definitions in definitions
        std::size_t count = 0;
    };
    std::vector<Declaration> declarations;
    std::vector<AttributeDefinition> definitions;
    bool any = false;
    Cursor at(text, begin, end);
    // Only the subset is read: what the entities left is blanks or markup.
    if (!at.PastText("["))
        return false;
    const bool read = readSubset(at, [&](std::size_t from, std::string_view keyword) {
        if (keyword == "%")
            return true;
        if (keyword != "ATTLIST")
            return at.PastDeclaration();
        any = true;
        Declaration declaration{from, 0, definitions.size(), 0};
        if (!readDefinitions(at, definitions))
            return false;
        declaration.to = at.At();
        declaration.count = definitions.size() - declaration.first;
        declarations.push_back(declaration);
        return true;
    });
    if (!read)
        return true;
    // The first definition of an attribute holds; a later one is no part of
    // what libxml2 reads, until the first is taken away.
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const AttributeDefinition& definition : definitions)
        if (!seen.emplace(definition.element, definition.name).second)
            return any;
    // Each change as a span and what stands there instead, in the order of
    // the text, made in one pass over it: a default made "#IMPLIED" may grow.
    struct Change {
        std::size_t from = 0;
        std::size_t to = 0;
        bool implied = false; // else blanked
    };
    std::vector<Change> changes;
    bool left = false;
    for (const Declaration& declaration : declarations) {
        const auto first = definitions.begin() + static_cast<std::ptrdiff_t>(declaration.first);
        const auto last = first + static_cast<std::ptrdiff_t>(declaration.count);
        if (std::all_of(first, last, [](const AttributeDefinition& d) { return d.plain; })) {
            changes.push_back({declaration.from, declaration.to, false});
            continue;
        }
        left = true;
        for (auto definition = first; definition != last; ++definition) {
            if (definition->plain)
                changes.push_back({definition->from, definition->to, false});
            else if (definition->defaulted)
                changes.push_back({definition->defaultFrom, definition->to, true});
        }
    }
    if (changes.empty())
        return left;
    std::string out;
    out.reserve(text.size() + 8 * changes.size());
    std::size_t copied = 0;
    for (const Change& change : changes) {
        out.append(text, copied, change.from - copied);
        std::string_view span(text.data() + change.from, change.to - change.from);
        // The type stays (it normalizes values, it makes IDs); the default
        // goes. Either way every line end stays.
        std::size_t written = 0;
        if (change.implied) {
            out += "#IMPLIED";
            written = 8;
        }
        for (const char c : span) {
            if (c == '\n' || c == '\r') {
                out += c;
                ++written;
            }
        }
        if (written < span.size())
            out.append(span.size() - written, ' ');
        copied = change.to;
    }
    out.append(text, copied, std::string::npos);
    text = std::move(out);
    return left;
}

void BlankKeepingLines(std::string& text, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end && i < text.size(); ++i)
        if (text[i] != '\n' && text[i] != '\r')
            text[i] = ' ';
}

DoctypeKept BlankEntityDeclarations(std::string& text, std::size_t begin, std::size_t end)
{
    DoctypeKept kept;
    if (begin > end || end > text.size())
        return kept;
    std::vector<std::pair<std::size_t, std::size_t>> blanks;
    Cursor at(text, begin, end);
    if (!at.Starts("<!DOCTYPE"))
        return kept;
    at.PastText("<!DOCTYPE");
    at.SkipBlanks();
    if (at.Name("[>").empty())
        return kept;
    at.SkipBlanks();
    // The external identifier names a subset libxml2 would read.
    const std::size_t identifier = at.At();
    if (at.Starts("SYSTEM") || at.Starts("PUBLIC")) {
        const bool isPublic = at.Starts("PUBLIC");
        at.Name("[>");
        at.SkipBlanks();
        if (!at.Literal())
            return kept;
        if (isPublic) {
            at.SkipBlanks();
            if (!at.Literal())
                return kept;
        }
        blanks.emplace_back(identifier, at.At());
        at.SkipBlanks();
    }
    if (at.Peek() == '[') {
        at.PastText("[");
        const bool read = readSubset(at, [&](std::size_t from, std::string_view keyword) {
            if (keyword == "%") {
                kept.parameterReferences = true;
                return true;
            }
            if (!at.PastDeclaration())
                return false;
            if (keyword == "ENTITY")
                blanks.emplace_back(from, at.At());
            else if (keyword == "ATTLIST")
                kept.attributeLists = true;
            return true;
        });
        if (!read)
            return kept;
        at.PastText("]");
        at.SkipBlanks();
    }
    if (at.Peek() != '>' || at.At() + 1 != end)
        return kept;
    kept.understood = true;
    for (const auto& [from, to] : blanks)
        BlankKeepingLines(text, from, to);
    return kept;
}

} // namespace tarnwick
