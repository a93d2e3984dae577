/*
 * Reads a DTD, or a document's DOCTYPE and internal subset, into a CDTD model through a small
 * state machine: Parse and ParseText choose the start state, and Run pulls tokens with NextToken
 * and hands each to Dispatch. State 0 reads document content, 1 is inside one of its start tags, 3
 * takes declarations and the ']' that ends an internal subset, and 4 takes declarations and
 * conditional sections. NextToken expands parameter entities by pushing the current input onto
 * m_contexts, and pops back to it when the entity's text runs out. Inputs are loaded through one
 * resource session and decoded to UTF-8 once per location. Only the first error is kept, together
 * with the line of the file it lies in.
 */
#include "schema/DtdParser.h"

#include "core/Messages.h"
#include "core/ResourceLoader.h"
#include "core/XmlText.h"
#include "core/Win1252.h"
#include "schema/Dtd.h"
#include "schema/DtdEncoding.h"

#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace tarnwick {

namespace {

// Strips markup whitespace from both ends and returns a view into the same storage, so the caller
// must copy it before that storage goes away.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && IsMarkupWhitespace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsMarkupWhitespace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The extension of the last path component, without its dot; empty when none.
std::string extensionOf(std::string_view path)
{
    // Only the last path component is searched, so a dot in a directory name does not count:
    // "dir.v2/file" gives an empty extension, while "dir/a.b.dtd" gives "dtd".
    const auto slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return std::string(name.substr(dot + 1));
}

// Folds only A to Z, so any byte outside that range has to match exactly.
bool equalsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

CParser::CParser(CDTD* model, std::ostream* log) : m_model(model), m_log(log) {}

CParser::~CParser() = default;

bool CParser::Parse(std::string_view pathOrUrl)
{
    // A name with no extension gets ".dtd" appended; a name with that extension in any case also
    // starts in state 4 and is read as declarations from the first byte. Other names, such as
    // "doc.xml", start in state 0 and are read as a document up to its DOCTYPE. An empty name
    // stays in state 0.
    std::string name(trimmed(pathOrUrl));
    const std::string extension = extensionOf(name);
    int state = 0;
    if (extension.empty() && !name.empty()) {
        name += ".dtd";
        state = 4;
    } else if (equalsNoCaseAscii(extension, "dtd")) {
        state = 4;
    }

    std::string resolved, reason;
    // The name resolves against the current m_base, which still holds whatever location was set
    // before this call.
    m_input = OpenInput(name, resolved, reason);
    if (!m_input) {
        if (m_log)
            *m_log << "Unable to process URL '" << name << "'\n" << reason << '\n';
        // The caller's message names the file instead of an empty reason.
        RecordLoadFailure(kDtdCannotOpenInput, name);
        return false;
    }
    // m_base moves to each external entity that is entered and is restored from m_contexts when it
    // ends, whereas m_document keeps the top-level location for the whole parse.
    m_base = resolved;
    m_document = resolved;
    return Run(std::move(m_input), state);
}

bool CParser::ParseText(std::string_view text, bool asDocument)
{
    // DtdTextAsUtf8 returns null both on a fault and for bytes that are already usable UTF-8, so
    // the fault is checked first and a null result after it means the text is used as it stands.
    // The text has no file of its own, which is why m_base serves as its document.
    DtdEncodingFault fault;
    const std::optional<std::string> decoded = DtdTextAsUtf8(text, fault);
    m_document = m_base;
    if (!fault.reason.empty()) {
        RecordEncodingFault(fault, m_base);
        if (m_log)
            WriteErrorToLog();
        return false;
    }
    return Run(OpenStringStream(decoded ? std::string_view(*decoded) : text, true), asDocument ? 0 : 4);
}

// The loop ends on the first recorded error, at the end of the outermost input, or when Dispatch
// sets m_finished on reaching the root start tag while m_stopAtRoot is set. The return value
// reports only whether an error was recorded.
bool CParser::Run(std::unique_ptr<CMarkupStream> input, int state)
{
    m_input = std::move(input);
    if (m_log && m_tokenLog) {
        *m_log << "\nTOKENS:\n";
        WriteTokenLogHeader(m_log);
    }
    m_state = state;
    while (!HasError() && !m_finished) {
        if (!NextToken())
            break;
        Dispatch();
    }
    if (m_log) {
        if (HasError())
            WriteErrorToLog();
        else
            *m_log << "Analysis completed without errors.\n";
    }
    // The program holds its names and texts in Windows-1252; a character that
    // has no byte there becomes '?', as names read from XML schemas do. The
    // caller learns of such a name first, and refuses the DTD on it.
    if (m_model && !m_keepUtf8) {
        // This has to run before RewriteText: it looks up the model's texts in the UTF-8 texts
        // noted while reading, and those lookups would fail once the model holds Windows-1252.
        FindTextOutside1252();
        m_model->RewriteText([](std::string_view text) { return cp1252::fromUtf8(text); });
    }
    if (m_model && m_modelDump && m_log)
        m_model->Dump(m_log);
    return !HasError();
}

ResourceLoadSession& CParser::Session()
{
    // When no session is set, one is created and owned here from m_limits.budget, and it lasts for
    // the rest of the parser's life.
    if (m_session == nullptr) {
        m_ownSession = std::make_unique<ResourceLoadSession>(m_limits.budget);
        m_session = m_ownSession.get();
    }
    return *m_session;
}

const std::string* CParser::Load(std::string_view base, std::string_view name, std::string& resolved,
                                 std::string& reason)
{
    // The result points either at the session's bytes, when they already serve as the parser's
    // text, or at a decoded copy kept in m_decodedTexts. When a location was decoded before,
    // try_emplace keeps the stored copy and returns it instead of the new one.
    ResolvedResource resource;
    if (!ResolveResource(base, name, resource, reason))
        return nullptr;
    const std::string* bytes = Session().Get(resource, reason);
    if (bytes == nullptr) {
        // This records an error only for a local file over the per-document size limit; in every
        // other case the caller records its own failure.
        RecordIfTooLarge(resource, name);
        return nullptr;
    }
    resolved = resource.location;
    // Read in its own encoding, once per location: a text being read stays put.
    DtdEncodingFault fault;
    std::optional<std::string> decoded = DtdTextAsUtf8(*bytes, fault);
    if (!fault.reason.empty()) {
        // The caller's own failure, recorded after, gives way to this one.
        RecordEncodingFault(fault, resource.location);
        reason = "Cannot read \"" + resource.location + "\": " + fault.reason;
        return nullptr;
    }
    // A null result without a fault means the bytes are UTF-8 as they stand, so no copy is kept.
    if (!decoded)
        return bytes;
    const auto [slot, added] = m_decodedTexts.try_emplace(resource.location, std::move(*decoded));
    return &slot->second;
}

std::unique_ptr<CMarkupStream> CParser::OpenInput(std::string_view name, std::string& resolved, std::string& reason)
{
    const std::string* bytes = Load(m_base, name, resolved, reason);
    return bytes ? OpenStringStream(*bytes, true) : nullptr;
}

// The first ASCII capital is lowered so the message reads well mid-sentence, e.g. "Budget spent"
// becomes "budget spent".
std::string CParser::SpentDetail()
{
    std::string detail = Session().SpentMessage();
    if (!detail.empty() && detail.front() >= 'A' && detail.front() <= 'Z')
        detail.front() = static_cast<char>(detail.front() - 'A' + 'a');
    return detail;
}

void CParser::RecordLoadFailure(int id, std::string_view text)
{
    // A spent session budget takes precedence, so the error names the exhausted limit rather than
    // the file that could not be loaded.
    if (m_session != nullptr && m_session->Spent())
        RecordError(kDtdLimitExceeded, SpentDetail());
    else
        RecordError(id, text);
}

void CParser::RecordIfTooLarge(const ResolvedResource& resource, std::string_view name)
{
    // The loader's message names neither cause nor limit to the caller,
    // whose own "cannot open" would read as a file that is missing.
    const std::size_t limit = Session().Budget().perDocument.maxBytes;
    std::error_code error;
    // Resources that are not local, and sessions that are already spent, are left to
    // RecordLoadFailure. An unreadable file size, a size within the limit, or an error already
    // recorded also leave things as they are.
    if (!resource.local || Session().Spent())
        return;
    const std::uintmax_t size = std::filesystem::file_size(resource.location, error);
    if (error || size <= limit)
        return;
    if (HasError())
        return;
    std::string text = std::string("the file ") + kQuoteMarker + " is larger than " + std::to_string(limit) + " bytes";
    constexpr std::size_t kMegabyte = 1024 * 1024;
    // For example, a limit of 4194304 adds " (4 MB)", while a limit of 5000000 gets no MB figure.
    if (limit % kMegabyte == 0)
        text += " (" + std::to_string(limit / kMegabyte) + " MB)";
    RecordError(kDtdLimitExceeded, text);
    // The name is kept so that GetErrorMessage can put it in place of kQuoteMarker when the caller
    // does not quote names itself.
    m_errorName = std::string(name);
}

void CParser::RecordEncodingFault(const DtdEncodingFault& fault, const std::string& location)
{
    if (HasError())
        return;
    RecordError(kDtdUnreadableText, fault.reason);
    // The fault's line replaces the one RecordError took from the current token, because the fault
    // counts lines in the decoded text of the file being loaded.
    m_errorLine = fault.line;
    m_errorLocation = location;
}

bool CParser::CountBytes(std::size_t bytes, std::string_view what)
{
    // The total is summed over every entity expansion in the parse rather than per entity: with a
    // limit of 1000, entities of 600 and 500 bytes fail on the second one, at 1100.
    m_expandedBytes += bytes;
    if (m_expandedBytes <= m_limits.maxExpandedBytes)
        return true;
    RecordError(kDtdLimitExceeded, "entity text beyond " + std::to_string(m_limits.maxExpandedBytes) +
                                       " bytes in '" + std::string(what) + "'");
    return false;
}

void CParser::RecordError(int id, std::string_view text)
{
    // The first error wins and every later call is ignored, so the stored token span and line
    // always belong to the first fault.
    if (HasError())
        return;
    m_errorCode = id;
    m_errorText = std::string(text);
    m_errorStart = m_token.start;
    m_errorEnd = m_token.end;
    NoteErrorLine();
}

void CParser::NoteErrorLine()
{
    LineOfToken(m_errorLine, m_errorLocation);
}

void CParser::LineOfToken(int& line, std::string& location) const
{
    location = m_base;
    // In a file input, the line is that of the current token. Inside an internal entity's text,
    // the innermost suspended file input is used instead. When no file is found, line is left as
    // the caller passed it.
    if (m_input && m_inputIsFile) {
        line = m_input->LineAt(m_tokenPos);
        return;
    }
    // In an entity's text: the line of the reference in the file around it.
    for (auto context = m_contexts.rbegin(); context != m_contexts.rend(); ++context) {
        if (context->fromFile && context->input) {
            line = context->input->LineAt(context->reference);
            return;
        }
    }
}

void CParser::NotePlace(const std::string& text)
{
    // For each text that cp1252::holdsUtf8 does not accept, only its first place is stored. The
    // order number given is the map's size at insertion, which lets FindTextOutside1252 pick the
    // text read earliest.
    if (m_keepUtf8 || !m_model || cp1252::holdsUtf8(text) || m_placesOutside1252.count(text) != 0)
        return;
    TextOutside1252 place;
    place.text = text;
    LineOfToken(place.line, place.location);
    m_placesOutside1252.emplace(text, std::make_pair(m_placesOutside1252.size(), std::move(place)));
}

void CParser::FindTextOutside1252()
{
    m_textOutside1252.reset();
    // Every name and value the model keeps passed NotePlace as it was read.
    if (m_placesOutside1252.empty())
        return;
    // Among the noted texts that the model still keeps, the one with the lowest order number wins.
    // For example, if A was noted as 0 and B as 1 but only B is kept, B is reported.
    std::size_t firstOrder = 0;
    auto consider = [&](const std::string& text) {
        const auto place = m_placesOutside1252.find(text);
        if (place == m_placesOutside1252.end())
            return;
        if (!m_textOutside1252 || place->second.first < firstOrder) {
            firstOrder = place->second.first;
            m_textOutside1252 = place->second.second;
        }
    };
    // What the model keeps: a text noted for a declaration that was dropped
    // (a second one of a name) refuses nothing.
    std::vector<std::string> names;
    for (const auto& [name, element] : m_model->GetElements()) {
        consider(name);
        for (const std::string& child : element->GetDeclaredChildNames())
            consider(child);
        if (const CContentNode* model = element->GetContentModel()) {
            model->CollectLeafNames(names);
            for (const std::string& leaf : names)
                consider(leaf);
            // The names vector is cleared after each model, so the leaves of one element are not
            // checked again for the next one.
            names.clear();
        }
    }
    for (const auto& [elementName, list] : m_model->GetAttLists()) {
        consider(elementName);
        for (const std::string& name : list->GetAttributeNames()) {
            const CAttribute* attribute = list->FindAttribute(name);
            consider(name);
            for (const std::string& value : attribute->values)
                consider(value);
            consider(attribute->defaultValue);
        }
    }
    consider(m_model->GetRootElementName());
}

std::string DtdErrorPlace(long line, std::string_view otherFile)
{
    if (line <= 0)
        return {};
    std::string place = " (line " + std::to_string(line);
    if (!otherFile.empty())
        place += " of \"" + std::string(otherFile) + "\"";
    return place + ")";
}

std::string CParser::GetErrorWhere(bool quoteName) const
{
    // A file is named only when the error lies in an included file; with quoteName set, the marker
    // stands in for the path.
    if (!IsErrorInIncludedFile())
        return DtdErrorPlace(m_errorLine);
    return DtdErrorPlace(m_errorLine, quoteName ? std::string_view(kQuoteMarker) : m_errorLocation);
}

bool CParser::Expecting(std::initializer_list<int> phrases)
{
    std::string text;
    int count = 0;
    for (int id : phrases) {
        // At most five phrases are listed, joined by resource string 4400, and any further phrases
        // are dropped. The function always returns false so that callers can return its result
        // directly.
        if (count == 5)
            break;
        if (count++ > 0)
            text += LoadResString(4400);
        text += LoadResString(static_cast<unsigned>(id));
    }
    RecordError(kDtdExpecting, text);
    return false;
}

int CParser::PeekByte() const
{
    return m_input ? m_input->Peek() : CMarkupStream::kEnd;
}

bool CParser::NextToken()
{
    while (m_input) {
        m_tokenPos = m_input->Tell();
        // When an input runs out, the innermost suspended context is resumed with its stream,
        // state, base and entity name. False is returned only at the end of the outermost input,
        // on a bad token, or when an entity cannot be opened.
        if (!m_token.Read(*m_input, m_state != 0)) {
            // The last input stays: an error at its end still has its line.
            if (m_contexts.empty())
                return false;
            Context& resumed = m_contexts.back();
            m_input = std::move(resumed.input);
            m_inputIsFile = resumed.fromFile;
            m_state = resumed.state;
            m_base = std::move(resumed.base);
            m_currentEntity = std::move(resumed.entity);
            m_contexts.pop_back();
            continue;
        }
        if (m_tokenLog)
            m_token.WriteLogLine(m_log);
        // Parameter entity references are expanded only in states 3 and 4 and only when there is a
        // model; the continue then reads the first token of the entity's text.
        if (m_token.type == tt_ENTITY_REF && m_token.subtype == tst_ENT_PARM && (m_state == 3 || m_state == 4) &&
            m_model) {
            const CEntity* entity = m_model->FindParameterEntity(m_token.text);
            if (entity == nullptr) {
                // True is returned even though an error was recorded; Run and NextNonBlankToken
                // both stop on HasError before the token is used any further.
                RecordError(kDtdNoParameterEntity, m_token.text);
                return true;
            }
            if (!OpenEntity(*entity))
                return false;
            continue;
        }
        if (m_token.type == tt_BAD) {
            // Each known bad-token subtype maps to its own message, and any other subtype keeps
            // kDtdUnrecognizedToken.
            int id = kDtdUnrecognizedToken;
            switch (m_token.subtype) {
            case tst_BAD_END_TAG: id = 4305; break;
            case tst_BAD_COMMENT: id = 4303; break;
            case tst_BAD_DECLARATION: id = 4304; break;
            case tst_BAD_RESERVED_WORD: id = 4306; break;
            case tst_UNCLOSED_STRING: id = 4312; break;
            case tst_UNCLOSED_END_TAG: id = 4309; break;
            case tst_UNCLOSED_COMMENT: id = 4308; break;
            case tst_UNCLOSED_PI: id = 4311; break;
            case tst_UNCLOSED_CDATA: id = 4307; break;
            case tst_UNCLOSED_ENTITY_REF: id = 4310; break;
            default: break;
            }
            RecordError(id, m_token.text);
            return false;
        }
        return true;
    }
    return false;
}

bool CParser::NextNonBlankToken(bool whitespaceRequired)
{
    bool sawWhitespace = false;
    for (;;) {
        if (!NextToken())
            return false;
        if (HasError())
            return false;
        if (m_token.type != tt_WHITESPACE)
            break;
        sawWhitespace = true;
    }
    // When whitespace is required but the next token came straight after, this records that 4401
    // was expected and returns false.
    if (whitespaceRequired && !sawWhitespace)
        return Expecting({4401});
    return true;
}

bool CParser::OpenEntity(const CEntity& entity)
{
    if (entity.unparsed)
        return true;
    // The name is checked against the current entity and against every suspended one, so %a;
    // within %b; within %a; fails at the second %a. Depth is the number of suspended contexts.
    if (entity.name == m_currentEntity) {
        RecordError(kDtdRecursiveEntity, entity.name);
        return false;
    }
    for (const Context& context : m_contexts) {
        if (context.entity == entity.name) {
            RecordError(kDtdRecursiveEntity, entity.name);
            return false;
        }
    }
    if (static_cast<int>(m_contexts.size()) >= m_limits.maxEntityDepth) {
        RecordError(kDtdLimitExceeded, "entities nested deeper than " + std::to_string(m_limits.maxEntityDepth) +
                                           " at '" + entity.name + "'");
        return false;
    }

    std::unique_ptr<CMarkupStream> stream;
    std::string resolved;
    if (entity.external) {
        // This default reason remains in place whenever external reading is disabled, and it is
        // the text written to the log.
        std::string reason = "External entities are not read.";
        if (m_limits.allowExternal) {
            if (const std::string* bytes = Load(entity.base, entity.system, resolved, reason))
                stream = OpenStringStream(*bytes, true);
        }
        if (!stream) {
            RecordLoadFailure(kDtdCannotOpenEntity, entity.system);
            if (m_log && !reason.empty())
                *m_log << reason << '\n';
            return false;
        }
    } else {
        stream = OpenStringStream(entity.replacementText, true);
    }
    // Both external and internal entity text count toward the expansion limit, and the count is
    // taken before the input is switched.
    if (!CountBytes(stream->Size(), entity.name))
        return false;

    Context suspended;
    suspended.input = std::move(m_input);
    suspended.state = m_state;
    suspended.base = m_base;
    suspended.entity = m_currentEntity;
    suspended.fromFile = m_inputIsFile;
    // The reference position is saved so that LineOfToken can give the line of the reference while
    // the entity's text is being read.
    suspended.reference = m_tokenPos;
    m_contexts.push_back(std::move(suspended));
    m_input = std::move(stream);
    m_inputIsFile = entity.external;
    m_currentEntity = entity.name;
    if (entity.external) {
        SetSourcePath(resolved);
        // An external parameter entity is read as declarations, in state 4; internal text keeps
        // the state of the place that referenced it.
        if (entity.parameter)
            m_state = 4;
    }
    return true;
}

void CParser::Dispatch()
{
    // While IsSkipping holds, only section starts and ends are counted, so sections nested inside
    // an ignored one close at the right depth.
    if (IsSkipping()) {
        if (m_token.type == tt_START_SECTION)
            ++m_sectionDepth;
        else if (m_token.type == tt_END_SECTION)
            EndSection();
        return;
    }
    switch (m_token.type) {
    case tt_START_TAG:
        // A start tag in state 0 either ends the run, when m_stopAtRoot is set, or enters the tag;
        // in any other state it is a syntax error.
        if (m_state == 0 && m_stopAtRoot)
            m_finished = true;
        else if (m_state == 0)
            m_state = 1;
        else
            RecordError(kDtdSyntaxError);
        break;
    case tt_END_OF_TAG:
    case tt_END_OF_EMPTY_TAG:
        if (m_state == 1)
            m_state = 0;
        else
            RecordError(kDtdSyntaxError);
        break;
    case tt_DECLARATION:
        if (m_state == 3 || m_state == 4)
            ParseDeclaration();
        else
            RecordError(kDtdSyntaxError);
        break;
    case tt_DOCTYPE:
        if (m_state == 0)
            ParseDocType();
        else
            RecordError(kDtdSyntaxError);
        break;
    case tt_SYNTAX_CHAR:
        if (m_token.subtype == tst_RIGHT_SQ_BRACKET) {
            if (m_state == 3)
                EndInternalSubset();
            else
                RecordError(kDtdSyntaxError);
        }
        break;
    case tt_START_SECTION:
        if (m_state == 4)
            BeginSection();
        else
            RecordError(kDtdSyntaxError);
        break;
    case tt_END_SECTION:
        if (m_state == 4)
            EndSection();
        else
            RecordError(kDtdSyntaxError);
        break;
    default:
        break;
    }
}

void CParser::BeginSection()
{
    if (!NextNonBlankToken(false))
        return;
    // The keywords are matched case-sensitively, and the section counts as open only once its '['
    // has been read.
    const bool include = m_token.type == tt_NAME && m_token.text == "INCLUDE";
    const bool ignore = m_token.type == tt_NAME && m_token.text == "IGNORE";
    if (!include && !ignore) {
        Expecting({4428, 4429});
        return;
    }
    if (!NextNonBlankToken(false))
        return;
    if (!IsSyntax(tst_LEFT_SQ_BRACKET)) {
        Expecting({4426});
        return;
    }
    ++m_sectionDepth;
    // For example, an INCLUDE section at depth 1 holding an IGNORE section sets m_ignoreDepth to
    // 2.
    if (ignore)
        m_ignoreDepth = m_sectionDepth;
}

void CParser::EndSection()
{
    // The ignore depth is compared before decrementing. With IGNORE at depth 2 and a nested
    // section at depth 3, the first "]]>" drops to 2, and the next one resets m_ignoreDepth to
    // INT_MAX and drops to 1. A "]]>" at depth 0 records a nesting error.
    if (m_sectionDepth == m_ignoreDepth)
        m_ignoreDepth = INT_MAX;
    if (m_sectionDepth > 0)
        --m_sectionDepth;
    else
        RecordError(kDtdBadSectionNesting);
}

std::string CParser::GetErrorMessage(bool quoteName) const
{
    if (!HasError())
        return {};
    // Codes without a resource string are reported as unknown errors that give the number.
    if (!HasResString(static_cast<unsigned>(m_errorCode)))
        return FormatResString(kDtdUnknownError, m_errorCode);
    // The text quotes the DTD (UTF-8), except for the path of the input.
    std::string text =
        m_keepUtf8 || m_errorCode == kDtdCannotOpenInput ? m_errorText : cp1252::fromUtf8(m_errorText);
    // kQuoteMarker is replaced by m_errorName only when the caller does not quote the name itself.
    if (!m_errorName.empty() && !quoteName)
        if (const std::size_t at = text.find(kQuoteMarker); at != std::string::npos)
            text.replace(at, std::strlen(kQuoteMarker), m_errorName);
    return FormatResString(static_cast<unsigned>(m_errorCode), text.c_str());
}

std::string CParser::GetErrorContext() const
{
    if (!HasError() || !m_input)
        return {};
    // The excerpt is 40 bytes from the current token in the current input, which stays set after
    // the input ends.
    return m_input->Excerpt(m_tokenPos, 40);
}

void CParser::WriteErrorToLog()
{
    if (m_log == nullptr)
        return;
    *m_log << "ERROR: " << GetErrorMessage();
    const std::string context = GetErrorContext();
    if (!context.empty())
        *m_log << "; CONTEXT: " << EscapeControlChars(context) << "...";
    *m_log << '\n';
}

// Returns true only when the text holds nothing but comments, processing instructions whose target
// is neither empty nor "xml" in any case, and character data that is all whitespace; empty text
// also gives true.
bool CParser::CheckProcessingInstructions(std::string_view text)
{
    CMarkupStream in{std::string(text)};
    CToken token;
    while (token.Read(in, false)) {
        switch (token.type) {
        case tt_COMMENT:
            break;
        case tt_PI: {
            const auto blank = token.text.find_first_of(" \t\r\n");
            const std::string target = token.text.substr(0, blank);
            if (target.empty() || equalsNoCaseAscii(target, "xml"))
                return false;
            break;
        }
        case tt_PARSED_CDATA:
            if (token.subtype != tst_ALL_WHITESPACE)
                return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace tarnwick
