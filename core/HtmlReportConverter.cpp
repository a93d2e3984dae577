/*
 * Converts an HTML report byte by byte into a CR LF text file. Convert opens both files and hands
 * the buffered Input to Run, a state machine whose states nest through a stack, so a quote inside
 * a tag returns to the tag. Each tag end goes through EndTag to HandleTag, which keeps per-level
 * table and list counters; block tags make SetUpMarker end the line and prepare the marker that
 * Emit writes before the next text line. Every visible byte passes Emit, which collapses white
 * space outside PRE and wraps long lines, and reaches the file only through WriteByte and Output.
 * Input and option tags are parsed straight from the input by HandleFormTag.
 */
#include "core/HtmlReportConverter.h"

#include "core/SettingsKeys.h"
#include "core/UniqueFd.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Entity text longer than any name in the table cannot have a code.
constexpr size_t kMaxEntityText = 16;
// A tag text kept for the table keys; tags longer than this are keyed by their start.
constexpr size_t kMaxTagText = 4096;

// Tags that end the current line and set up a new marker, compared without regard to case. BR, and
// P inside a table when the setting is on, are handled as plain breaks before this list is
// consulted and get no marker.
constexpr std::string_view kBlockTags[] = {"TABLE", "/TABLE", "TD",  "TR",  "P",  "/TD", "/TR",
                                           "/P",    "HR",     "LI",  "OL",  "/OL", "UL",  "/UL",
                                           "DL",    "/DL",    "DD",  "DT",  "/TITLE", "PRE", "/PRE"};

// A reference name and the byte it decodes to; names are matched with case, so "AMP" finds
// nothing.
struct NamedEntity {
    std::string_view name;
    int code;
};

// HTML 4.0 Latin-1 names for 161-255, the markup names and a few old aliases.
constexpr NamedEntity kEntities[] = {
    {"quot", 34},    {"amp", 38},     {"apos", 39},    {"lt", 60},      {"gt", 62},      {"nbsp", 32},
    {"iexcl", 161},  {"cent", 162},   {"pound", 163},  {"curren", 164}, {"yen", 165},    {"brvbar", 166},
    {"sect", 167},   {"uml", 168},    {"copy", 169},   {"ordf", 170},   {"laquo", 171},  {"not", 172},
    {"shy", 173},    {"reg", 174},    {"macr", 175},   {"deg", 176},    {"plusmn", 177}, {"sup2", 178},
    {"sup3", 179},   {"acute", 180},  {"micro", 181},  {"para", 182},   {"middot", 183}, {"cedil", 184},
    {"sup1", 185},   {"ordm", 186},   {"raquo", 187},  {"frac14", 188}, {"frac12", 189}, {"frac34", 190},
    {"iquest", 191}, {"Agrave", 192}, {"Aacute", 193}, {"Acirc", 194},  {"Atilde", 195}, {"Auml", 196},
    {"Aring", 197},  {"AElig", 198},  {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202},
    {"Euml", 203},   {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206},  {"Iuml", 207},   {"ETH", 208},
    {"Ntilde", 209}, {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212},  {"Otilde", 213}, {"Ouml", 214},
    {"times", 215},  {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},  {"Uuml", 220},
    {"Yacute", 221}, {"THORN", 222},  {"szlig", 223},  {"agrave", 224}, {"aacute", 225}, {"acirc", 226},
    {"atilde", 227}, {"auml", 228},   {"aring", 229},  {"aelig", 230},  {"ccedil", 231}, {"egrave", 232},
    {"eacute", 233}, {"ecirc", 234},  {"euml", 235},   {"igrave", 236}, {"iacute", 237}, {"icirc", 238},
    {"iuml", 239},   {"eth", 240},    {"ntilde", 241}, {"ograve", 242}, {"oacute", 243}, {"ocirc", 244},
    {"otilde", 245}, {"ouml", 246},   {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250},
    {"ucirc", 251},  {"uuml", 252},   {"yacute", 253}, {"thorn", 254},  {"yuml", 255},   {"brkbar", 166},
    {"die", 168},    {"hibar", 175}};

bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Case-insensitive comparison through Windows-1252 folding; every tag and attribute name check
// goes through it.
bool Is(std::string_view a, std::string_view b) { return cp1252::equalsNoCase(a, b); }

// The byte a reference stands for; 0 when it has none.
int DecodeReference(std::string_view text)
{
    // The text holds "&" and at most 16 letters, digits or "#", without the ";". Only decimal
    // references decode: "&#x41" has a non-digit, yields 0 and is written as it stands.
    if (text.size() < 2 || text[0] != '&')
        return 0;
    if (text[1] == '#') {
        const std::string_view digits = text.substr(2);
        if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 0;
        unsigned long code = 0;
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        // A number above the Unicode range or too long for unsigned long gives the replacement
        // byte rather than 0, so the reference is still consumed; "&#1114112" is one such.
        if (ec != std::errc() || p != digits.data() + digits.size() || code > 0x10FFFF)
            return cp1252::kReplacement;
        // Example: "&#233" yields 233 as it is.
        if (code <= 255)
            return static_cast<int>(code);
        // Above Latin-1: the Windows-1252 byte of the character, never a truncated one.
        const auto byte = cp1252::fromUnicode(static_cast<char32_t>(code));
        return byte ? *byte : cp1252::kReplacement;
    }
    const std::string_view name = text.substr(1);
    // Linear search over about a hundred names; "nbsp" gives 32, a plain blank that Emit then
    // collapses like any other.
    for (const auto& e : kEntities)
        if (e.name == name)
            return e.code;
    return 0;
}

} // namespace

// The HTML file, read through a buffer, with one byte of push-back.
class CHtmlReportConverter::Input {
public:
    explicit Input(int fd) : m_fd(fd) {}
    // Returns the pushed-back byte first, then the next buffered byte as 0 to 255, and -1 at the
    // end of the file or on a read error.
    int Get()
    {
        if (m_pushed >= 0)
            return std::exchange(m_pushed, -1);
        if (m_pos == m_len) {
            // A read interrupted by a signal is retried rather than taken as the end.
            ssize_t n;
            do
                n = ::read(m_fd.get(), m_buffer, sizeof m_buffer);
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return -1; // a read error ends the conversion like the end of the file
            m_len = static_cast<size_t>(n);
            m_pos = 0;
        }
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }
    // Only one byte is held; Run uses it to hand back the byte that ended a reference, so that
    // byte is handled again in the restored state.
    void Unget(int c) { m_pushed = c; }

private:
    UniqueFd m_fd;
    char m_buffer[65536];
    size_t m_pos = 0;
    size_t m_len = 0;
    int m_pushed = -1;
};

// The text file, written through a buffer; line feeds become CR LF on disk.
class CHtmlReportConverter::Output {
public:
    explicit Output(UniqueFd fd) : m_fd(std::move(fd)) {}
    // Example: "a\nb" is stored as a, CR, LF, b; a "\r\n" already in the input stays as it is,
    // since its LF follows a stored CR.
    void Put(unsigned char c)
    {
        if (c == '\n' && m_last != '\r')
            Store('\r');
        Store(c);
    }
    // True only when every write, this last flush included, succeeded; the descriptor is released
    // either way.
    bool Close()
    {
        const bool ok = Flush() && m_ok;
        m_fd.reset();
        return ok;
    }

private:
    void Store(unsigned char c)
    {
        m_last = c;
        m_buffer[m_len++] = static_cast<char>(c);
        // A full buffer is written out at once; a failure here is only remembered in m_ok and
        // reported by Close.
        if (m_len == sizeof m_buffer)
            Flush();
    }
    bool Flush()
    {
        size_t done = 0;
        // write may take only part of the buffer, so it loops until all is written; on an error
        // the rest of the buffer is dropped.
        while (done < m_len) {
            const ssize_t n = ::write(m_fd.get(), m_buffer + done, m_len - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_ok = false;
                break;
            }
            done += static_cast<size_t>(n);
        }
        m_len = 0;
        return m_ok;
    }

    UniqueFd m_fd;
    char m_buffer[65536];
    size_t m_len = 0;
    unsigned char m_last = 0;
    bool m_ok = true;
};

// On by default: P and /P inside a table or list then act as line breaks instead of block tags.
CHtmlReportConverter::CHtmlReportConverter()
    : m_paragraphLikeBreak(settings::readInt(keys::kSettings, keys::kTableParagraphTagsLikeBR, 1) != 0)
{
}

bool ConvertHtmlReport(const std::string& htmlPath, const std::string& textPath)
{
    CHtmlReportConverter converter;
    return converter.Convert(htmlPath, textPath);
}

// A read error ends the input like its end, so the result reports only whether the text file was
// created and fully written.
bool CHtmlReportConverter::Convert(const std::string& htmlPath, const std::string& textPath)
{
    if (htmlPath.empty() || textPath.empty())
        return false;
    const int inFd = ::open(htmlPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (inFd < 0)
        return false;
    auto in = std::make_unique<Input>(inFd);
    UniqueFd outFd = CreateFileExclusive(textPath);
    if (!outFd)
        return false;
    auto out = std::make_unique<Output>(std::move(outFd));
    // m_out is set only while Run works; WriteByte depends on it.
    m_out = out.get();
    Run(*in);
    m_out = nullptr;
    return out->Close();
}

// Saves the current state so that Leave returns to it: a quote inside Attributes returns to
// Attributes, a reference in Text returns to Text.
void CHtmlReportConverter::Enter(State s)
{
    m_stack.push_back(m_state);
    m_state = s;
}

void CHtmlReportConverter::Leave()
{
    // An unbalanced Leave falls back to Text rather than failing.
    if (m_stack.empty()) {
        m_state = Text;
        return;
    }
    m_state = m_stack.back();
    m_stack.pop_back();
}

// Nesting 0 reads the counters at index 0, which are never set and stay 0; nesting deeper than 63
// reads level 63's counters.
int CHtmlReportConverter::CurrentLevel() const { return std::clamp(m_nesting, 0, kMaxNesting); }

void CHtmlReportConverter::Run(Input& in)
{
    // One byte at a time until Get reports the end; a byte ungot by the Entity state is read again
    // here in the state Leave restored.
    for (int ch = in.Get(); ch >= 0; ch = in.Get()) {
        const auto c = static_cast<unsigned char>(ch);
        switch (m_state) {
        case Text:
            if (c == '&') {
                Enter(Entity);
                m_entity = "&";
            } else if (c == '<') {
                Enter(TagName);
                m_tagName.clear();
                // m_tagText keeps the whole tag from "<", capped at 4096 bytes, so that tables
                // with the same attributes get the same key.
                m_tagText = "<";
            } else if (!m_inComment && m_inScript && c == '"') {
                Enter(DoubleQuote);
            } else if (!m_inComment && m_inScript && c == '\'') {
                Enter(SingleQuote);
            } else if (!m_inComment && m_inScript && c == '\\') {
                Enter(Escape);
            } else {
                Emit(c);
            }
            break;
        case TagName:
            if (m_tagText.size() < kMaxTagText)
                m_tagText += static_cast<char>(c);
            if (c == '>') {
                Leave();
                // A closing TEXTAREA writes a blank that is not collapsed against white space
                // before it.
                if (Is(m_tagName, "/TEXTAREA"))
                    EmitForcedBlank();
                EndTag();
            } else if (c == '-' && m_tagName == "!-") {
                Leave();
                m_inComment = true;
                m_dashCount = 0;
                Enter(Comment);
            } else if (IsWhite(c)) {
                Leave();
                // Input and option tags followed by white space are parsed at once by
                // HandleFormTag, which reads through the ">" itself; they never reach EndTag, so
                // they set no marker.
                if (Is(m_tagName, "input") || Is(m_tagName, "option"))
                    HandleFormTag(in, Is(m_tagName, "option"));
                else
                    Enter(Attributes);
            } else if (m_tagName.size() < kMaxTagText) {
                m_tagName += static_cast<char>(c);
            }
            break;
        case Attributes:
            if (m_tagText.size() < kMaxTagText)
                m_tagText += static_cast<char>(c);
            if (c == '"')
                Enter(DoubleQuote);
            else if (c == '\'')
                Enter(SingleQuote);
            else if (c == '\\')
                Enter(Escape);
            else if (c == '>') {
                Leave();
                EndTag();
            }
            break;
        case DoubleQuote:
        case SingleQuote:
            // Quoted bytes join the tag text only when the quote opened inside a tag; quoted bytes
            // in script text are consumed without output.
            if (!m_stack.empty() && m_stack.back() == Attributes && m_tagText.size() < kMaxTagText)
                m_tagText += static_cast<char>(c);
            if (c == (m_state == DoubleQuote ? '"' : '\''))
                Leave();
            break;
        case Entity: {
            // Example: "&amp;" decodes at ";" and writes "&"; "&amp " writes "&" and then the
            // blank; "&copy<" writes the byte for copy and ungets "<" so it starts a tag.
            bool hadCode = false;
            if (c == ';') {
                Leave();
                EmitEntity(hadCode);
            } else if ((cp1252::isAlnum(c) || c == '#') && m_entity.size() < kMaxEntityText) {
                m_entity += static_cast<char>(c);
            } else if (IsWhite(c)) {
                Leave();
                EmitEntity(hadCode);
                if (hadCode)
                    Emit(c);
            } else {
                Leave();
                EmitEntity(hadCode);
                in.Unget(c);
            }
            break;
        }
        case Comment:
            if (c == '-') {
                ++m_dashCount;
            } else if (c == '>' && m_dashCount >= 2) {
                m_inComment = false;
                m_dashCount = 0;
                Leave();
            } else {
                m_dashCount = 0;
            }
            break;
        case Escape:
            // Escape swallows exactly one byte, so a backslash-quote does not end a quote, and
            // then returns to the state that entered it.
            if (!m_stack.empty() && m_stack.back() == Attributes && m_tagText.size() < kMaxTagText)
                m_tagText += static_cast<char>(c);
            Leave();
            break;
        }
    }
}

// A decoded byte goes through Emit like text; an unknown reference is written as it stands through
// WriteRaw.
void CHtmlReportConverter::EmitEntity(bool& hadCode)
{
    const int code = DecodeReference(m_entity);
    hadCode = code != 0;
    if (hadCode)
        Emit(static_cast<unsigned char>(code));
    else
        WriteRaw(m_entity);
}

// Order matters: HandleTag and SetUpMarker still see the output flag the previous tag left, and
// only then does this tag set it. Any tag other than style, script or option turns output back on,
// their closing tags included.
void CHtmlReportConverter::EndTag()
{
    const std::string& n = m_tagName;
    if (Is(n, "pre"))
        m_inPre = true;
    else if (Is(n, "/pre"))
        m_inPre = false;
    if (Is(n, "script"))
        m_inScript = true;
    else if (Is(n, "/script"))
        m_inScript = false;
    if (HandleTag(n))
        SetUpMarker();
    m_outputOn = !(Is(n, "style") || Is(n, "script") || Is(n, "option"));
}

bool CHtmlReportConverter::HandleTag(std::string_view n)
{
    // These only start a new line: column 0, no marker, and the line length is kept, so the next
    // text is not given the marker again.
    const bool lineBreak =
        Is(n, "br") || (m_paragraphLikeBreak && m_nesting > 0 && (Is(n, "p") || Is(n, "/p")));
    if (lineBreak) {
        if (m_outputOn)
            WriteByte('\n');
        m_column = 0;
        return false;
    }
    // A cell closing with nothing written since the last marker still gets its marker and a blank
    // line, which the SetUpMarker that follows ends.
    if (Is(n, "/td") && m_lineLength == 0)
        EmitForcedBlank();
    // Levels beyond 63 only raise m_nesting; their rows and columns are not counted.
    if (Is(n, "table") || Is(n, "ol") || Is(n, "ul") || Is(n, "dl")) {
        ++m_nesting;
        if (m_nesting <= kMaxNesting) {
            // Keyed by the upper-cased text: one look-up per table, however many there are.
            const auto [it, added] =
                m_tableKeys.try_emplace(cp1252::toUpper(m_tagText), static_cast<int>(m_tableKeys.size()));
            // Ids follow first sight: the first distinct tag text gets 0, the next 1; a table
            // whose tag text repeats an earlier one, say a second "<TABLE BORDER=1>", reuses its
            // id.
            m_tableIds[m_nesting] = static_cast<std::int16_t>(std::min(it->second, 32767));
            m_rows[m_nesting] = 0;
            m_columns[m_nesting] = 0;
        }
    } else if (Is(n, "/table") || Is(n, "/ol") || Is(n, "/ul") || Is(n, "/dl")) {
        // Deeper levels have no counters, but closing them still lowers the nesting,
        // so the levels below get their own counters back.
        if (m_nesting >= 1 && m_nesting <= kMaxNesting)
            m_rows[m_nesting] = 0;
        if (m_nesting > 0)
            --m_nesting;
    } else if (m_nesting >= 1 && m_nesting <= kMaxNesting) {
        // A row or list item starts a new row and resets the column count; a TD before any row at
        // this level is not counted. Counts stop at 32767 to fit int16.
        if (Is(n, "tr") || Is(n, "li") || Is(n, "dt") || Is(n, "dd")) {
            if (m_rows[m_nesting] < 32767)
                ++m_rows[m_nesting];
            m_columns[m_nesting] = 0;
        } else if (Is(n, "/tr")) {
            m_columns[m_nesting] = 0;
        } else if (Is(n, "td") && m_rows[m_nesting] > 0) {
            if (m_columns[m_nesting] < 32767)
                ++m_columns[m_nesting];
        }
    }
    // The tag sets up a marker only when it is in kBlockTags; the counting above happens either
    // way.
    return std::any_of(std::begin(kBlockTags), std::end(kBlockTags), [&](std::string_view b) { return Is(n, b); });
}

// Example: table id 2 at nesting 1, row 3, column 4 and next line id 17 give "<TABLE=002 NEST=01
// ROW=003 COL=04 ID=0017>" and a line feed; each field is capped at its width, so 1200 rows show
// 999.
void CHtmlReportConverter::SetUpMarker()
{
    // With a blank as the last byte, white space at the start of the next line is dropped.
    m_lastChar = ' ';
    if (m_lineLength > 0 && m_outputOn) {
        WriteByte('\n');
        m_lineLength = 0;
        m_column = 0;
    }
    const int level = CurrentLevel();
    char text[80];
    std::snprintf(text, sizeof text, "<TABLE=%03d NEST=%02d ROW=%03d COL=%02d ID=%04d>\n",
                  std::min<int>(m_tableIds[level], 999), std::min(m_nesting, 99), std::min<int>(m_rows[level], 999),
                  std::min<int>(m_columns[level], 99), std::min(m_lineId, 9999));
    // The marker is kept and written by Emit before each later line that starts at length 0, until
    // the next block tag replaces it; m_lineId counts the markers written.
    m_marker = text;
}

// Outside PRE a run of white space becomes one blank. From column 100 a blank becomes a line feed,
// and at column 120 a line feed is forced: a 130-letter word starting at column 1 gets one before
// its 120th letter. Wraps keep the line length, so the wrapped part gets no marker.
void CHtmlReportConverter::Emit(unsigned char c)
{
    if (!m_outputOn)
        return;
    if (!m_inPre && IsWhite(c)) {
        if (IsWhite(m_lastChar))
            return;
        c = ' ';
    }
    // The marker is written in front of the first byte of a line, not at the block tag, so a block
    // with no text writes no marker.
    if (m_lineLength == 0 && !m_marker.empty()) {
        for (char m : m_marker)
            WriteByte(static_cast<unsigned char>(m));
        ++m_lineId;
    }
    ++m_lineLength;
    ++m_column;
    if (!m_inPre && m_column >= 100) {
        if (c == ' ') {
            WriteByte('\n');
            m_column = 0;
            m_lastChar = c;
            return;
        }
        if (m_column >= 120) {
            WriteByte('\n');
            m_column = 0;
        }
    }
    WriteByte(c);
    m_lastChar = c;
}

// A non-blank last byte keeps Emit from collapsing this blank into white space written before it.
void CHtmlReportConverter::EmitForcedBlank()
{
    m_lastChar = 'x';
    Emit(' ');
}

void CHtmlReportConverter::EmitText(std::string_view text)
{
    for (char c : text)
        Emit(static_cast<unsigned char>(c));
}

// These bytes skip Emit's marker and wrapping; line length and column are set to 0, so the next
// Emit starts a line with the current marker.
void CHtmlReportConverter::WriteRaw(std::string_view text)
{
    if (!m_outputOn)
        return;
    m_lineLength = 0;
    m_column = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsWhite(c) && IsWhite(m_lastChar))
            continue;
        WriteByte(c);
        m_lastChar = c;
    }
}

void CHtmlReportConverter::WriteByte(unsigned char c) { m_out->Put(c); }

// Example: <input type=checkbox value=Paid checked> writes "Paid=Y "; <input value="12 5"> writes
// "12 5 "; an empty text field writes one blank; other types such as submit write nothing. An
// option switches output off, so its own text is skipped until the next tag ends.
void CHtmlReportConverter::HandleFormTag(Input& in, bool isOption)
{
    // This tag ends whatever a style, script or option tag before it switched off.
    m_outputOn = true;
    // Read name, name=value, name="value" and name='value' up to ">".
    std::string type, value;
    bool checked = false, selected = false, hasType = false;
    int ch = in.Get();
    // The loop ends having read ">" or at the end of input; the ">" is not pushed back, so Run
    // resumes in Text after the tag.
    while (ch >= 0 && ch != '>') {
        while (ch >= 0 && IsWhite(static_cast<unsigned char>(ch)))
            ch = in.Get();
        if (ch < 0 || ch == '>')
            break;
        std::string name;
        while (ch >= 0 && ch != '>' && ch != '=' && !IsWhite(static_cast<unsigned char>(ch))) {
            if (name.size() < kMaxTagText)
                name += static_cast<char>(ch);
            ch = in.Get();
        }
        std::string attrValue;
        while (ch >= 0 && IsWhite(static_cast<unsigned char>(ch)))
            ch = in.Get();
        // A quoted value may hold ">" and blanks, an unquoted one ends at white space or ">"; an
        // attribute without "=" keeps an empty value, which is enough for checked and selected.
        if (ch == '=') {
            ch = in.Get();
            while (ch >= 0 && IsWhite(static_cast<unsigned char>(ch)))
                ch = in.Get();
            if (ch == '"' || ch == '\'') {
                const int quote = ch;
                for (ch = in.Get(); ch >= 0 && ch != quote; ch = in.Get())
                    if (attrValue.size() < kMaxTagText)
                        attrValue += static_cast<char>(ch);
                if (ch == quote)
                    ch = in.Get();
            } else {
                while (ch >= 0 && ch != '>' && !IsWhite(static_cast<unsigned char>(ch))) {
                    if (attrValue.size() < kMaxTagText)
                        attrValue += static_cast<char>(ch);
                    ch = in.Get();
                }
            }
        }
        if (Is(name, "type")) {
            type = attrValue;
            hasType = true;
        } else if (Is(name, "value")) {
            value = attrValue;
        } else if (Is(name, "checked")) {
            checked = true;
        } else if (Is(name, "selected")) {
            selected = true;
        }
    }
    if (isOption) {
        if (selected) {
            if (value.empty())
                EmitForcedBlank();
            else {
                EmitText(value);
                Emit(' ');
            }
        }
        m_outputOn = false; // option texts are not written
        return;
    }
    if (!hasType || Is(type, "text")) {
        if (value.empty())
            EmitForcedBlank();
        else {
            EmitText(value);
            Emit(' ');
        }
    } else if (Is(type, "radio") || Is(type, "checkbox")) {
        EmitText(value);
        EmitText(checked ? "=Y" : "=N");
        Emit(' ');
    }
}

} // namespace tarnwick
