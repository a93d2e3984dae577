#pragma once
// One check of a file against an XML schema held in memory, as the check
// process runs it (and the validator when that process cannot be started):
// the candidate schema sets are compiled in turn, the first that libxml2
// takes without an error checks the file, read as a stream from a
// descriptor so that its size costs no memory. Also the framing of the
// request and the verdict between the validator and the check process.

#include "buildengine/IdValueSet.h"
#include "buildengine/XsdIdTypes.h"
#include "core/XmlParse.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::xmlcheck {

struct Candidate {
    SharedDocuments resources; // location -> bytes, shared by the spellings of one file
    std::string mainLocation;
};

// What the validator asks; the file itself is not in it: the helper reads it
// from a descriptor it is given.
struct Request {
    std::vector<Candidate> candidates;
    std::string documentUrl;
    // Only whether a schema compiles: the file is not checked against it
    // (the export asks this of its schema before it writes anything).
    bool compileOnly = false;
    // Processor seconds the first candidate's compile may take when others
    // follow it (a schema written for an XDR schema, with its models open
    // next): past them, it is left for the next. 0: no such budget.
    std::uint64_t firstCompileSeconds = 0;
    // The memory the check may give the file's IDs, well within the
    // helper's own bound: past it, the file is told as having too many.
    std::uint64_t idBytes = kIdTableBytes;
};

// The largest request the helper reads: the schemas the loader may read
// (64 MiB) twice over, for a schema and its open stand-in, and their framing.
inline constexpr std::uint64_t kMaxRequestBytes = 160ull * 1024 * 1024;
// A request holds a schema and its open stand-in; each of its candidates is
// named again in the verdict, so their count bounds the verdict's size.
inline constexpr std::uint64_t kMaxCandidates = 16;
// The schema documents of all candidates together: what the loader reads
// for one check (256 documents) many times over. Each costs the helper more
// than its framing's bytes, so their count is bounded, not only their size.
inline constexpr std::uint64_t kMaxResources = 65536;
// The longest text of a verdict: libxml2's messages stop short of it, and a
// longer one is cut to it.
inline constexpr std::uint64_t kMaxVerdictText = 64 * 1024;
// In a request, the length that stands for bytes sent already: the number
// that follows is the index of the schema document (from 0, over the whole
// request) whose bytes these are, so that each is sent and held once.
inline constexpr std::uint64_t kSameBytes = ~0ull;
// The most a framed verdict can take: its length, status and count, each
// candidate's refusal and the file's first error (with the document it lies in).
inline constexpr std::uint64_t kMaxErrorBytes = 4 * 8 + 2 * (8 + kMaxVerdictText);
inline constexpr std::uint64_t kMaxVerdictBytes =
    8 + 8 + 8 + kMaxCandidates * (8 + 8 + kMaxVerdictText + kMaxErrorBytes) + kMaxErrorBytes;

// How the helper ends when it writes no verdict.
inline constexpr int kExitBadRequest = 2; // not a request of this version
inline constexpr int kExitNoMemory = 3;   // its memory bound was reached
inline constexpr int kExitFailed = 4;     // anything else that went wrong
inline constexpr int kExitOrphan = 5;     // the program that started it is gone
// The descriptor the helper reads the checked file from.
inline constexpr int kDocumentFd = 3;

struct FirstError {
    bool caught = false;
    long line = 0;
    long linePos = 0;
    int code = 0;
    std::string reason;
    // The document the error lies in, as libxml2 names it (a URL); empty
    // when it names none: a schema's part is told apart from the schema.
    std::string file;
};

// A candidate libxml2 refused: its main document could not be read
// (readError), or the first error of the compile.
struct Refusal {
    std::string readError;
    FirstError error;
    bool overBudget = false; // its compile passed the request's budget
};

// Cancelled: the probe stopped the read (only where the check runs in the
// program). NoMemory: the check ran out of memory, which says nothing of the
// file.
enum class Status : int { Valid = 0, Invalid = 1, NoSchema = 2, Cancelled = 3, NoMemory = 4 };

struct Verdict {
    Status status = Status::NoSchema;
    std::vector<Refusal> refused;
    FirstError error; // the file's first error when Invalid
};

// Keeps the first error libxml2 reports on this thread while it lives.
class ErrorCatcher {
public:
    ErrorCatcher() : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ErrorCatcher::Catch);
    }
    ~ErrorCatcher() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ErrorCatcher(const ErrorCatcher&) = delete;
    ErrorCatcher& operator=(const ErrorCatcher&) = delete;
    const FirstError& Error() const { return m_error; }
    bool OutOfMemory() const { return m_outOfMemory; }
    // The check's own memory ran out (the IDs it keeps): the stream stops.
    void NoteOutOfMemory() { m_outOfMemory = true; }
    // An error the check finds itself: it comes first, or before the one
    // given (which libxml2 told where the whole-file check tells it later).
    void Tell(FirstError error, bool beforeTheFirst = false)
    {
        if (!m_error.caught || beforeTheFirst)
            m_error = std::move(error);
    }

private:
    // libxml2 calls it from its C frames, which no exception may cross:
    // memory that runs out here stops the stream as libxml2's own would.
    static void Catch(void* self, xmlErrorPtr error)
    {
        auto* catcher = static_cast<ErrorCatcher*>(self);
        if (error && IsXmlMemoryError(*error))
            catcher->m_outOfMemory = true;
        // Reports that a name is no URI fail nothing.
        if (!error || error->level < XML_ERR_ERROR || IsXmlUriReport(*error))
            return;
        Keep(catcher->m_error, *error, catcher->m_outOfMemory);
    }
    static void Keep(FirstError& first, const xmlError& error, bool& outOfMemory)
    {
        if (first.caught)
            return;
        try {
            std::string reason = XmlErrorReason(error);
            std::string file = error.file ? error.file : "";
            first.caught = true;
            first.line = error.line;
            first.linePos = error.int2;
            first.code = error.code != 0 ? error.code : 1;
            first.reason = std::move(reason);
            first.file = std::move(file);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
    FirstError m_error;
    bool m_outOfMemory = false;
};

// The checked file, read in order from a descriptor (not owned) for
// libxml2's streaming reader or its parser; the cancel probe is looked at
// every few MB.
class DocumentStream {
public:
    static constexpr std::uint64_t kProbeEvery = 4u * 1024 * 1024;

    explicit DocumentStream(int fd, std::function<bool()> cancelProbe = {})
        : m_fd(fd), m_cancelProbe(std::move(cancelProbe))
    {
    }
    DocumentStream(const DocumentStream&) = delete;
    DocumentStream& operator=(const DocumentStream&) = delete;

    // A reader over the stream with the options given (beyond the program's).
    std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> Reader(const std::string& url, int options)
    {
        return {xmlReaderForIO(&DocumentStream::Read, nullptr, this, url.c_str(), nullptr,
                               XmlParseOptions() | options),
                &xmlFreeTextReader};
    }
    // The stream as the input of one parse (which owns it), read until the
    // catcher holds an error: what follows the first would not be told.
    xmlParserInputBuffer* Input(const ErrorCatcher& stopAt)
    {
        m_stopAt = &stopAt;
        return xmlParserInputBufferCreateIO(&DocumentStream::Read, nullptr, this, XML_CHAR_ENCODING_NONE);
    }
    bool Cancelled() const { return m_cancelled; }
    int ReadErrno() const { return m_errno; }

private:
    static int Read(void* self, char* buffer, int length)
    {
        auto* stream = static_cast<DocumentStream*>(self);
        if (stream->m_cancelled ||
            (stream->m_stopAt && (stream->m_stopAt->Error().caught || stream->m_stopAt->OutOfMemory())))
            return -1;
        if (stream->m_cancelProbe && stream->m_read >= stream->m_nextProbe) {
            stream->m_nextProbe = stream->m_read + kProbeEvery;
            if (stream->m_cancelProbe()) {
                stream->m_cancelled = true;
                return -1;
            }
        }
        for (;;) {
            const ssize_t n = ::read(stream->m_fd, buffer, static_cast<std::size_t>(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                stream->m_errno = errno;
                return -1;
            }
            stream->m_read += static_cast<std::uint64_t>(n);
            return static_cast<int>(n);
        }
    }
    int m_fd;
    std::function<bool()> m_cancelProbe;
    const ErrorCatcher* m_stopAt = nullptr;
    std::uint64_t m_read = 0;
    std::uint64_t m_nextProbe = 0;
    bool m_cancelled = false;
    int m_errno = 0;
};

// The verdict of a check libxml2 could not allocate what it needed for.
inline Verdict NoMemoryVerdict()
{
    Verdict verdict;
    verdict.status = Status::NoMemory;
    verdict.error.caught = true;
    verdict.error.code = XML_ERR_NO_MEMORY;
    verdict.error.reason = "There is not enough memory to check the file.";
    return verdict;
}

// The error of a file whose IDs (and the IDREF values waiting for theirs)
// would take the check past its bound of bytes, told at the line reached:
// the file's, not the DTD's or schema's, nor a shortage of memory.
inline FirstError IdsOverBound(std::uint64_t bytes, long line)
{
    FirstError error;
    error.caught = true;
    error.line = line;
    error.code = 1;
    error.reason = "The IDs of the file take more than " + std::to_string(bytes / (1024 * 1024)) + " MB of memory.";
    return error;
}

// The verdict made Invalid; when libxml2 told no error, the error is the
// stream's failed read, or else `otherwise`.
inline void MarkInvalid(Verdict& verdict, const DocumentStream& stream, const char* otherwise)
{
    verdict.status = Status::Invalid;
    if (verdict.error.caught)
        return;
    verdict.error.caught = true;
    verdict.error.code = 1;
    if (stream.ReadErrno() != 0)
        verdict.error.reason = std::string("The file cannot be read: ") + std::strerror(stream.ReadErrno());
    else
        verdict.error.reason = otherwise;
}

// Reads the whole stream through the reader (set up to validate as it
// reads, then with what to say of a file that does not match; or not, with
// null); stops at the first error. afterEachRead, when given, is called
// after every node the reader moves to. The verdict of the read.
inline Verdict ReadThrough(xmlTextReader* reader, const DocumentStream& stream, const ErrorCatcher& errors,
                           const char* notMatched, const std::function<void()>& afterEachRead = {})
{
    Verdict verdict;
    int read = reader ? 1 : -1;
    while (read == 1 && !errors.Error().caught && !stream.Cancelled()) {
        read = xmlTextReaderRead(reader);
        if (read == 1 && afterEachRead)
            afterEachRead();
    }
    if (stream.Cancelled()) {
        verdict.status = Status::Cancelled;
        return verdict;
    }
    if (errors.OutOfMemory() || !reader)
        return NoMemoryVerdict();
    verdict.error = errors.Error();
    if (read == 0 && !verdict.error.caught && (!notMatched || xmlTextReaderIsValid(reader) == 1)) {
        verdict.status = Status::Valid;
        return verdict;
    }
    MarkInvalid(verdict, stream, read == 0 && notMatched ? notMatched : "The file is not well-formed XML.");
    return verdict;
}

// The IDs of the checked file, kept as libxml2's whole-file check keeps them
// (a stream's check keeps none): the value of every attribute of an ID type,
// its blanks about it taken off; a value met twice is told as that check
// tells it, at the line of the second element's start tag. libxml2 calls
// these handlers for each event before its own validation of it, so the
// attributes of a start tag are taken at the next event, once libxml2 has
// told what it finds at that tag: an error it tells there comes first.
class IdCheck {
public:
    IdCheck(XsdIdTypes& types, xmlSchemaValidCtxt* check, ErrorCatcher& errors, std::uint64_t maxBytes)
        : m_schema(types), m_check(check), m_errors(errors), m_maxBytes(maxBytes)
    {
        m_handler.initialized = XML_SAX2_MAGIC;
        m_handler.startElementNs = &IdCheck::StartElement;
        m_handler.endElementNs = &IdCheck::EndElement;
        m_handler.characters = &IdCheck::Text;
        m_handler.cdataBlock = &IdCheck::Text;
        m_handler.reference = &IdCheck::Reference;
        m_handler.comment = &IdCheck::Reference;
        m_handler.processingInstruction = &IdCheck::Instruction;
        m_handler.endDocument = &IdCheck::EndDocument;
    }
    IdCheck(const IdCheck&) = delete;
    IdCheck& operator=(const IdCheck&) = delete;
    xmlSAXHandler* Handler() { return &m_handler; }
    // Takes the last start tag's attributes (the parse has ended).
    void Finish() { Taking(this); }

private:
    struct Pending {
        std::string value;
        int index = 0;           // of the attribute in its start tag
        const std::string* type; // the words that name its type
    };
    // An attribute of the start tag (names from the parser's dictionary,
    // which outlive the tag).
    struct Name {
        const xmlChar* ns;
        const xmlChar* local;
    };

    // Runs a step of the check from libxml2's handlers, which no exception
    // may cross: memory that runs out (the IDs grow with the file) stops the
    // check as libxml2's own would, and nothing more is kept.
    template <typename Step>
    static void Guarded(void* self, Step step)
    {
        auto* check = static_cast<IdCheck*>(self);
        if (check->m_errors.OutOfMemory())
            return;
        try {
            step(*check);
        } catch (const std::bad_alloc&) {
            check->m_pending.clear();
            check->m_errors.NoteOutOfMemory();
        }
    }
    static void StartElement(void* self, const xmlChar* local, const xmlChar*, const xmlChar* uri, int namespaceCount,
                             const xmlChar** namespaces, int attributeCount, int defaulted, const xmlChar** attributes)
    {
        Guarded(self, [&](IdCheck& check) {
            check.m_bindingMarks.push_back(check.m_bindings.size());
            for (int i = 0; i < namespaceCount; ++i)
                check.m_bindings.push_back(
                    {std::string(View(namespaces[i * 2])), std::string(View(namespaces[i * 2 + 1]))});
            check.Start(local, uri, attributeCount, defaulted, attributes);
        });
    }
    static void EndElement(void* self, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Guarded(self, [](IdCheck& check) {
            check.Take();
            if (!check.m_types.empty())
                check.m_types.pop_back();
            if (!check.m_bindingMarks.empty()) {
                check.m_bindings.resize(check.m_bindingMarks.back());
                check.m_bindingMarks.pop_back();
            }
        });
    }
    static void Taking(void* self) { Guarded(self, [](IdCheck& check) { check.Take(); }); }
    static void Text(void* self, const xmlChar*, int) { Taking(self); }
    static void Reference(void* self, const xmlChar*) { Taking(self); }
    static void Instruction(void* self, const xmlChar*, const xmlChar*) { Taking(self); }
    static void EndDocument(void* self) { Taking(self); }

    static std::string_view View(const xmlChar* text)
    {
        return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
    }
    static std::string ReportName(std::string_view ns, std::string_view local)
    {
        return ns.empty() ? std::string(local) : "{" + std::string(ns) + "}" + std::string(local);
    }

    // The last `defaulted` attributes are the defaults of the document type
    // declaration, which the whole-file check's tree does not hold.
    void Start(const xmlChar* local, const xmlChar* uri, int attributeCount, int defaulted, const xmlChar** attributes)
    {
        Take();
        if (m_errors.Error().caught) {
            m_types.push_back(XsdIdTypes::kUntyped); // nothing after the first error is told
            return;
        }
        XsdIdTypes::TypeId type = m_types.empty() ? m_schema.RootType(View(uri), View(local))
                                                     : ChildType(m_types.back(), uri, local);
        constexpr std::string_view xsi = "http://www.w3.org/2001/XMLSchema-instance";
        for (int i = 0; i < attributeCount && type >= 0; ++i)
            if (View(attributes[i * 5 + 2]) == xsi && View(attributes[i * 5]) == "type")
                type = TypeNamedBy(std::string_view(reinterpret_cast<const char*>(attributes[i * 5 + 3]),
                                                    static_cast<std::size_t>(attributes[i * 5 + 4] - attributes[i * 5 + 3])));
        m_types.push_back(type);
        if (type < 0)
            return;
        for (int i = 0; i < attributeCount - defaulted; ++i) {
            const xmlChar** attribute = attributes + i * 5;
            const std::string_view ns = View(attribute[2]);
            if (ns == xsi)
                continue;
            const std::string* words = IdAttribute(type, attribute[2], attribute[0]);
            if (!words)
                continue;
            if (m_pending.empty()) {
                m_element = {uri, local};
                const xmlParserCtxt* parser = xmlSchemaValidCtxtGetParserCtxt(m_check);
                m_line = parser && parser->input ? parser->input->line : 0;
                m_names.clear();
                for (int j = 0; j < attributeCount; ++j)
                    m_names.push_back({attributes[j * 5 + 2], attributes[j * 5]});
            }
            m_pending.push_back({std::string(reinterpret_cast<const char*>(attribute[3]),
                                             static_cast<std::size_t>(attribute[4] - attribute[3])),
                                 i, words});
        }
    }
    // The parser gives names from its dictionary, one pointer for each
    // name: what the schema says of a type and a name is kept by those
    // pointers, so that most elements cost no comparison of names.
    struct Remembered {
        XsdIdTypes::TypeId type = XsdIdTypes::kUntyped - 1;
        const xmlChar* ns = nullptr;
        const xmlChar* local = nullptr;
        bool attribute = false;
        XsdIdTypes::TypeId child = XsdIdTypes::kUntyped;
        const std::string* words = nullptr;
    };
    static constexpr std::size_t kRemembered = 1024;
    Remembered& Slot(XsdIdTypes::TypeId type, const xmlChar* ns, const xmlChar* local, bool attribute)
    {
        std::size_t hash = std::hash<const void*>()(local) * 31 + std::hash<const void*>()(ns);
        hash = (hash * 31 + static_cast<std::size_t>(type)) * 2 + (attribute ? 1 : 0);
        hash ^= hash >> 17;
        return m_remembered[hash % kRemembered];
    }
    static bool Holds(const Remembered& slot, XsdIdTypes::TypeId type, const xmlChar* ns, const xmlChar* local,
                      bool attribute)
    {
        return slot.type == type && slot.ns == ns && slot.local == local && slot.attribute == attribute;
    }
    XsdIdTypes::TypeId ChildType(XsdIdTypes::TypeId parent, const xmlChar* ns, const xmlChar* local)
    {
        if (parent < 0)
            return XsdIdTypes::kUntyped;
        Remembered& slot = Slot(parent, ns, local, false);
        if (!Holds(slot, parent, ns, local, false))
            slot = {parent, ns, local, false, m_schema.ChildType(parent, View(ns), View(local)), nullptr};
        return slot.child;
    }
    const std::string* IdAttribute(XsdIdTypes::TypeId type, const xmlChar* ns, const xmlChar* local)
    {
        Remembered& slot = Slot(type, ns, local, true);
        if (!Holds(slot, type, ns, local, true))
            slot = {type, ns, local, true, XsdIdTypes::kUntyped, m_schema.IdAttribute(type, View(ns), View(local))};
        return slot.words;
    }
    // The type an xsi:type's value names, its prefix bound where it stands.
    XsdIdTypes::TypeId TypeNamedBy(std::string_view qname) const
    {
        constexpr std::string_view blanks = " \t\r\n";
        qname.remove_prefix(std::min(qname.size(), qname.find_first_not_of(blanks)));
        qname.remove_suffix(qname.size() - std::min(qname.size(), qname.find_last_not_of(blanks) + 1));
        const std::size_t colon = qname.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        for (auto binding = m_bindings.rbegin(); binding != m_bindings.rend(); ++binding)
            if (binding->prefix == prefix)
                return m_schema.NamedType(binding->uri, local);
        return prefix.empty() ? m_schema.NamedType({}, local) : XsdIdTypes::kUntyped;
    }
    // Whether the whole-file check tells the ID of the attribute at index
    // before the error libxml2 told at the same start tag: it checks the
    // values of a tag's attributes in their order, then tells the attributes
    // missing, not allowed or not as fixed. What it finds before the
    // attributes (the element itself, where it stands) comes first.
    bool BeforeTheErrorOfTheTag(int index) const
    {
        const FirstError& error = m_errors.Error();
        switch (error.code) {
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_4:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_1:
        case XML_SCHEMAV_CVC_COMPLEX_TYPE_3_2_2:
        case XML_SCHEMAV_CVC_AU:
        case XML_SCHEMAV_CVC_WILDCARD:
        case XML_SCHEMAV_CVC_ATTRIBUTE_2:
            return true;
        default:
            break;
        }
        // "Element 'e', attribute 'n': 'x' is not a valid value of ..."
        const std::string prefix = "Element '" + ReportName(View(m_element.ns), View(m_element.local)) + "', attribute '";
        if (error.code < XML_SCHEMAV_NOROOT || error.reason.compare(0, prefix.size(), prefix) != 0)
            return false;
        const std::size_t end = error.reason.find("': ", prefix.size());
        if (end == std::string::npos)
            return false;
        const std::string_view named = std::string_view(error.reason).substr(prefix.size(), end - prefix.size());
        for (std::size_t j = 0; j < m_names.size(); ++j)
            if (ReportName(View(m_names[j].ns), View(m_names[j].local)) == named)
                return static_cast<int>(j) > index;
        return false;
    }
    void Take()
    {
        if (m_pending.empty())
            return;
        // An error libxml2 told at this tag (none is told before the first).
        const bool toldAtTheTag = m_errors.Error().caught;
        for (const Pending& id : m_pending) {
            if (toldAtTheTag && !BeforeTheErrorOfTheTag(id.index))
                break;
            std::string_view value = id.value;
            constexpr std::string_view blanks = " \t\r\n";
            value.remove_prefix(std::min(value.size(), value.find_first_not_of(blanks)));
            value.remove_suffix(value.size() - std::min(value.size(), value.find_last_not_of(blanks) + 1));
            const IdValueSet::Added added = m_ids.Add(value, m_maxBytes);
            if (added == IdValueSet::Added::New)
                continue;
            if (added == IdValueSet::Added::OverBound) {
                // The file's, told where the read has come to, not the schema's nor a shortage.
                m_errors.Tell(IdsOverBound(m_maxBytes, m_line), toldAtTheTag);
                break;
            }
            FirstError error;
            error.caught = true;
            error.line = m_line;
            error.code = XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1;
            const Name& name = m_names[static_cast<std::size_t>(id.index)];
            error.reason = "Element '" + ReportName(View(m_element.ns), View(m_element.local)) + "', attribute '" +
                           ReportName(View(name.ns), View(name.local)) +
                           "': '" + id.value + "' is not a valid value of " + *id.type + ".";
            // The stream reads no further once an error is held. The parser
            // is not stopped here: that would free the text it is in the
            // middle of handing to libxml2's validation.
            m_errors.Tell(std::move(error), toldAtTheTag);
            break;
        }
        m_pending.clear();
    }

    XsdIdTypes& m_schema;
    xmlSchemaValidCtxt* m_check;
    ErrorCatcher& m_errors;
    xmlSAXHandler m_handler{};
    std::vector<XsdIdTypes::TypeId> m_types; // of the open elements
    std::vector<Pending> m_pending;             // the ID attributes of the last start tag
    std::vector<Name> m_names;                  // and all its attributes
    struct Binding {
        std::string prefix; // empty: the default namespace
        std::string uri;
    };
    std::vector<Binding> m_bindings;        // the namespaces in scope
    std::vector<std::size_t> m_bindingMarks; // where each open element's begin
    Name m_element{}; // of the last start tag with ID attributes
    std::vector<Remembered> m_remembered = std::vector<Remembered>(kRemembered);
    long m_line = 0;
    std::uint64_t m_maxBytes;
    IdValueSet m_ids;
};

// Checks the stream against a compiled schema while libxml2's parser reads
// it, from its events alone: no tree is built (a reader makes and frees a
// node for every element, text and attribute, which costs more than the
// check itself). Stops at the first error. The verdict of the check.
inline Verdict ValidateStream(xmlSchemaValidCtxt* check, DocumentStream& stream, const std::string& url,
                              ErrorCatcher& errors, const char* notMatched, XsdIdTypes* idTypes = nullptr,
                              std::uint64_t idBytes = kIdTableBytes)
{
    Verdict verdict;
    if (check)
        xmlSchemaValidateSetFilename(check, url.c_str()); // the file its errors name
    std::optional<IdCheck> ids;
    if (check && idTypes && idTypes->HasIdAttributes())
        ids.emplace(*idTypes, check, errors, idBytes);
    xmlParserInputBuffer* input = check ? stream.Input(errors) : nullptr;
    // The parse owns the input from here, whatever its result.
    const int result = input ? xmlSchemaValidateStream(check, input, XML_CHAR_ENCODING_NONE,
                                                       ids ? ids->Handler() : nullptr, ids ? &*ids : nullptr)
                             : -1;
    if (ids)
        ids->Finish();
    if (stream.Cancelled()) {
        verdict.status = Status::Cancelled;
        return verdict;
    }
    verdict.error = errors.Error();
    // Without an error told, only what libxml2 could not allocate fails the
    // check itself (its context, the input, the parser).
    if (errors.OutOfMemory() || (result < 0 && !verdict.error.caught))
        return NoMemoryVerdict();
    if (result == 0 && !verdict.error.caught) {
        verdict.status = Status::Valid;
        return verdict;
    }
    MarkInvalid(verdict, stream, notMatched);
    return verdict;
}

// Compiles the candidates in turn (from the one at first) and checks the
// stream (null with compileOnly) against the first libxml2 takes; compiled
// is called once that compile has ended.
inline Verdict RunCheck(const Request& request, DocumentStream* document, std::size_t first = 0,
                        const std::function<void()>& compiled = {})
{
    Verdict verdict;
    for (std::size_t index = first; index < request.candidates.size(); ++index) {
        const Candidate& candidate = request.candidates[index];
        Refusal refusal;
        ErrorCatcher errors;
        const auto main = candidate.resources.find(candidate.mainLocation);
        XmlDocOwner mainDoc = main == candidate.resources.end()
                                  ? nullptr
                                  : ReadXmlBytes(*main->second, main->first, &refusal.readError);
        if (!mainDoc) {
            if (refusal.readError.empty())
                refusal.readError = "the schema holds no document";
            verdict.refused.push_back(refusal);
            continue;
        }
        std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> parser(nullptr,
                                                                                    &xmlSchemaFreeParserCtxt);
        std::unique_ptr<xmlSchema, void (*)(xmlSchemaPtr)> schema(nullptr, &xmlSchemaFree);
        {
            XmlResourceGate gate(candidate.resources);
            parser.reset(xmlSchemaNewDocParserCtxt(mainDoc.get()));
            if (parser)
                schema.reset(xmlSchemaParse(parser.get()));
            // A part the loader would not read, where libxml2 reaches it.
            refusal.readError = gate.RefusedPartReached();
        }
        mainDoc.reset();
        if (compiled)
            compiled();
        if (errors.OutOfMemory()) {
            verdict.status = Status::NoMemory;
            return verdict;
        }
        if (!refusal.readError.empty()) {
            verdict.refused.push_back(refusal);
            continue;
        }
        if (!schema || errors.Error().caught) {
            // As libxml2 tells it first: a part that is no XML at its
            // parser's fault inside the part, before the schema parser's
            // report that it could not be read; the error names its document.
            refusal.error = errors.Error();
            verdict.refused.push_back(refusal);
            continue;
        }
        if (request.compileOnly || !document) {
            verdict.status = Status::Valid;
            return verdict;
        }
        ErrorCatcher fileErrors;
        std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> check(xmlSchemaNewValidCtxt(schema.get()),
                                                                                   &xmlSchemaFreeValidCtxt);
        XsdIdTypes idTypes(candidate.resources, candidate.mainLocation);
        Verdict checked = ValidateStream(check.get(), *document, request.documentUrl, fileErrors,
                                         "The file does not match its schema.", &idTypes, request.idBytes);
        checked.refused = std::move(verdict.refused);
        return checked;
    }
    verdict.status = Status::NoSchema;
    return verdict;
}

// Framing: numbers as 8 bytes, texts as their length and bytes.
class Writer {
public:
    void Number(std::uint64_t value) { m_out.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(const std::string& text)
    {
        Number(text.size());
        m_out += text;
    }
    std::string& Bytes() { return m_out; }

private:
    std::string m_out;
};

class Reader {
public:
    explicit Reader(const std::string& in) : m_in(in) {}
    bool Number(std::uint64_t& value)
    {
        if (m_in.size() - m_at < sizeof value)
            return false;
        std::memcpy(&value, m_in.data() + m_at, sizeof value);
        m_at += sizeof value;
        return true;
    }
    bool Text(std::string& text, std::uint64_t maxSize = ~0ull)
    {
        std::uint64_t size = 0;
        return Number(size) && TextOf(size, text, maxSize);
    }
    // The text of a length read already.
    bool TextOf(std::uint64_t size, std::string& text, std::uint64_t maxSize = ~0ull)
    {
        if (m_in.size() - m_at < size || size > maxSize)
            return false;
        text.assign(m_in, m_at, size);
        m_at += size;
        return true;
    }

private:
    const std::string& m_in;
    std::size_t m_at = 0;
};

inline std::string WriteRequest(const Request& request)
{
    Writer out;
    out.Number(request.compileOnly ? 1 : 0);
    out.Number(request.firstCompileSeconds);
    out.Number(request.idBytes);
    out.Text(request.documentUrl);
    out.Number(request.candidates.size());
    std::map<const std::string*, std::uint64_t> sent; // bytes -> the index of the document that sent them
    std::uint64_t index = 0;
    for (const Candidate& candidate : request.candidates) {
        out.Text(candidate.mainLocation);
        out.Number(candidate.resources.size());
        for (const auto& [location, bytes] : candidate.resources) {
            out.Text(location);
            const std::string* held = bytes.get();
            if (const auto it = sent.find(held); held && it != sent.end()) {
                out.Number(kSameBytes);
                out.Number(it->second);
            } else {
                out.Text(held ? *held : std::string());
                if (held)
                    sent.emplace(held, index);
            }
            ++index;
        }
    }
    // The whole length first, so that the reader knows when it has all.
    Writer framed;
    framed.Text(out.Bytes());
    return std::move(framed.Bytes());
}

inline bool ReadRequest(const std::string& body, Request& request)
{
    Reader in(body);
    std::uint64_t count = 0, compileOnly = 0;
    if (!in.Number(compileOnly) || !in.Number(request.firstCompileSeconds) || !in.Number(request.idBytes) ||
        !in.Text(request.documentUrl) || !in.Number(count))
        return false;
    request.compileOnly = compileOnly != 0;
    if (count > kMaxCandidates)
        return false;
    std::uint64_t resourcesLeft = kMaxResources;
    std::vector<SharedBytes> read; // by index over the whole request
    for (std::uint64_t i = 0; i < count; ++i) {
        Candidate candidate;
        std::uint64_t resources = 0;
        if (!in.Text(candidate.mainLocation) || !in.Number(resources) || resources > resourcesLeft)
            return false;
        resourcesLeft -= resources;
        for (std::uint64_t r = 0; r < resources; ++r) {
            std::string location, bytes;
            std::uint64_t size = 0, same = 0;
            if (!in.Text(location) || !in.Number(size))
                return false;
            SharedBytes shared;
            if (size == kSameBytes) {
                if (!in.Number(same) || same >= read.size())
                    return false;
                shared = read[same];
            } else {
                if (!in.TextOf(size, bytes))
                    return false;
                shared = std::make_shared<const std::string>(std::move(bytes));
            }
            read.push_back(shared);
            candidate.resources.emplace(std::move(location), std::move(shared));
        }
        request.candidates.push_back(std::move(candidate));
    }
    return true;
}

// A text of a verdict within its bound: cut before a character that would
// pass it, marked as cut.
inline std::string VerdictText(const std::string& text)
{
    if (text.size() <= kMaxVerdictText)
        return text;
    constexpr std::string_view cut = "...";
    std::size_t end = kMaxVerdictText - cut.size();
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + std::string(cut);
}

// A line or a column of a verdict: libxml2 counts them in an int, so one
// outside 0..INT_MAX is no place (0), never a number that overflows where
// the page lists the lines around it.
inline long VerdictPlace(std::uint64_t value)
{
    return value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<long>(value) : 0;
}

inline void WriteError(Writer& out, const FirstError& error)
{
    out.Number(error.caught ? 1 : 0);
    out.Number(static_cast<std::uint64_t>(error.line));
    out.Number(static_cast<std::uint64_t>(error.linePos));
    out.Number(static_cast<std::uint64_t>(error.code));
    out.Text(VerdictText(error.reason));
    out.Text(VerdictText(error.file));
}

inline bool ReadError(Reader& in, FirstError& error)
{
    std::uint64_t caught = 0, line = 0, pos = 0, code = 0;
    if (!in.Number(caught) || !in.Number(line) || !in.Number(pos) || !in.Number(code) ||
        !in.Text(error.reason, kMaxVerdictText) || !in.Text(error.file, kMaxVerdictText))
        return false;
    error.caught = caught != 0;
    error.line = VerdictPlace(line);
    error.linePos = VerdictPlace(pos);
    error.code = static_cast<int>(code);
    return true;
}

// Within kMaxVerdictBytes, whatever the verdict holds: its texts are cut to
// their bound, and no more refusals are told than a request has candidates.
inline std::string WriteVerdict(const Verdict& verdict)
{
    Writer out;
    out.Number(static_cast<std::uint64_t>(verdict.status));
    const std::size_t told = std::min<std::size_t>(verdict.refused.size(), kMaxCandidates);
    out.Number(told);
    for (std::size_t i = 0; i < told; ++i) {
        const Refusal& refusal = verdict.refused[i];
        out.Number(refusal.overBudget ? 1 : 0);
        out.Text(VerdictText(refusal.readError));
        WriteError(out, refusal.error);
    }
    WriteError(out, verdict.error);
    Writer framed;
    framed.Text(out.Bytes());
    return std::move(framed.Bytes());
}

inline bool ReadVerdict(const std::string& body, Verdict& verdict)
{
    Reader in(body);
    std::uint64_t status = 0, count = 0;
    if (!in.Number(status) || status > static_cast<std::uint64_t>(Status::NoMemory) || !in.Number(count) ||
        count > kMaxCandidates)
        return false;
    verdict.status = static_cast<Status>(status);
    for (std::uint64_t i = 0; i < count; ++i) {
        Refusal refusal;
        std::uint64_t overBudget = 0;
        if (!in.Number(overBudget) || !in.Text(refusal.readError, kMaxVerdictText) || !ReadError(in, refusal.error))
            return false;
        refusal.overBudget = overBudget != 0;
        verdict.refused.push_back(std::move(refusal));
    }
    return ReadError(in, verdict.error);
}

} // namespace tarnwick::xmlcheck
