#include "core/XmlParse.h"

#include "core/ResourceLoader.h"
#include "core/DoctypeEntities.h"
#include "core/XmlDoctypeSpan.h"
#include "core/XmlTextDecode.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemastypes.h>

#include <algorithm>
#include <mutex>
#include <new>

#if LIBXML_VERSION < 21300
// libxml2's report of a shortage to a parse: exported by the versions this
// is built with, though their header declares it for libxml2's own sources
// only (from 2.13 on, xmlCtxtErrMemory is declared for all).
extern "C" void xmlErrMemory(xmlParserCtxtPtr ctxt, const char* extra);
// libxml2's report of an external resource it could not load (an error of
// its input/output domain), exported the same way.
extern "C" void __xmlLoaderErr(void* ctx, const char* msg, const char* filename);
#endif

namespace tarnwick {

namespace {

// The gate of this thread; each thread sees only its own.
thread_local const XmlResourceGate* t_gate = nullptr;

xmlParserInputPtr inputFromBytes(const std::string& bytes, const char* url, xmlParserCtxtPtr ctxt)
{
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        return nullptr;
    // libxml2 copies the bytes into the buffer.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr)
        return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    return input;
}

// A resource that is not there is told as libxml2's own loader tells it: a
// report of its input/output domain, by which a schema's import of a missing
// document is skipped with a warning rather than failing the schema. A gate
// holds every document its load read, usable or not (libxml2 refuses what is
// no schema itself): what it does not hold is not there.
xmlParserInputPtr notLoaded(const char* url, xmlParserCtxtPtr ctxt)
{
#if LIBXML_VERSION >= 21300
    xmlCtxtErrIO(ctxt, XML_IO_LOAD_ERROR, url);
#else
    __xmlLoaderErr(ctxt, "failed to load external entity \"%s\"\n", url);
#endif
    return nullptr;
}

xmlParserInputPtr loadForLibxml2(const char* url, xmlParserCtxtPtr ctxt)
{
    if (const XmlResourceGate* gate = t_gate) {
        std::string address;
        const std::string* bytes = gate->Find(url, address);
        return bytes ? inputFromBytes(*bytes, address.c_str(), ctxt) : notLoaded(url, ctxt);
    }
    ResolvedResource resource;
    std::string error, bytes;
    // A file: URL names the file its path names as it stands, else decoded,
    // as for libxml2's own file reader: nothing after a "#" or "?" is dropped.
    if (const std::string path = FilePathAsWritten(url); !path.empty()) {
        resource.location = CanReadLocalFile(path) ? path : UrlUnescape(path);
    } else if (!ResolveResource("", url, resource, error) || !resource.local) {
        return notLoaded(url, ctxt);
    }
    if (!ReadLocalFile(resource.location, bytes, error, FetchLimits{}.maxBytes))
        return notLoaded(url, ctxt);
    const std::string address = std::string_view(url).find_first_of("#?") == std::string_view::npos
                                    ? std::string(url)
                                    : XmlDocumentUrl(resource.location);
    return inputFromBytes(bytes, address.c_str(), ctxt);
}

// libxml2 calls the loader from its C frames, which no exception may cross:
// memory that runs out fails the load as libxml2's own shortage does, told
// to the parse (which stops) and to the error handlers.
xmlParserInputPtr programLoader(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt)
{
    if (url == nullptr)
        return nullptr;
    try {
        return loadForLibxml2(url, ctxt);
    } catch (const std::bad_alloc&) {
#if LIBXML_VERSION >= 21300
        xmlCtxtErrMemory(ctxt);
#else
        xmlErrMemory(ctxt, nullptr);
#endif
        return nullptr;
    }
}

// The first fault of one parse that makes the document not well-formed.
// libxml2 keeps only its last report, and after a fault it goes on to report
// what the fault left behind (an end tag that no longer matches, the end of
// the data inside an open element), far from where the author has to look.
// Errors it recovers from (a namespace name that is no URI) and warnings
// are told only where no fatal error came.
struct FirstParseError {
    struct Report {
        bool caught = false;
        std::string message;
        int line = 0;
        int column = 0;
        bool noMemory = false; // libxml2 could not make the report's words
    };
    Report fatal, error;
    // Bytes that did not decode: libxml2 reads the text before them as the
    // whole document, so the faults it finds next are theirs.
    Report undecoded;
    // libxml2 told a want of memory outside the parse (of its input).
    bool memoryLost = false;
};

// One read's state, for the handlers libxml2 calls during it.
struct ReadState {
    FirstParseError first;
    std::string_view bytes;
    std::string url;
    xmlParserCtxtPtr ctxt = nullptr;
    XmlReportsHeld* held = nullptr;
    xmlStructuredErrorFunc previous = nullptr;
    void* previousContext = nullptr;
    // Where the bytes stopped decoding, once known.
    bool undecodedPlaced = false;
    int undecodedLine = 0;
    int undecodedColumn = 0;
};

// Each report goes on to the handler the thread had, or waits in held.
void passOn(ReadState& state, xmlErrorPtr error)
{
    if (state.held)
        state.held->Keep(*error);
    else if (state.previous)
        state.previous(state.previousContext, error);
}

void keepFirstError(void* ctx, xmlErrorPtr error)
{
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = ctxt ? static_cast<ReadState*>(ctxt->_private) : nullptr;
    if (state == nullptr || error == nullptr)
        return;
    state->first.memoryLost = state->first.memoryLost || IsXmlMemoryError(*error);
    if (error->level >= XML_ERR_ERROR) {
        FirstParseError::Report& report = error->level == XML_ERR_FATAL ? state->first.fatal : state->first.error;
        if (!report.caught)
            report = {true, error->message ? error->message : "", error->line, error->int2, IsXmlMemoryError(*error)};
    }
    // A handler of the thread's own still hears of it, as it would without this one.
    passOn(*state, error);
}

// The line and column where the document's bytes stop decoding, as libxml2
// counts them in what it decoded (a line at each LF).
void placeUndecoded(ReadState& state)
{
    if (state.undecodedPlaced)
        return;
    state.undecodedPlaced = true;
    const xmlParserInputPtr input = state.ctxt ? state.ctxt->input : nullptr;
    const xmlCharEncodingHandler* decoder = input && input->buf ? input->buf->encoder : nullptr;
    if (decoder == nullptr || decoder->name == nullptr)
        return;
    std::string text;
    DecodeXmlTextAsRead(state.bytes, decoder->name, text);
    const std::size_t lastEnd = text.rfind('\n');
    const std::size_t lineStart = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    state.undecodedLine = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // Columns count characters, not the bytes of UTF-8.
    state.undecodedColumn = 1 + static_cast<int>(std::count_if(text.begin() + static_cast<std::ptrdiff_t>(lineStart),
                                                               text.end(), [](char c) {
                                                                   return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                                               }));
}

// Reports libxml2 raises without the parse's context during one read: a
// decoder's failure, and the read's end it causes, which libxml2 tells with
// no line: they are told at the line where the bytes stop decoding.
void keepLooseError(void* user, xmlErrorPtr error)
{
    auto* state = static_cast<ReadState*>(user);
    if (error == nullptr)
        return;
    const bool undecoded = error->domain == XML_FROM_I18N || (error->domain == XML_FROM_IO && error->code == XML_IO_ENCODER);
    if (!undecoded) {
        state->first.memoryLost = state->first.memoryLost || IsXmlMemoryError(*error);
        passOn(*state, error);
        return;
    }
    try {
        placeUndecoded(*state);
    } catch (const std::bad_alloc&) {
    }
    xmlError placed = *error;
    placed.line = state->undecodedLine;
    placed.int2 = state->undecodedColumn;
    if (placed.file == nullptr && !state->url.empty())
        placed.file = const_cast<char*>(state->url.c_str());
    FirstParseError::Report& report = state->first.undecoded;
    if (!report.caught && error->domain == XML_FROM_I18N)
        report = {true, error->message ? error->message : "", placed.line, placed.int2, IsXmlMemoryError(*error)};
    passOn(*state, &placed);
}

// The report to tell of a read that failed: the first fatal fault, unless
// the bytes stopped decoding before it.
FirstParseError::Report firstFault(const FirstParseError& first)
{
    FirstParseError::Report told = first.fatal.caught ? first.fatal : first.error;
    const FirstParseError::Report& undecoded = first.undecoded;
    if (undecoded.caught && undecoded.line > 0 &&
        (!told.caught || told.line <= 0 || told.line > undecoded.line ||
         (told.line == undecoded.line && told.column >= undecoded.column)))
        return undecoded;
    return told;
}

} // namespace

void InstallXmlResourceLoader()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // libxml2's process-wide tables are made here, once, before threads
        // race to make them lazily (its schema types are not made safely).
        xmlInitParser();
        xmlSchemaInitTypes();
        xmlSetExternalEntityLoader(&programLoader);
    });
}

int XmlParseOptions()
{
    InstallXmlResourceLoader();
    return XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

bool IsXmlMemoryError(const xmlError& error)
{
    // libxml2 formats every report's message; one it raises without a
    // message could not allocate it.
    return error.code == XML_ERR_NO_MEMORY || !error.message;
}

bool IsXmlUriReport(const xmlError& error)
{
    return error.code == XML_WAR_NS_URI || error.code == XML_WAR_NS_URI_RELATIVE || error.code == XML_ERR_INVALID_URI;
}

std::string XmlErrorReason(const xmlError& error)
{
    std::string message = error.message ? error.message : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    if (IsXmlMemoryError(error))
        return "There is not enough memory to read the file.";
    // "Excessive depth in document: 256 use XML_PARSE_HUGE option"
    constexpr std::string_view depth = "Excessive depth in document: ";
    if (message.rfind(depth, 0) == 0) {
        const std::string rest = message.substr(depth.size());
        const std::string levels = rest.substr(0, rest.find_first_not_of("0123456789"));
        return "Elements are nested more than " + (levels.empty() ? std::string("256") : levels) +
               " levels deep, deeper than the program reads.";
    }
    return message;
}

XmlReportsHeld::~XmlReportsHeld()
{
    Drop();
}

void XmlReportsHeld::Keep(const xmlError& error)
{
    // The first reports say what to mend; a document can draw thousands.
    constexpr std::size_t kMaxHeld = 64;
    if (m_reports.size() >= kMaxHeld)
        return;
    bool made = false;
    try {
        Report& report = m_reports.emplace_back();
        made = true;
        report.error = error;
        const auto keep = [](char*& text, std::string& kept) {
            if (text == nullptr)
                return;
            kept = text;
            text = kept.data();
        };
        keep(report.error.message, report.message);
        keep(report.error.file, report.file);
        keep(report.error.str1, report.str1);
        keep(report.error.str2, report.str2);
        keep(report.error.str3, report.str3);
        // The parse and its nodes are gone by the time it is told.
        report.error.ctxt = nullptr;
        report.error.node = nullptr;
    } catch (const std::bad_alloc&) {
        if (made)
            m_reports.pop_back();
        m_lostForMemory = true;
    }
}

void XmlReportsHeld::Take(XmlReportsHeld& other)
{
    m_reports.swap(other.m_reports);
    other.m_reports.clear();
    m_lostForMemory = other.m_lostForMemory;
    other.m_lostForMemory = false;
}

void XmlReportsHeld::Tell()
{
    for (Report& report : m_reports)
        if (xmlStructuredError)
            xmlStructuredError(xmlStructuredErrorContext, &report.error);
    if (m_lostForMemory && xmlStructuredError) {
        // Told as libxml2 tells its own shortage: a report without words.
        xmlError shortage{};
        shortage.domain = XML_FROM_PARSER;
        shortage.code = XML_ERR_NO_MEMORY;
        shortage.level = XML_ERR_FATAL;
        xmlStructuredError(xmlStructuredErrorContext, &shortage);
    }
    Drop();
}

void XmlReportsHeld::Drop()
{
    m_reports.clear();
    m_lostForMemory = false;
}

XmlDocOwner ReadXmlBytes(std::string_view bytes, const std::string& location, std::string* error,
                         XmlReportsHeld* held)
{
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        if (error)
            *error = "The document is too large.";
        return nullptr;
    }
    ReadState state;
    state.bytes = bytes;
    state.url = XmlDocumentUrl(location);
    state.held = held;
    state.previous = xmlStructuredError;
    state.previousContext = xmlStructuredErrorContext;
    // Reports raised without the parse's context come here while it is made
    // and while it reads.
    xmlSetStructuredErrorFunc(&state, &keepLooseError);
    struct Restore {
        ReadState& state;
        ~Restore() { xmlSetStructuredErrorFunc(state.previousContext, state.previous); }
    } restore{state};
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    if (!ctxt) {
        if (error)
            *error = "Out of memory.";
        return nullptr;
    }
    state.ctxt = ctxt.get();
    ctxt->_private = &state;
    ctxt->sax->serror = &keepFirstError;
    XmlDocOwner doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()),
                                      state.url.empty() ? nullptr : state.url.c_str(), nullptr, XmlParseOptions()));
    ctxt->_private = nullptr;
    // libxml2 may go on past a want of memory (in making its context, say)
    // and hand back a tree it could not finish: that is no document read.
    if (!doc || !ctxt->wellFormed || state.first.memoryLost) {
        if (error) {
            FirstParseError::Report told = firstFault(state.first);
            const xmlError* last = xmlCtxtGetLastError(ctxt.get());
            if (!told.caught && last && last->message)
                told = {true, last->message, last->line, last->int2, IsXmlMemoryError(*last)};
            // A fault whose words libxml2 could not make is a want of memory.
            *error = told.noMemory || state.first.memoryLost ? std::string("There is not enough memory to read the file.")
                     : !told.message.empty()                 ? told.message
                                                             : std::string("The document is not well-formed.");
            while (!error->empty() && (error->back() == '\n' || error->back() == '\r'))
                error->pop_back();
            if (told.line > 0 && !told.noMemory && !state.first.memoryLost)
                *error += " (line " + std::to_string(told.line) + ")";
        }
        return nullptr;
    }
    return doc;
}

std::string XmlAttrValueUtf8(const xmlAttr* attr)
{
    if (attr == nullptr)
        return {};
    xmlChar* value = nullptr;
    if (attr->type == XML_ATTRIBUTE_DECL) {
        const auto* declared = reinterpret_cast<const xmlAttribute*>(attr);
        value = xmlStrdup(declared->defaultValue);
    } else {
        value = xmlNodeListGetString(attr->doc, attr->children, 1);
    }
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

std::string XmlAttrValueUtf8(const xmlNode* node, const char* name)
{
    if (node == nullptr || node->type != XML_ELEMENT_NODE)
        return {};
    return XmlAttrValueUtf8(xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr));
}

namespace {

long lineAt(std::string_view text, std::size_t offset)
{
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

XmlWithoutDtd HandOn(std::string_view bytes)
{
    XmlWithoutDtd handed;
    const std::string noMemory = "There is not enough memory to read the file.";
    auto refuse = [&](std::string why, long line = 0) {
        handed.kind = XmlWithoutDtd::Kind::Refused;
        handed.bytes.clear();
        handed.error = std::move(why);
        handed.line = line;
        return handed;
    };
    const std::string apart = "The document type declaration cannot be read apart from the document";
    // Only a prolog read through to the root is known to hold no declaration
    // (libxml2 may also have stopped for want of memory, before one).
    DoctypePlace place = FindDoctype(bytes);
    if (!place.found && place.encoding.empty())
        return place.read ? handed : refuse(apart);
    std::string& out = handed.bytes;
    // libxml2 reading the prolog of the file as written, through its decoder
    // piece by piece, stopped at a fault: the text decoded anew in one
    // stretch may read where the file does not.
    if (!place.encoding.empty() && !place.read)
        return refuse(apart);
    if (!place.encoding.empty()) {
        // What libxml2 read past a decoder is not to be trusted, the
        // decoder's name aside: the text is decoded anew, as far as libxml2
        // decodes it (bytes past those that do not decode are no part of
        // the document it reads). A UTF-8 byte-order mark before a
        // declaration of another encoding is taken by libxml2 as the mark,
        // not as text of that encoding.
        std::string_view text = bytes;
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        const DecodedPrefix decoded = DecodeXmlTextAsRead(text, place.encoding, out);
        if (!decoded.decoder)
            return refuse(apart + ": there is no decoder for its encoding \"" + place.encoding + "\"");
        BlankEncodingDeclaration(out);
        handed.undecodedTail = !decoded.complete;
        place = FindDoctype(out);
        if (!place.found) {
            // Without a declaration, what libxml2 reads of the file is handed
            // on: libxml2 would otherwise tell its decoder's failure past
            // the root as a fault, where it reads the file as a whole.
            if (!place.read)
                return refuse(apart);
            if (handed.undecodedTail) {
                handed.kind = XmlWithoutDtd::Kind::Rewritten;
                return handed;
            }
            out.clear();
            handed.undecodedTail = false;
            return handed;
        }
    } else {
        out.assign(bytes);
    }
    if (place.attributeDefaultsLost)
        return refuse(noMemory);
    handed.attributeDefaults = std::move(place.attributeDefaults);
    if (!place.read || !place.found || !place.inPlace || !place.encoding.empty())
        return refuse(apart);
    const DoctypeKept kept = BlankEntityDeclarations(out, place.begin, place.end);
    if (!kept.understood)
        return refuse(apart, lineAt(out, place.begin));
    const bool attributeLists = kept.attributeLists && KeepAttributesTheTreeSees(out, place.begin, place.end);
    const bool nothingKept = !attributeLists && !kept.parameterReferences;
    if (nothingKept)
        BlankKeepingLines(out, place.begin, place.end);
    // What libxml2 reads of it declares no entity and names no subset. A
    // reference to an entity that is gone stops it there, where libxml2
    // refuses the document in its turn, before it could declare anything.
    const DoctypePlace left = FindDoctype(out);
    if (left.entityDeclarations != 0 || left.namesExternalSubset || !left.encoding.empty() ||
        (nothingKept && left.found))
        return refuse(apart, lineAt(out, place.begin));
    handed.kind = XmlWithoutDtd::Kind::Rewritten;
    return handed;
}

} // namespace

XmlWithoutDtd XmlBytesWithoutDtd(std::string_view bytes)
{
    try {
        return HandOn(bytes);
    } catch (const std::bad_alloc&) {
        XmlWithoutDtd refused;
        refused.kind = XmlWithoutDtd::Kind::Refused;
        refused.error = "There is not enough memory to read the file.";
        return refused;
    }
}

XmlDocOwner LoadXmlDocument(std::string_view base, std::string_view name, std::string* location, std::string* error)
{
    ResolvedResource resource;
    std::string reason;
    std::string bytes;
    if (!ResolveResource(base, name, resource, reason) || !ReadResource(resource, bytes, reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    if (location)
        *location = resource.location;
    return ReadXmlBytes(bytes, resource.location, error);
}

std::string XmlDocumentUrl(std::string_view location)
{
    if (location.empty() || HasUrlScheme(location))
        return std::string(location);
    return FileUrlFromPath(location);
}

namespace {

} // namespace

std::string NormalizeXmlLocation(std::string_view location)
{
    // A file: URL of another host keeps its own text: it names no local file,
    // and must not share the key of every other such URL. A path keeps its
    // "." and empty segments: libxml2 parses each such spelling anew, and a
    // load holds only those it read and counted.
    if (std::string path = PathFromFileUrl(location); !path.empty())
        return path;
    return std::string(location);
}

XmlResourceGate::XmlResourceGate(SharedDocuments resources)
{
    InstallXmlResourceLoader();
    for (auto& [where, bytes] : resources) {
        if (!bytes)
            continue;
        if (std::string_view(where).substr(0, kRefusedPartPrefix.size()) == kRefusedPartPrefix)
            m_refused.emplace(NormalizeXmlLocation(where.substr(kRefusedPartPrefix.size())), *bytes);
        else
            m_resources.emplace(NormalizeXmlLocation(where), std::move(bytes));
    }
    m_outer = t_gate;
    t_gate = this;
}

XmlResourceGate::XmlResourceGate(std::map<std::string, std::string> resources)
    : XmlResourceGate(ShareDocuments(std::move(resources)))
{
}

XmlResourceGate::~XmlResourceGate()
{
    t_gate = m_outer;
}

const std::string* XmlResourceGate::Find(std::string_view location) const
{
    std::string address;
    return Find(location, address);
}

const std::string* XmlResourceGate::Find(std::string_view location, std::string& address) const
{
    address = std::string(location);
    auto held = [&](const std::string& key) -> const std::string* {
        if (key.empty() || key.find('\0') != std::string::npos)
            return nullptr;
        if (const auto refused = m_refused.find(key); refused != m_refused.end()) {
            if (m_refusalReached.empty())
                m_refusalReached = refused->second;
            return nullptr;
        }
        const auto it = m_resources.find(key);
        if (it == m_resources.end())
            return nullptr;
        // Taken as a URL, an address holding "#" or "?" has its folder end
        // before them: the document's own references are taken against the
        // file's URL instead, in the folder that holds it.
        if (key.front() == '/' && location.find_first_of("#?") != std::string_view::npos)
            address = XmlDocumentUrl(key);
        return it->second.get();
    };
    if (const std::string* bytes = held(std::string(location)))
        return bytes;
    // A local file as libxml2's own reader finds it: the URL's path as it
    // stands first ("a#b", "c?d" and "e%20f" are names of files), then with
    // its escapes decoded. Nothing is dropped after a "#" or "?".
    std::string path = FilePathAsWritten(location);
    if (path.empty() && !location.empty() && location.front() == '/')
        path = std::string(location);
    if (!path.empty()) {
        const std::string& literal = path;
        const std::string decoded = UrlUnescape(path);
        if (const std::string* bytes = held(literal))
            return bytes;
        if (const std::string* bytes = held(decoded))
            return bytes;
        // A name read as a plain path in a folder whose URL holds escapes
        // ("a%20b.xsd" beside "/my dir/m.xsd"): the file whose path, decoded
        // as the URL is, reads the same.
        for (const auto& [key, bytes] : m_resources)
            if (!key.empty() && key.front() == '/' && UrlUnescape(key) == decoded)
                return held(key);
        for (const auto& [key, why] : m_refused)
            if (!key.empty() && key.front() == '/' && UrlUnescape(key) == decoded)
                return held(key);
        // Last, a spelling of a file held with its "." and empty segments
        // folded ("///d/f" where an allocation failed in libxml2's URI
        // building): libxml2 reads that file under it as well. The load
        // counted every spelling libxml2 builds of a reference; this serves
        // what it may ask for beyond them.
        const std::string folded = NormalizeLocalPath(decoded);
        for (const auto& [key, bytes] : m_resources)
            if (!key.empty() && key.front() == '/' && NormalizeLocalPath(UrlUnescape(key)) == folded)
                return held(key);
        return nullptr;
    }
    if (const std::string* bytes = held(NormalizeXmlLocation(location)))
        return bytes;
    // libxml2 may hand a remote address with its escapes still in place.
    return held(NormalizeXmlLocation(UrlUnescape(location)));
}

} // namespace tarnwick
