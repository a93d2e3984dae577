/*
 * Turns markup tokens into the tag-level steps that the profile sections use. NextToken reads one
 * token and decodes general entity references. NextTag collects a start tag with its attributes,
 * or an end tag. ReadText gathers a leaf's text up to its end tag, and SkipElement passes over an
 * element of one name. m_inTag carries between calls whether the tokenizer stands inside a tag;
 * only the first error is recorded, and every reading step returns false once it is set.
 */
#include "schema/ProfileReader.h"

#include "core/Messages.h"
#include "core/Url.h"
#include "core/Win1252.h"
#include "core/XmlText.h"
#include "schema/DtdParser.h"

#include <QStringDecoder>

namespace tarnwick {

namespace {

// Encodes one code point as UTF-8 by going through a one-character UCS-4 QString.
std::string Utf8Of(char32_t codePoint)
{
    const char32_t one[1] = {codePoint};
    return QString::fromUcs4(one, 1).toStdString();
}

bool IsUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The bytes are decoded when the result is taken as a string.
    const QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One decode of the whole view, then hasError tells whether the bytes were valid UTF-8.
    return !decoder.hasError();
}

// Messages of bad tokens, by subtype, as the DTD parser gives them.
int BadTokenError(int subtype)
{
    // Subtypes without their own message fall back to the generic unrecognized-token message.
    switch (subtype) {
    case tst_BAD_END_TAG: return 4305;
    case tst_BAD_COMMENT: return 4303;
    case tst_BAD_DECLARATION: return 4304;
    case tst_BAD_RESERVED_WORD: return 4306;
    case tst_UNCLOSED_STRING: return 4312;
    case tst_UNCLOSED_END_TAG: return 4309;
    case tst_UNCLOSED_COMMENT: return 4308;
    case tst_UNCLOSED_PI: return 4311;
    case tst_UNCLOSED_CDATA: return 4307;
    case tst_UNCLOSED_ENTITY_REF: return 4310;
    default: return kDtdUnrecognizedToken;
    }
}

constexpr int kInvalidEntityReference = 1421;
constexpr std::size_t kContextLength = 40;

} // namespace

std::string ProfilePathOf(const ProfileValue& value)
{
    // The earlier form needs all three: no reference named a character outside Windows-1252, the
    // raw bytes hold something beyond ASCII, and those bytes are valid UTF-8; a pure ASCII path
    // reads the same either way and takes characters.
    const bool earlierForm = !value.outside1252 && !cp1252::isAscii(value.text) && IsUtf8(value.text);
    // Example: "C:\in\a.txt" holds no '/' and is passed through ForwardSlashes; "/home/a\b" is
    // returned as it stands.
    const std::string& path = earlierForm ? value.text : value.characters;
    // A path holding a "/" is native, its backslashes letters of its names
    // (this program writes it so); one without is read with a backslash as its
    // separator, as a profile made on another system writes it.
    return path.find('/') == std::string::npos ? ForwardSlashes(path) : path;
}

CProfileReader::CProfileReader() = default;
CProfileReader::~CProfileReader() = default;

bool CProfileReader::OpenFile(std::string_view path)
{
    m_input = OpenFileStream(path);
    m_inTag = false;
    return m_input != nullptr;
}

void CProfileReader::OpenText(std::string_view text)
{
    m_input = OpenStringStream(text);
    m_inTag = false;
}

bool CProfileReader::HasInput() const { return m_input != nullptr; }

int CProfileReader::PeekFirstNonBlank()
{
    if (!m_input)
        return -1;
    // Scans ahead and then seeks back to start, so the next token still begins at the leading
    // blanks.
    const StreamPos start = m_input->Tell();
    int c = m_input->Peek();
    while (c != CMarkupStream::kEnd && IsMarkupWhitespace(c)) {
        m_input->Skip();
        c = m_input->Peek();
    }
    m_input->Seek(start);
    return c;
}

bool CProfileReader::NextToken()
{
    // Once an error is set, every later read returns false, which ends every caller's loop.
    if (!m_input || HasError())
        return false;
    // Where this token begins; SetError falls back to it when no start is given.
    m_tokenPosition = m_input->Tell();
    if (!m_token.Read(*m_input, m_inTag))
        return false;
    // General references are decoded here: a "#" reference as a character reference into both the
    // byte and the code point, any other name as a predefined entity whose byte is also taken as
    // its code point.
    if (m_token.type == tt_ENTITY_REF && m_token.subtype == tst_ENT_GENERAL) {
        const bool reference = !m_token.text.empty() && m_token.text.front() == '#';
        const bool decoded = reference ? DecodeCharacterReference(m_token.text, m_referenceChar) &&
                                             DecodeCharacterReference(m_token.text, m_referenceCodePoint)
                                       : LookUpPredefinedEntity(m_token.text, m_referenceChar);
        if (decoded && !reference)
            m_referenceCodePoint = static_cast<unsigned char>(m_referenceChar);
        if (!decoded) {
            SetError(kInvalidEntityReference, m_token.text);
            return false;
        }
    } else if (m_token.type == tt_BAD) {
        SetError(BadTokenError(m_token.subtype), m_token.text);
        return false;
    }
    return true;
}

bool CProfileReader::NextTag()
{
    m_tagName.clear();
    m_tagKind = kTagNone;
    m_text.clear();
    while (NextToken()) {
        switch (m_token.type) {
        case tt_END_TAG:
            if (m_inTag) {
                SetError(kDtdSyntaxError, m_token.text);
                return false;
            }
            m_tagName = m_token.text;
            m_tagKind = kTagEnd;
            m_tagPosition = m_tokenPosition;
            return true;
        case tt_START_TAG:
            if (m_inTag) {
                SetError(kDtdSyntaxError, m_token.text);
                return false;
            }
            m_tagName = m_token.text;
            m_tagPosition = m_tokenPosition;
            // A start tag stays open while its attribute tokens are read; the kind is set only
            // when its closing token arrives.
            m_inTag = true;
            break;
        case tt_END_OF_TAG:
        case tt_END_OF_EMPTY_TAG:
            if (!m_inTag) {
                SetError(kDtdSyntaxError, m_token.text);
                return false;
            }
            m_inTag = false;
            // The closing token tells "<a>", a start tag with content, from "<a/>", an empty one.
            m_tagKind = m_token.type == tt_END_OF_TAG ? kTagStart : kTagEmpty;
            return true;
        default:
            // Attributes inside a tag; text, blanks, comments, processing
            // instructions and declarations between tags.
            break;
        }
    }
    return false;
}

bool CProfileReader::ReadText(std::string_view name)
{
    m_text.clear();
    m_characters.clear();
    m_outside1252 = false;
    while (NextToken()) {
        switch (m_token.type) {
        case tt_PARSED_CDATA:
            m_text += m_token.text;
            cp1252::appendUtf8(m_characters, m_token.text);
            break;
        case tt_ENTITY_REF:
            if (m_token.subtype != tst_ENT_GENERAL) {
                SetError(kDtdSyntaxError, m_token.text);
                return false;
            }
            m_text += m_referenceChar;
            m_characters += Utf8Of(m_referenceCodePoint);
            m_outside1252 = m_outside1252 || !cp1252::fromUnicode(m_referenceCodePoint);
            break;
        case tt_END_TAG:
            // The leaf must close under its own name: <size>3</size> succeeds, while
            // <size>3</sise> stops with a syntax error.
            if (m_token.text == name)
                return true;
            SetError(kDtdSyntaxError, m_token.text);
            return false;
        default:
            SetError(kDtdSyntaxError, m_token.text);
            return false;
        }
    }
    return false;
}

bool CProfileReader::SkipElement(std::string_view name)
{
    // Counts nested elements of the same name, so <a><a></a></a> is skipped whole; empty tags and
    // other names leave the depth alone. False when the input ends before the matching end tag or
    // an error is set.
    int depth = 1;
    while (depth > 0 && NextTag()) {
        if (m_tagName != name)
            continue;
        if (m_tagKind == kTagStart)
            ++depth;
        else if (m_tagKind == kTagEnd)
            --depth;
    }
    return depth == 0 && !HasError();
}

void CProfileReader::ReadKnownOrSkip(std::string_view name, std::initializer_list<Known> table, bool& stop)
{
    for (const Known& known : table) {
        if (known.name != name)
            continue;
        // The start tag's position becomes the value's position, which Fail later uses as the
        // error start when the value fails a check.
        const std::int64_t position = m_tagPosition;
        if (ReadText(name)) {
            known.target->text = m_text;
            known.target->characters = m_characters;
            known.target->outside1252 = m_outside1252;
            known.target->present = true;
            known.target->position = position;
        } else {
            stop = true;
        }
        return;
    }
    // A child missing from the table is passed over whole, nested content included.
    SkipElement(name);
}

void CProfileReader::SetError(int id, std::string_view text, std::int64_t start)
{
    if (m_errorId != 0)
        return;
    m_errorId = id;
    m_errorText.assign(text);
    // A negative start means the current token's position.
    m_errorStart = start >= 0 ? start : m_tokenPosition;
}

int CProfileReader::ErrorLine() const
{
    return HasError() && m_input ? m_input->LineAt(m_errorStart) : 0;
}

std::string CProfileReader::BuildErrorMessage()
{
    if (!HasError())
        return {};
    // An id without a message resource is reported through the unknown-error message, carrying the
    // number itself.
    std::string message = HasResString(static_cast<unsigned>(m_errorId))
                              ? FormatResString(static_cast<unsigned>(m_errorId), m_errorText.c_str())
                              : FormatResString(kDtdUnknownError, m_errorId);
    if (m_input && m_errorStart >= 0) {
        const std::string context = m_input->Excerpt(m_errorStart, kContextLength);
        if (!context.empty()) {
            message += "; CONTEXT: ";
            message += EscapeControlChars(context);
            message += "...";
        }
    }
    return message;
}

} // namespace tarnwick
