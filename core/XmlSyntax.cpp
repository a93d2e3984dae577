/*
 * Classifies XML bytes for highlighting, one byte at a time, in a scan that can stop at any byte
 * and resume. Scan runs a small state machine whose State (mode and step) it returns, so the next
 * line continues from where the last one ended. It writes each byte's Kind into kinds, or only
 * advances the state when kinds is null. Spans runs Scan over one line and groups equal kinds into
 * runs.
 */
#include "core/XmlSyntax.h"

#include <cstring>

namespace tarnwick::xmlsyntax {

namespace {

// The modes a scan can be in between two bytes; step counts progress inside a mode as each comment
// says.
enum Mode : std::uint8_t {
    kText,
    kLt,          // after "<"
    kEndTagStart, // after "</"
    kBang,        // after "<!"
    kBangDash,    // after "<!-"
    kCdataOpen,   // after "<![", step: letters of "CDATA[" seen
    kComment,     // step: "-" seen in a row (at most 2)
    kCdata,       // step: "]" seen in a row (at most 2)
    kPiTarget,    // step: letters of "xml" matched; 3 all, 4 another target
    kPi,          // step 1: "?" just seen
    kXmlDecl,     // step 1: "?" just seen
    kElementName,
    kTag,
    kAttrName,
    kValueDouble,
    kValueSingle,
    kDecl,
    kSubset, // a DOCTYPE's internal subset
};

// The letters after "<![" that open a CDATA section; kCdataOpen's step indexes them, and all 6
// matched enter kCdata.
constexpr char kCdataWord[] = "CDATA[";
constexpr char kXmlWord[] = "xml";

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

State Scan(std::string_view bytes, State s, Kind* kinds)
{
    const char* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    // Set at each "<", so recolour can give the whole construct one kind once its kind is known.
    // For example, "<!--" is marked Markup, Markup, Markup, then all four bytes become Comment on
    // the second "-".
    std::size_t from = 0; // the first byte here of the construct under way
    auto mark = [kinds](std::size_t at, Kind kind) {
        if (kinds)
            kinds[at] = kind;
    };
    // The construct turned out to be a comment, a declaration...: its bytes so far take that kind.
    auto recolour = [kinds, &from](std::size_t to, Kind kind) {
        if (kinds)
            for (std::size_t j = from; j <= to; ++j)
                kinds[j] = kind;
    };
    // Runs of bytes that change nothing, up to the next byte that may.
    auto skipTo = [&](char stop, Kind kind) {
        // memchr skips the bytes that cannot change the mode in one step; on a miss, every
        // remaining byte takes kind and the scan ends with its state unchanged.
        const void* hit = std::memchr(p + i, stop, n - i);
        const std::size_t at = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - p) : n;
        if (kinds && at > i)
            std::memset(kinds + i, static_cast<int>(kind), at - i);
        i = at;
        return i < n;
    };
    // "<!" that opens neither a comment nor a CDATA section: a declaration,
    // its bytes so far included, which ends at once on ">".
    auto toDeclaration = [&](unsigned char c) {
        s = {kDecl, 0};
        recolour(i, Kind::Declaration);
        if (c == '>')
            s = {kText, 0};
    };
    while (i < n) {
        const auto c = static_cast<unsigned char>(p[i]);
        switch (s.mode) {
        case kText:
            if (!skipTo('<', Kind::Text))
                return s;
            // Any byte after the "<" may decide what the "<" opened, so the construct starts here.
            from = i;
            mark(i, Kind::Markup);
            s = {kLt, 0};
            break;
        case kLt:
            if (c == '!') {
                s = {kBang, 0};
                mark(i, Kind::Markup);
            } else if (c == '?') {
                s = {kPiTarget, 0};
                recolour(i, Kind::Instruction);
            } else if (c == '/') {
                s = {kEndTagStart, 0};
                mark(i, Kind::Markup);
            } else if (IsBlank(c) || c == '<' || c == '>' || c == '=' || c == '"' || c == '\'') {
                // A "<" that opens nothing is text; the byte after it is read again as text.
                recolour(i - (i > 0 ? 1 : 0), Kind::Text);
                s = {kText, 0};
                continue;
            } else {
                s = {kElementName, 0};
                mark(i, Kind::ElementName);
            }
            break;
        case kEndTagStart:
            // "</" followed by a blank, ">" or "/" has no name; the byte is read again in tag
            // mode.
            if (IsBlank(c) || c == '>' || c == '/') {
                s = {kTag, 0};
                continue;
            }
            s = {kElementName, 0};
            mark(i, Kind::ElementName);
            break;
        case kBang:
            if (c == '-') {
                s = {kBangDash, 0};
                mark(i, Kind::Markup);
            } else if (c == '[') {
                s = {kCdataOpen, 0};
                mark(i, Kind::Markup);
            } else {
                toDeclaration(c);
            }
            break;
        case kBangDash:
            if (c == '-') {
                s = {kComment, 0};
                recolour(i, Kind::Comment);
            } else {
                toDeclaration(c);
            }
            break;
        case kCdataOpen:
            // A mismatch at any letter, such as "<![X", makes the whole "<![" a declaration.
            if (c == static_cast<unsigned char>(kCdataWord[s.step])) {
                mark(i, Kind::Markup);
                if (++s.step == 6) {
                    s = {kCdata, 0};
                    recolour(i, Kind::Cdata);
                }
            } else {
                toDeclaration(c);
            }
            break;
        case kComment:
        case kCdata: {
            // Ended by "-->" or "]]>": the closing letter twice, then ">".
            const Kind kind = s.mode == kComment ? Kind::Comment : Kind::Cdata;
            const char closing = s.mode == kComment ? '-' : ']';
            mark(i, kind);
            if (c == static_cast<unsigned char>(closing)) {
                // The count stays at 2 on further closing letters, so "--->" still ends the
                // comment at its ">".
                s.step = s.step < 2 ? s.step + 1 : 2;
            } else if (c == '>' && s.step == 2) {
                s = {kText, 0};
            } else {
                // The current byte is already marked, hence ++i before skipping to the next
                // closing letter.
                s.step = 0;
                ++i;
                if (!skipTo(closing, kind))
                    return s;
                continue;
            }
            break;
        }
        case kPiTarget:
            mark(i, Kind::Instruction);
            if (IsBlank(c) || c == '?') {
                // Only a target of exactly the three letters "xml" followed by a blank or "?" is
                // the XML declaration. "<?xml-stylesheet" sets step to 4 at "-", and "<?xm " ends
                // with step 2, so both are instructions. A "?" right after the target sets step 1,
                // so "<?xml?>" closes at once.
                const bool declaration = s.step == 3;
                s = {declaration ? kXmlDecl : kPi, static_cast<std::uint8_t>(c == '?' ? 1 : 0)};
                if (declaration)
                    recolour(i, Kind::Declaration);
            } else {
                s.step = s.step < 3 && c == static_cast<unsigned char>(kXmlWord[s.step]) ? s.step + 1 : 4;
            }
            break;
        case kPi:
        case kXmlDecl:
            mark(i, s.mode == kPi ? Kind::Instruction : Kind::Declaration);
            // A ">" ends the instruction only directly after "?"; any other byte resets the step.
            if (c == '?')
                s.step = 1;
            else if (c == '>' && s.step == 1)
                s = {kText, 0};
            else
                s.step = 0;
            break;
        case kElementName:
            if (IsBlank(c)) {
                s = {kTag, 0};
                mark(i, Kind::Markup);
            } else if (c == '>') {
                s = {kText, 0};
                mark(i, Kind::Markup);
            } else if (c == '/') {
                s = {kTag, 0};
                mark(i, Kind::Markup);
            } else {
                mark(i, Kind::ElementName);
            }
            break;
        case kTag:
        case kAttrName:
            if (c == '>') {
                s = {kText, 0};
                mark(i, Kind::Markup);
            } else if (IsBlank(c) || c == '/' || c == '=') {
                s = {kTag, 0};
                mark(i, Kind::Markup);
            } else if (c == '"' || c == '\'') {
                s = {c == '"' ? kValueDouble : kValueSingle, 0};
                mark(i, Kind::AttributeValue);
            } else if (c == '<') {
                // A tag left open: what follows is read afresh.
                s = {kText, 0};
                continue;
            } else {
                s = {kAttrName, 0};
                mark(i, Kind::AttributeName);
            }
            break;
        case kValueDouble:
        case kValueSingle: {
            const char quote = s.mode == kValueDouble ? '"' : '\'';
            // A value left open at the end of the bytes keeps its mode, so the next call goes on
            // inside the quotes.
            if (!skipTo(quote, Kind::AttributeValue))
                return s;
            mark(i, Kind::AttributeValue);
            s = {kTag, 0};
            break;
        }
        case kDecl:
            mark(i, Kind::Declaration);
            // Inside "[...]", a ">" does not end the declaration; only "]" returns to kDecl, whose
            // next ">" ends it.
            if (c == '[')
                s = {kSubset, 0};
            else if (c == '>')
                s = {kText, 0};
            break;
        case kSubset:
            mark(i, Kind::Declaration);
            if (c == ']')
                s = {kDecl, 0};
            break;
        default:
            // An unknown mode is treated as text and the byte is read again.
            s = {kText, 0};
            continue;
        }
        ++i;
    }
    return s;
}

std::vector<Span> Spans(std::string_view line, State state)
{
    std::vector<Span> spans;
    if (line.empty())
        return spans;
    // Bytes default to Text, so any byte Scan leaves unmarked stays text.
    std::vector<Kind> kinds(line.size(), Kind::Text);
    Scan(line, state, kinds.data());
    std::size_t start = 0;
    // The loop runs to line.size() so that the last run is closed too. For example, kinds Markup,
    // ElementName, ElementName, Markup give the spans (0,1), (1,2) and (3,1).
    for (std::size_t i = 1; i <= line.size(); ++i) {
        if (i == line.size() || kinds[i] != kinds[start]) {
            spans.push_back({start, i - start, kinds[start]});
            start = i;
        }
    }
    return spans;
}

} // namespace tarnwick::xmlsyntax
