#include "app/ProgramSchemaReaders.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/XdrSchema.h"
#include "schema/XsdSchema.h"

#include <QStringDecoder>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kDtdParseError = 1449;
// Message 1449 without its context line, shown under 1449 (whose help explains both).
constexpr unsigned kDtdParseErrorText = 1448;
constexpr unsigned kXdrCannotParse = 1451;
constexpr unsigned kNoElementDefinitions = 1452;
constexpr unsigned kNoSchemaFound = 1453;

// The context goes into a one-line message as the DTD's author reads it:
// line ends, tabs and other control characters become blanks, and a DTD
// written in UTF-8 (as most are) shows its letters, not two signs for each.
std::string ReadableContext(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF that follows becomes the one blank
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
    if (cp1252::isAscii(out))
        return out;
    // The excerpt may begin inside a letter (the parser reads bytes) and end
    // inside one: both pieces are left out when the rest reads as UTF-8.
    std::size_t begin = 0;
    while (begin < 3 && begin < out.size() && (static_cast<unsigned char>(out[begin]) & 0xC0) == 0x80)
        ++begin;
    const std::string_view rest = std::string_view(out).substr(begin);
    if (cp1252::isAscii(rest))
        return out;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size())));
    return utf8.hasError() ? out : cp1252::fromQString(decoded);
}

// A name or value longer than this is cut in the message that quotes it.
constexpr qsizetype kMaxQuotedCharacters = 60;

// The program holds names and texts in Windows-1252: a schema that has one
// it cannot hold is refused, naming the letters, the text and where it stands.
void RefuseTextOutside1252(const TextOutside1252& found, const std::string& path)
{
    // U+FEFF that begins a name is a letter of it, not a byte-order mark to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8(QByteArrayView(found.text.data(), static_cast<qsizetype>(found.text.size())));
    QString quoted = text.left(kMaxQuotedCharacters);
    if (quoted.size() < text.size()) {
        if (quoted.back().isHighSurrogate())
            quoted.chop(1);
        quoted += QStringLiteral("...");
    }
    // A value may run over lines: the message quotes it on one.
    for (QChar& c : quoted)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    const std::string& file = found.location.empty() ? path : found.location;
    std::string where = "\"" + quoted.toStdString() + "\" (";
    if (found.line > 0)
        where += "line " + std::to_string(found.line) + " of ";
    where += "\"" + file + "\")";
    ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, text, where);
}

} // namespace

CLoadedDtd::CLoadedDtd(std::unique_ptr<CDTD> model) : m_model(std::move(model)) {}
CLoadedDtd::~CLoadedDtd() = default;
CLoadedXsd::CLoadedXsd(std::unique_ptr<CXsdSchema> schema) : m_schema(std::move(schema)) {}
CLoadedXsd::~CLoadedXsd() = default;

void CProgramSchemaReaders::BeginLoad()
{
    m_notes.clear();
    m_refused = false;
}

std::unique_ptr<CLoadedSchema> CProgramSchemaReaders::LoadDtd(const std::string& path, bool quiet)
{
    BeginLoad();
    auto model = std::make_unique<CDTD>();
    CParser parser(model.get());
    if (!parser.Parse(path)) {
        // The reason with its line, as every schema's reason gives it. A file
        // the DTD includes is named by its path as it stands, quoted into the
        // box as the DTD's own path is; the log's notes are Windows-1252 text.
        QStringList quoted{PathToQString(path)};
        if (!parser.GetErrorName().empty())
            quoted.push_back(PathToQString(parser.GetErrorName()));
        if (parser.IsErrorInIncludedFile())
            quoted.push_back(PathToQString(parser.GetErrorLocation()));
        const std::string reason = parser.GetErrorMessage(true) + parser.GetErrorWhere(true);
        m_notes.push_back(cp1252::fromQString(QuoteIntoText(reason, quoted.mid(1))));
        if (!quiet) {
            // A file refused before its text was read (its encoding, its
            // size) has no text at the fault: the message ends with the reason.
            const std::string context = ReadableContext(parser.GetErrorContext());
            const std::string text =
                context.find_first_not_of(' ') == std::string::npos
                    ? FormatResString(kDtdParseErrorText, kQuoteMarker, reason.c_str())
                    : FormatResString(kDtdParseError, kQuoteMarker, reason.c_str(), context.c_str());
            ShowFormattedQuoting(MB_OK | MB_ICONSTOP, kDtdParseError, text, quoted);
        }
        return nullptr;
    }
    if (const std::optional<TextOutside1252>& outside = parser.GetTextOutside1252()) {
        m_refused = true;
        RefuseTextOutside1252(*outside, path);
        return nullptr;
    }
    if (model->GetElements().empty()) {
        if (!quiet)
            ShowMessagePath(MB_OK | MB_ICONSTOP, kNoElementDefinitions, path);
        return nullptr;
    }
    return std::make_unique<CLoadedDtd>(std::move(model));
}

std::unique_ptr<CLoadedSchema> CProgramSchemaReaders::LoadXdr(const std::string& path, bool quiet)
{
    BeginLoad();
    auto model = std::make_unique<CDTD>();
    CXdrSchema reader(model.get());
    const bool read = reader.Read(path);
    // A name met before the read ended (two names that become one in
    // Windows-1252 end it) refuses the schema.
    if (const std::optional<TextOutside1252>& outside = reader.GetTextOutside1252(); outside && reader.SchemaFound()) {
        m_refused = true;
        RefuseTextOutside1252(*outside, path);
        return nullptr;
    }
    if (read && reader.SchemaFound())
        return std::make_unique<CLoadedDtd>(std::move(model));
    if (!read && !reader.GetLoadError().empty())
        m_notes.push_back(reader.GetLoadError());
    if (!quiet)
        ShowMessagePathWithReason(MB_OK | MB_ICONSTOP, read ? kNoSchemaFound : kXdrCannotParse, path,
                                  read ? std::string() : reader.GetLoadError());
    return nullptr;
}

std::unique_ptr<CLoadedSchema> CProgramSchemaReaders::LoadXsd(const std::string& path, bool quiet)
{
    BeginLoad();
    auto schema = std::make_unique<CXsdSchema>();
    const unsigned message = schema->Load(path);
    // libxml2's reports are UTF-8, and name the part of the schema they lie
    // in by its path; the log's notes are Windows-1252 text, as a DTD's are.
    m_notes.clear();
    for (const std::string& note : schema->GetLoadNotes())
        m_notes.push_back(cp1252::fromUtf8(note));
    if (message != 0) {
        // The reason the message gives closes the notes, unless the parser
        // reported it among them already.
        const std::string reason = cp1252::fromUtf8(schema->GetParseError());
        if (!reason.empty() && std::find(m_notes.begin(), m_notes.end(), reason) == m_notes.end())
            m_notes.push_back(reason);
        // libxml2's reason says what to mend and where.
        if (!quiet)
            ShowMessagePathWithReason(MB_OK | MB_ICONSTOP, message, path, schema->GetParseError());
        return nullptr;
    }
    if (const std::optional<TextOutside1252> outside = schema->FindTextOutside1252()) {
        // The schema log of the schema loaded before stays.
        m_notes.clear();
        m_refused = true;
        RefuseTextOutside1252(*outside, path);
        return nullptr;
    }
    return std::make_unique<CLoadedXsd>(std::move(schema));
}

} // namespace tarnwick
