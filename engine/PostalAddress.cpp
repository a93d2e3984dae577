/*
 * Parses address lines into address lines, city, region, postal code, country and an error code.
 * AddressAnalysis first cuts every line into CPostalToken pieces, then reclassifies some tokens by
 * their neighbours, then takes the last postal code near the end. With a code, its format decides
 * whether the city and region come before it or the city follows it. Without a code, the last
 * groups are tried as Ireland and UK counties. FillAddressLines copies the lines before the city
 * into the outputs, and FinalChecks marks digits or commas in the results.
 */
#include "engine/PostalAddress.h"

#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/PostalToken.h"
#include "engine/UKCounties.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Tokens [begin, end) of the list.
struct Group {
    int begin = 0;
    int end = 0;
    // An empty group stands for "no text" and gives an empty Text.
    bool empty() const { return end <= begin; }
};

bool HasDigit(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return cp1252::isDigit(static_cast<unsigned char>(c)); });
}

bool HasDigitOrComma(std::string_view text)
{
    return HasDigit(text) || text.find(',') != std::string_view::npos;
}

bool IsMexicanState(std::string_view upper)
{
    // Compared with upper-case text, so callers pass cp1252::toUpper output.
    for (std::string_view state : {"CHIS", "CHIH", "COAH", "MICH", "QROO", "TAMPS", "TLAX"}) {
        if (upper == state)
            return true;
    }
    return false;
}

bool IsCedex(std::string_view lower)
{
    // The literal is split so that the 'd' is not read as part of the hex escape before it.
    return lower == "cedex" || lower == "c\xE9"
                                        "dex";
}

std::string Trimmed(std::string_view text)
{
    return std::string(TrimWhitespace(text));
}

class AddressAnalysis {
public:
    // The lines and counties are held by reference and must outlive the analysis; lines past
    // kMaxAddressLines are never read.
    AddressAnalysis(const std::vector<std::string>& lines, int flags, const CUKCounties& counties)
        : m_lines(lines), m_lineCount(static_cast<int>(std::min(lines.size(), static_cast<size_t>(kMaxAddressLines)))),
          m_flags(flags), m_counties(counties)
    {
    }

    CPostalResults Run()
    {
        // Empty input returns empty results with kAddressParsed. Otherwise every line ends in an
        // end-of-line token, so later code can rely on at least one token.
        if (m_lineCount == 0)
            return m_out;
        Tokenize();
        Reclassify();
        const int code = FindPostalCode();
        if (code >= 0)
            WithPostalCode(code);
        else
            WithoutPostalCode();
        FinalChecks();
        return m_out;
    }

private:
    int LineCount() const { return m_lineCount; }
    // 1-based.
    const std::string& Line(int line) const { return m_lines[static_cast<size_t>(line - 1)]; }
    int TokenCount() const { return static_cast<int>(m_tokens.size()); }
    const CPostalToken& At(int i) const { return m_tokens[static_cast<size_t>(i)]; }
    // A single blank is not a separator, so the words it joins stay in one group.
    bool IsSingleBlank(int i) const { return i < TokenCount() && At(i).kind == kTokenSpace && At(i).text == " "; }
    // Bounds-checked, so callers may pass -1 or an index past the end.
    bool IsGap(int i) const
    {
        return i >= 0 && i < TokenCount() &&
               (At(i).kind == kTokenSpace || At(i).kind == kTokenComma || At(i).kind == kTokenEndOfLine);
    }

    std::string Text(Group group) const
    {
        std::string text;
        for (int i = group.begin; i < group.end; ++i)
            text += At(i).text;
        return Trimmed(text);
    }

    // The tokens before index back to the previous separator, after skipping
    // one white-space, comma or end-of-line token right before the index.
    Group GroupBefore(int index) const
    {
        // Example: tokens "Main"," ","St",", ","Kent",EOL. GroupBefore(6) skips the EOL and gives
        // {4,5}, "Kent". GroupBefore(4) skips the comma and walks back over the single blank,
        // giving {0,3}, "Main St".
        int k = index - 1;
        if (IsGap(k))
            --k;
        const int end = k + 1;
        while (k >= 0 && !At(k).IsSeparator())
            --k;
        // When a separator sits right before the skipped gap, the group is empty.
        return {k + 1, std::max(end, k + 1)};
    }

    // From index up to the next separator.
    Group GroupFrom(int index) const
    {
        int k = index;
        while (k < TokenCount() && !At(k).IsSeparator())
            ++k;
        return {index, k};
    }

    // Texts of the tokens after index up to the end of its line.
    std::string RestOfLine(int index) const
    {
        std::string text;
        // Stops at the end of the index's line, so later lines are never included.
        for (int i = index + 1; i < TokenCount() && At(i).kind != kTokenEndOfLine; ++i)
            text += At(i).text;
        return Trimmed(text);
    }

    void AppendToCountry(std::string_view text)
    {
        if (text.empty())
            return;
        // Pieces added to an existing country are joined with one blank.
        if (!m_out.country.empty())
            m_out.country += ' ';
        m_out.country += text;
    }

    void Tokenize()
    {
        for (int line = 1; line <= LineCount(); ++line) {
            std::string_view text = Line(line);
            // Only the line's first token and the tokens after a separator start a field. A word
            // after a single blank does not start one.
            bool fieldStart = true;
            for (;;) {
                CPostalToken token;
                // ReadToken returns 0 and an end-of-line token once text is used up, so each line
                // contributes exactly one end-of-line token, and it comes last.
                const int length = token.ReadToken(text, line, fieldStart, m_flags);
                fieldStart = token.IsSeparator();
                const bool last = token.kind == kTokenEndOfLine;
                m_tokens.push_back(std::move(token));
                if (last)
                    break;
                text.remove_prefix(static_cast<size_t>(length));
            }
        }
    }

    void MakeCode(int i, int format)
    {
        m_tokens[static_cast<size_t>(i)].kind = kTokenPostalCode;
        m_tokens[static_cast<size_t>(i)].format = format;
    }

    void Reclassify()
    {
        const int n = TokenCount();
        for (int i = 0; i < n; ++i) {
            const CPostalToken& token = At(i);
            if (token.kind != kTokenWord && token.kind != kTokenPostalCode)
                continue;
            const std::string lower = cp1252::toLower(token.text);
            // A one- or two-digit code after CEDEX and one blank is turned back into a word, so it
            // is never taken as the postal code.
            if (token.kind == kTokenWord && (m_flags & kPostalEurope) && IsCedex(lower) &&
                IsSingleBlank(i + 1) && i + 2 < n && At(i + 2).kind == kTokenPostalCode &&
                (At(i + 2).format == kCodeOneDigit || At(i + 2).format == kCodeTwoDigit)) {
                m_tokens[static_cast<size_t>(i + 2)].kind = kTokenWord;
                m_tokens[static_cast<size_t>(i + 2)].format = 0;
            }
            // One or two digits or "6W" after "Dublin" and one blank become a Dublin code, whether
            // they were read as a word or as a code.
            if (token.kind == kTokenWord && (m_flags & kPostalDublin) && lower == "dublin" && IsSingleBlank(i + 1) &&
                i + 2 < n && (At(i + 2).kind == kTokenWord || At(i + 2).kind == kTokenPostalCode) &&
                (MatchCharPattern(At(i + 2).text, "d") || MatchCharPattern(At(i + 2).text, "dd") ||
                 cp1252::equalsNoCase(At(i + 2).text, "6W")))
                MakeCode(i + 2, kCodeDublin);
            // An outward code alone after "London" and before a comma or the line's end becomes a
            // UK code, as in "London W1, England".
            if (token.kind == kTokenWord && (m_flags & kPostalUk) && lower == "london" && i + 3 < n &&
                At(i + 1).kind == kTokenSpace && At(i + 2).kind == kTokenWord && IsUkOutwardCode(At(i + 2).text) &&
                (At(i + 3).kind == kTokenComma || At(i + 3).kind == kTokenEndOfLine))
                MakeCode(i + 2, kCodeUk);
            // Digits alone on the third line from the end precede the city
            // line. Codes read as other formats qualify too: a five-digit
            // code is a ZIP code whenever the USA format is chosen.
            if ((m_flags & kPostalEurope) && token.line == LineCount() - 2 &&
                (i == 0 || At(i - 1).kind == kTokenEndOfLine) &&
                (token.kind == kTokenWord || token.format != kCodeEurope) &&
                (MatchCharPattern(token.text, "ddd") || MatchCharPattern(token.text, "dddd") ||
                 MatchCharPattern(token.text, "ddddd")) &&
                i + 1 < n &&
                (At(i + 1).kind == kTokenEndOfLine ||
                 (At(i + 1).kind == kTokenComma && i + 2 < n && At(i + 2).kind == kTokenEndOfLine)))
                MakeCode(i, kCodeEurope);
        }
    }

    // The last code, when it lies on one of the last two lines (three for
    // codes that precede the city); -1 otherwise.
    int FindPostalCode() const
    {
        // The last token is the end of the last line, so lastLine equals LineCount.
        const int lastLine = At(TokenCount() - 1).line;
        for (int i = TokenCount() - 1; i >= 0; --i) {
            if (At(i).kind != kTokenPostalCode)
                continue;
            const int reach = At(i).format == kCodeEurope ? 3 : 2;
            return At(i).line > lastLine - reach ? i : -1;
        }
        return -1;
    }

    void WithPostalCode(int code)
    {
        const CPostalToken& token = At(code);
        const int codeLine = token.line;
        const bool onLastLine = codeLine == LineCount();
        m_out.postalCode = token.text;
        // A code above the last line leaves that whole line as the country.
        if (!onLastLine)
            m_out.country = Line(LineCount());

        int cityStart = code;
        // For every format except Europe and Brazil, the city and region come before the code.
        if (token.format != kCodeEurope && token.format != kCodeBrazil) {
            if (onLastLine) {
                int next = code + 1;
                // On the last line, text after the code becomes country: "Toronto ON M5V 2T6
                // Canada" gives "Canada".
                if (next < TokenCount() && (At(next).kind == kTokenSpace || At(next).kind == kTokenComma))
                    AppendToCountry(RestOfLine(next));
            } else {
                int i = code + 1;
                while (i < TokenCount() && At(i).kind == kTokenSpace)
                    ++i;
                if (i < TokenCount() && At(i).kind == kTokenComma)
                    ++i;
                // Any word or code between the code and the last line marks the parse, because the
                // last line is already taken as the country.
                for (; i < TokenCount() && At(i).line < LineCount(); ++i) {
                    if (At(i).kind == kTokenWord || At(i).kind == kTokenPostalCode) {
                        m_out.errorCode = kAddressTextAfterCode;
                        break;
                    }
                }
            }
            Group city;
            if (token.format == kCodeUk) {
                const Group before = GroupBefore(code);
                // A UK county right before the code is the region, and the city is the group
                // before that.
                if (m_counties.IsCounty(Text(before))) {
                    m_out.region = Text(before);
                    city = GroupBefore(before.begin);
                } else {
                    city = before;
                }
            } else {
                int regionStart = code;
                int k = code - 1;
                if (IsGap(k))
                    --k;
                const std::string word = k >= 0 && At(k).kind == kTokenWord ? cp1252::toUpper(At(k).text) : "";
                // A two- or three-letter word, or one of the listed states, right before the code
                // is the region. Example: "Springfield, IL 62704" gives region "IL" and city
                // "Springfield".
                if (!word.empty() &&
                    (MatchCharPattern(word, "aa") || MatchCharPattern(word, "aaa") || IsMexicanState(word))) {
                    m_out.region = At(k).text;
                    regionStart = k;
                } else if (k >= 0) {
                    int m = k;
                    while (m >= 0 && At(m).kind != kTokenComma && At(m).kind != kTokenEndOfLine)
                        --m;
                    // Otherwise, the text from the preceding comma on the same line up to k is the
                    // region. Example: "Portland, New Hampshire 03101" gives "New Hampshire" and
                    // city "Portland".
                    if (m >= 0 && At(m).kind == kTokenComma) {
                        m_out.region = Text({m + 1, k + 1});
                        regionStart = m + 1;
                    }
                }
                city = GroupBefore(regionStart);
                if (city.empty())
                    city = {regionStart, regionStart};
            }
            m_out.city = Text(city);
            cityStart = city.begin;
        } else {
            CodeBeforeCity(code, onLastLine);
        }
        // The token before the city (or before a code that precedes it) decides where the address
        // lines end.
        FillAddressLines(cityStart - 1);
    }

    // Codes that precede the city: "D-42651 Solingen", "20071-003 Rio de Janiero-RJ".
    void CodeBeforeCity(int code, bool onLastLine)
    {
        const CPostalToken& token = At(code);
        std::string letters;
        // The leading letters of a Europe code, such as "D" of "D-42651", become the country when
        // nothing else sets one.
        if (token.format == kCodeEurope) {
            for (char c : token.text) {
                if (!cp1252::isAlpha(static_cast<unsigned char>(c)))
                    break;
                letters += c;
            }
        }
        int afterCity = code + 1;
        // The city is read only when exactly one blank follows the code; otherwise it stays empty.
        if (IsSingleBlank(code + 1)) {
            const Group city = GroupFrom(code + 2);
            m_out.city = Text(city);
            afterCity = city.end;
        }
        std::string& city = m_out.city;
        const size_t size = city.size();
        // A trailing " (XX)" of two letters is the region. Example: "Milano (MI)" has size 11, and
        // gives region "MI" and city "Milano".
        if (size >= 5 && city.compare(size - 5, 2, " (") == 0 && city[size - 1] == ')' &&
            MatchCharPattern(std::string_view(city).substr(size - 3, 2), "aa")) {
            m_out.region = city.substr(size - 3, 2);
            city = Trimmed(std::string_view(city).substr(0, size - 5));
        }
        // For Brazil, the text after the last dash is the region: "Rio de Janiero-RJ" gives "RJ".
        if (token.format == kCodeBrazil) {
            const size_t dash = city.rfind('-');
            if (dash != std::string::npos) {
                m_out.region = Trimmed(std::string_view(city).substr(dash + 1));
                city = Trimmed(std::string_view(city).substr(0, dash));
            }
        }
        // On the last line, the rest of the line after the city goes to the country.
        if (onLastLine) {
            if (afterCity < TokenCount() && At(afterCity).kind != kTokenEndOfLine)
                AppendToCountry(RestOfLine(afterCity));
        } else {
            int i = afterCity;
            if (i < TokenCount() && At(i).kind == kTokenComma)
                ++i;
            std::string more;
            // Above the last line, tokens up to the last line extend the city. Commas and line
            // ends become blanks, and text that starts with a dash is joined without one.
            for (; i < TokenCount() && At(i).line < LineCount(); ++i) {
                const int kind = At(i).kind;
                more += kind == kTokenComma || kind == kTokenEndOfLine ? std::string(" ") : At(i).text;
            }
            more = Trimmed(more);
            if (!more.empty()) {
                if (more.front() == '-')
                    city += more;
                else if (city.empty())
                    city = more;
                else
                    city += ' ' + more;
            }
        }
        if (m_out.country.empty())
            m_out.country = letters;
    }

    void WithoutPostalCode()
    {
        // e is the last group and f the one before it.
        const Group e = GroupBefore(TokenCount());
        const Group f = GroupBefore(e.begin);
        Group city;
        // When IsIreland accepts the last group, it becomes the country, and a county before it
        // becomes the region.
        if (IsIreland(Text(e))) {
            m_out.country = Text(e);
            if (m_counties.IsCounty(Text(f))) {
                m_out.region = Text(f);
                city = GroupBefore(f.begin);
            } else {
                city = f;
            }
        } else if (m_counties.IsCounty(Text(e))) {
            m_out.region = Text(e);
            city = f;
        } else {
            // With neither, the last group is taken as the city, and the parse is marked as having
            // no postal code.
            city = e;
            m_out.errorCode = kAddressNoPostalCode;
        }
        m_out.city = Text(city);
        FillAddressLines(city.begin - 1);
    }

    // before: the token before the city (or before a code that precedes it).
    void FillAddressLines(int before)
    {
        // A city starting at the first token leaves every address line empty.
        if (before < 0 || before >= TokenCount())
            return;
        const CPostalToken& token = At(before);
        const int line = token.line;
        std::string text;
        // When the city starts its own line, the whole previous line is kept. Otherwise only the
        // text before the separator on the city's line is kept. Example: "12 Main St, Springfield,
        // IL 62704" keeps "12 Main St".
        if (token.kind == kTokenEndOfLine) {
            text = Line(line);
        } else {
            for (int i = before - 1; i >= 0 && At(i).line == line; --i)
                text.insert(0, At(i).text);
            text = Trimmed(text);
        }
        // Lines beyond kAddressLineOutputs are dropped without error.
        for (int i = 1; i < line && i <= kAddressLineOutputs; ++i)
            m_out.lines[static_cast<size_t>(i - 1)] = Line(i);
        if (line <= kAddressLineOutputs)
            m_out.lines[static_cast<size_t>(line - 1)] = std::move(text);
    }

    void FinalChecks()
    {
        // An earlier error stands. Otherwise the country is checked first, then the region, then
        // the city, and the first fault found is kept.
        if (m_out.errorCode != kAddressParsed)
            return;
        if (HasDigitOrComma(m_out.country)) {
            m_out.errorCode = kAddressBadCountry;
        } else if (HasDigitOrComma(m_out.region)) {
            m_out.errorCode = kAddressBadRegion;
        } else {
            std::string_view city = m_out.city;
            // Trailing digits are removed before the city is checked, so "Paris 15" passes but
            // "Route 9 Town" fails.
            while (!city.empty() && cp1252::isDigit(static_cast<unsigned char>(city.back())))
                city.remove_suffix(1);
            if (HasDigit(city) || city.find(',') != std::string_view::npos)
                m_out.errorCode = kAddressBadCity;
        }
    }

    const std::vector<std::string>& m_lines;
    const int m_lineCount;
    const int m_flags;
    const CUKCounties& m_counties;
    std::vector<CPostalToken> m_tokens;
    CPostalResults m_out;
};

} // namespace

std::vector<std::string> SplitAddressLines(std::string_view text)
{
    std::vector<std::string> lines;
    // The cap counts kept lines only, so empty lines never use it up.
    while (!text.empty() && lines.size() < static_cast<size_t>(kMaxAddressLines)) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = TrimWhitespace(line);
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

CPostalResults ParsePostalAddress(const std::vector<std::string>& lines, int formatFlags, const CUKCounties& counties)
{
    // The temporary analysis lives until the end of the full expression, so its references stay
    // valid through Run.
    return AddressAnalysis(lines, formatFlags, counties).Run();
}

} // namespace tarnwick
