#include "core/DoctypeEntities.h"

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

} // namespace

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
        for (;;) {
            at.SkipBlanks();
            if (at.Done())
                return kept;
            if (at.Peek() == ']')
                break;
            const std::size_t from = at.At();
            if (at.Starts("<!--")) {
                if (!at.PastText("-->"))
                    return kept;
            } else if (at.Starts("<?")) {
                if (!at.PastText("?>"))
                    return kept;
            } else if (at.Starts("<!")) {
                at.PastText("<!");
                const std::string_view keyword = at.Name("\"'>");
                if (!at.PastDeclaration())
                    return kept;
                if (keyword == "ENTITY")
                    blanks.emplace_back(from, at.At());
                else if (keyword == "ATTLIST")
                    kept.attributeLists = true;
            } else if (at.Peek() == '%') {
                if (!at.PastText(";"))
                    return kept;
                kept.parameterReferences = true;
            } else {
                return kept;
            }
        }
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
