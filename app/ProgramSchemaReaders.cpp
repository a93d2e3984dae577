#include "app/ProgramSchemaReaders.h"

#include "core/Messages.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/XdrSchema.h"
#include "schema/XsdSchema.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kDtdParseError = 1449;
constexpr unsigned kXdrCannotParse = 1451;
constexpr unsigned kNoElementDefinitions = 1452;
constexpr unsigned kNoSchemaFound = 1453;

// The context goes into a one-line message: line ends and tabs become blanks.
std::string OneLine(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF that follows becomes the one blank
        out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
    }
    return out;
}

} // namespace

CLoadedDtd::CLoadedDtd(std::unique_ptr<CDTD> model) : m_model(std::move(model)) {}
CLoadedDtd::~CLoadedDtd() = default;
CLoadedXsd::CLoadedXsd(std::unique_ptr<CXsdSchema> schema) : m_schema(std::move(schema)) {}
CLoadedXsd::~CLoadedXsd() = default;

std::unique_ptr<CLoadedSchema> CProgramSchemaReaders::LoadDtd(const std::string& path, bool quiet)
{
    m_notes.clear();
    auto model = std::make_unique<CDTD>();
    CParser parser(model.get());
    if (!parser.Parse(path)) {
        m_notes.push_back(parser.GetErrorMessage());
        if (!quiet)
            ShowMessage(MB_OK | MB_ICONSTOP, kDtdParseError, parser.GetErrorMessage().c_str(),
                        OneLine(parser.GetErrorContext()).c_str());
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
    m_notes.clear();
    auto model = std::make_unique<CDTD>();
    CXdrSchema reader(model.get());
    const bool read = reader.Read(path);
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
    m_notes.clear();
    auto schema = std::make_unique<CXsdSchema>();
    const unsigned message = schema->Load(path);
    m_notes = schema->GetLoadNotes();
    if (message != 0) {
        // The reason the message gives closes the notes, unless the parser
        // reported it among them already.
        const std::string& reason = schema->GetParseError();
        if (!reason.empty() && std::find(m_notes.begin(), m_notes.end(), reason) == m_notes.end())
            m_notes.push_back(reason);
        // libxml2's reason says what to mend and where.
        if (!quiet)
            ShowMessagePathWithReason(MB_OK | MB_ICONSTOP, message, path, schema->GetParseError());
        return nullptr;
    }
    return std::make_unique<CLoadedXsd>(std::move(schema));
}

} // namespace tarnwick
