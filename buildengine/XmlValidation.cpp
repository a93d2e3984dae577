#include "buildengine/XmlValidation.h"

#include "buildengine/DtdDeclarationDropped.h"
#include "buildengine/DtdStreamCheck.h"
#include "buildengine/SchemaCheckProcess.h"
#include "buildengine/XdrStandIn.h"

#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/UniqueFd.h"
#include "core/ResourceLoader.h"
#include "core/Url.h"
#include "core/XmlParse.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/XsdModel.h"
#include "schema/XsdSchema.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <new>
#include <sstream>

namespace tarnwick {

namespace {


constexpr char kXsiNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// Keeps the first error libxml2 reports on this thread while it lives.
class FirstErrorCatcher {
public:
    FirstErrorCatcher()
        : m_previous(xmlStructuredError), m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &FirstErrorCatcher::Catch);
    }
    ~FirstErrorCatcher() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    FirstErrorCatcher(const FirstErrorCatcher&) = delete;
    FirstErrorCatcher& operator=(const FirstErrorCatcher&) = delete;

    bool Caught() const { return m_caught; }
    const XmlParseError& Error() const { return m_error; }
    // The document the error lies in, as libxml2 names it; empty when unknown.
    const std::string& ErrorFile() const { return m_errorFile; }
    // Memory ran out: libxml2 told its own shortage, or this catcher's ran
    // out while it kept an error (what it keeps is then no error of the file).
    bool OutOfMemory() const { return m_outOfMemory; }
    // For a read of a document's start only: a fault of the document once
    // its root element is built lies past the start, and is left to the
    // check of the whole file (the parser reads ahead of the root's start
    // tag as far as its input piece goes). So is an attribute defaulted
    // from the external subset in a standalone document, the root's too:
    // a validity fault of an element, which that check tells in its turn.
    void LeaveWhatFollowsTheRoot() { m_prologOnly = true; }
    bool FaultAfterRoot() const { return m_afterRoot; }

private:
    // The domains whose errors libxml2 raises with a parse context.
    static bool IsParseDomain(int domain)
    {
        return domain == XML_FROM_PARSER || domain == XML_FROM_NAMESPACE || domain == XML_FROM_DTD ||
               domain == XML_FROM_VALID || domain == XML_FROM_IO;
    }

    // libxml2 calls it from its C frames, which no exception may cross.
    static void Catch(void* self, xmlErrorPtr error)
    {
        auto* catcher = static_cast<FirstErrorCatcher*>(self);
        if (!error)
            return;
        // A report without words is one whose message libxml2 could not allocate.
        if (IsXmlMemoryError(*error) || !error->message || DeclarationDroppedForWantOfMemory(*error)) {
            catcher->m_outOfMemory = true;
            return;
        }
        try {
            catcher->Keep(*error);
        } catch (const std::bad_alloc&) {
            catcher->m_outOfMemory = true;
        }
    }
    void Keep(const xmlError& error)
    {
        if (m_caught || error.level < XML_ERR_ERROR || IsXmlUriReport(error))
            return;
        if (m_prologOnly) {
            if (error.code == XML_DTD_STANDALONE_DEFAULTED)
                return;
            // Validity faults too: a parse that does not validate still tells
            // an ID taken twice. Those may name their element, not the parse.
            const xmlDoc* doc = error.ctxt && IsParseDomain(error.domain)
                                    ? static_cast<const xmlParserCtxt*>(error.ctxt)->myDoc
                                    : nullptr;
            if (!doc && error.domain == XML_FROM_VALID && error.node)
                doc = static_cast<const xmlNode*>(error.node)->doc;
            if (doc && xmlDocGetRootElement(doc)) {
                m_afterRoot = true;
                return;
            }
        }
        std::string reason = XmlErrorReason(error);
        m_caught = true;
        m_error.line = error.line;
        m_error.linePos = error.int2;
        m_error.errorCode = error.code != 0 ? error.code : 1;
        m_error.reason = std::move(reason);
        m_errorFile = error.file ? error.file : "";
    }

    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
    bool m_caught = false;
    bool m_prologOnly = false;
    bool m_afterRoot = false;
    bool m_outOfMemory = false;
    XmlParseError m_error;
    std::string m_errorFile;
};

struct ValidCtxtFree {
    void operator()(xmlValidCtxt* p) const { xmlFreeValidCtxt(p); }
};

std::string LineOf(std::string_view text, long wanted)
{
    std::size_t start = 0;
    for (long number = 1; start <= text.size(); ++number) {
        const auto end = text.find('\n', start);
        if (number == wanted) {
            std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return std::string(line);
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return {};
}

// A schema as the message names it: a file: URL by its path, as it stands
// (as the DTD's name is), any other location as the file writes it.
std::string SchemaNameOf(const std::string& location)
{
    std::string path = PathFromFileUrl(location);
    return path.empty() ? location : path;
}

// The longest part of an error's line the page is given.
constexpr std::size_t kMaxErrorLine = 64 * 1024;
// How much of a file's start may be read to find its root element (the
// DOCTYPE with its internal subset comes before it).
constexpr std::size_t kFirstPrologRead = 64 * 1024;
constexpr std::size_t kMaxPrologRead = 16 * 1024 * 1024;

} // namespace

// What is checked: a file on disk, read as a stream and never whole, or a
// text in memory (the smallest file an export writes, to load its schema).
class CXmlValidator::Source {
public:
    explicit Source(const std::string& text) : m_text(&text), m_size(text.size()) {}
    Source(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}

    bool IsFile() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    std::uint64_t Size() const { return m_size; }
    // The first bytes, up to count.
    std::string Start(std::size_t count) const
    {
        if (m_text)
            return m_text->substr(0, count);
        std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size)), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        return bytes;
    }
    // One line (1-based), without its line end, at most kMaxErrorLine bytes.
    std::string Line(long wanted) const
    {
        if (m_text)
            return LineOf(*m_text, wanted).substr(0, kMaxErrorLine);
        std::string line;
        long number = 1;
        char buffer[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            at += n;
            ssize_t i = 0;
            // The lines before the one wanted are skipped a line end at a time.
            while (number < wanted && i < n) {
                const void* end = std::memchr(buffer + i, '\n', static_cast<std::size_t>(n - i));
                if (!end) {
                    i = n;
                    break;
                }
                i = static_cast<const char*>(end) - buffer + 1;
                ++number;
            }
            for (; i < n; ++i) {
                if (buffer[i] == '\n') {
                    if (number == wanted) {
                        if (!line.empty() && line.back() == '\r')
                            line.pop_back();
                        return line;
                    }
                    ++number;
                } else if (number == wanted && line.size() < kMaxErrorLine) {
                    line += buffer[i];
                }
            }
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

private:
    const std::string* m_text = nullptr;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

namespace {

std::string AttributeValue(xmlNode* node, const char* name, const char* ns)
{
    xmlChar* value = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(ns));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The schema a file names on its root element: noNamespaceSchemaLocation, or
// the location that follows the first namespace in schemaLocation.
std::string SchemaLocationOf(xmlNode* root)
{
    std::string location = AttributeValue(root, "noNamespaceSchemaLocation", kXsiNamespace);
    if (!location.empty())
        return location;
    std::istringstream pairs(AttributeValue(root, "schemaLocation", kXsiNamespace));
    std::string ns;
    pairs >> ns >> location;
    return location;
}

constexpr std::string_view kXdrPrefix = "x-schema:";

// The XDR schema a file names: a namespace "x-schema:" and the location,
// declared on its root element.
struct XdrReference {
    bool named = false;    // such a namespace is declared on the root
    std::string ns;        // the root element's own, when it is one
    std::string location;
};

XdrReference XdrReferenceOf(xmlNode* root)
{
    XdrReference reference;
    for (xmlNs* ns = root->nsDef; ns; ns = ns->next) {
        const std::string href = ns->href ? reinterpret_cast<const char*>(ns->href) : "";
        if (href.rfind(kXdrPrefix, 0) == 0)
            reference.named = true;
    }
    const std::string own = root->ns && root->ns->href ? reinterpret_cast<const char*>(root->ns->href) : "";
    if (own.rfind(kXdrPrefix, 0) == 0) {
        reference.named = true;
        reference.ns = own;
        reference.location = own.substr(kXdrPrefix.size());
    }
    return reference;
}

} // namespace

namespace {

// The start of a document up to its root element's start tag, read without
// the rest: the DOCTYPE (with its internal subset, and its external one when
// asked) and the root element with its attributes and namespaces.
struct Prolog {
    XmlDocOwner doc;
    xmlNode* root = nullptr;
    std::string bytes; // the start of the document read for it
    bool failed = false;
    bool outOfMemory = false; // failed as memory ran out: nothing is known of the file
    XmlParseError error; // when failed: the first error, if libxml2 told one
    std::string errorFile; // the document that error lies in, when libxml2 named one
};

// Of a prolog cut at its bound, the bytes this near the cut may hold the
// start of the construct it runs through.
constexpr std::size_t kPrologCutMargin = 64 * 1024;

// The number of whole lines before the last margin bytes of bytes.
long LinesBefore(const std::string& bytes, std::size_t margin)
{
    const std::size_t end = bytes.size() > margin ? bytes.size() - margin : 0;
    return static_cast<long>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

Prolog ReadProlog(const std::function<std::string(std::size_t)>& start, std::uint64_t size, const std::string& url,
                  int options)
{
    for (std::size_t count = kFirstPrologRead;; count *= 4) {
        Prolog prolog;
        prolog.bytes = start(count);
        FirstErrorCatcher catcher;
        catcher.LeaveWhatFollowsTheRoot();
        std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
            xmlReaderForMemory(prolog.bytes.data(), static_cast<int>(prolog.bytes.size()), url.c_str(), nullptr,
                               XmlParseOptions() | options),
            &xmlFreeTextReader);
        // A reader is refused only when memory runs out.
        if (!reader) {
            prolog.failed = prolog.outOfMemory = true;
            return prolog;
        }
        int read = 1;
        while (read == 1 && !catcher.Caught() && !catcher.OutOfMemory()) {
            read = xmlTextReaderRead(reader.get());
            if (read == 1 && xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT)
                break;
        }
        if (catcher.OutOfMemory()) {
            prolog.failed = prolog.outOfMemory = true;
            return prolog;
        }
        if ((read == 1 || catcher.FaultAfterRoot()) && !catcher.Caught()) {
            prolog.doc.reset(xmlTextReaderCurrentDoc(reader.get()));
            reader.reset();
            prolog.root = prolog.doc ? xmlDocGetRootElement(prolog.doc.get()) : nullptr;
            prolog.failed = prolog.root == nullptr;
            return prolog;
        }
        // Cut short before the root's start tag ended: read on, within bounds.
        if (prolog.bytes.size() < size && count < kMaxPrologRead)
            continue;
        prolog.failed = true;
        // Cut at the bound, the parser fails on the construct the cut runs
        // through; that error is the bound's, not the file's.
        const bool cut = prolog.bytes.size() < size;
        if (catcher.Caught() && !(cut && catcher.Error().line > LinesBefore(prolog.bytes, kPrologCutMargin))) {
            prolog.error = catcher.Error();
            prolog.errorFile = catcher.ErrorFile();
        } else if (cut) {
            prolog.error.reason = "The file's start, before its root element, is larger than " +
                                  std::to_string(kMaxPrologRead / (1024 * 1024)) + " MB.";
        } else if (!prolog.bytes.empty()) {
            // libxml2 tells every fault of a file it reads; a read that fails
            // untold failed for want of memory (some of its allocations fail
            // without a word), unless there was nothing to read.
            prolog.outOfMemory = true;
        }
        return prolog;
    }
}

} // namespace

xmlcheck::Verdict CXmlValidator::ReadThrough(const Source& source, const std::string& url, int options,
                                             const char* notMatched)
{
    // Against a DTD, the error told first is the whole-file check's (see DtdStreamCheck.h).
    if (options & XML_PARSE_DTDVALID)
        return CheckAgainstDtd(source.Fd(), url, options, [this] { return CancelRequested(); }, notMatched,
                               m_idTableBytes);
    ::lseek(source.Fd(), 0, SEEK_SET);
    xmlcheck::DocumentStream stream(source.Fd(), [this] { return CancelRequested(); });
    xmlcheck::ErrorCatcher errors;
    auto reader = stream.Reader(url, options);
    return xmlcheck::ReadThrough(reader.get(), stream, errors, notMatched);
}

SchemaCheckResult CXmlValidator::RunCheck(xmlcheck::Request request, const Source& source, const std::string& url)
{
    request.documentUrl = url;
    request.compileOnly = m_schemaOnly || !source.IsFile();
    request.idBytes = m_idTableBytes;
    SchemaCheckSetup setup;
    setup.documentBytes = source.Size();
    setup.helper = m_checkHelper;
    return RunSchemaCheck(request, source.IsFile() ? source.Fd() : -1, [this] { return CancelRequested(); }, setup);
}

bool CXmlValidator::Verdict(const xmlcheck::Verdict& verdict, const std::string& path, const Source& source)
{
    if (verdict.status == xmlcheck::Status::Valid) {
        m_outcome = Outcome::Valid;
        return true;
    }
    if (verdict.status == xmlcheck::Status::Cancelled)
        return Cancel(path);
    XmlParseError error;
    error.url = path;
    error.line = verdict.error.line;
    error.linePos = verdict.error.linePos;
    error.errorCode = verdict.error.code;
    error.reason = verdict.error.reason;
    // A failure told without words is libxml2's that could not allocate
    // them: nothing is known of the file then.
    if (verdict.status == xmlcheck::Status::NoMemory || verdict.error.reason.empty()) {
        error.line = 0;
        error.reason = "There is not enough memory to check the file.";
    }
    if (error.line > 0)
        error.srcText = source.Line(error.line);
    return Fail(error);
}

bool CXmlValidator::Fail(const XmlParseError& error)
{
    m_outcome = Outcome::Invalid;
    m_error = error;
    if (m_error.errorCode == 0)
        m_error.errorCode = 1;
    return false;
}

bool CXmlValidator::Cancel(const std::string& path)
{
    m_outcome = Outcome::Cancelled;
    m_error = {};
    m_error.url = path;
    m_error.errorCode = 1;
    m_error.reason = "The check was cancelled.";
    return false;
}

bool CXmlValidator::ValidateFile(const std::string& path, const std::string& readFrom)
{
    m_outcome = Outcome::Invalid;
    m_error = {};
    m_error.url = path;

    // Not held up by a pipe or a device of that name: only a regular file is checked.
    UniqueFd file(::open(readFrom.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        XmlParseError error;
        error.url = path;
        error.reason = "The file cannot be opened.";
        return Fail(error);
    }
    return Check(path, Source(file.get(), static_cast<std::uint64_t>(info.st_size)));
}

bool CXmlValidator::LoadSchemaOf(const std::string& path, const std::string& text)
{
    m_outcome = Outcome::Invalid;
    m_error = {};
    m_error.url = path;
    m_schemaOnly = true;
    const bool usable = Check(path, Source(text));
    m_schemaOnly = false;
    return usable;
}

bool CXmlValidator::Check(const std::string& path, const Source& source)
{
    auto failWith = [&](std::string reason, const XmlParseError* caught = nullptr) {
        XmlParseError error = caught ? *caught : XmlParseError{};
        error.url = path;
        if (!caught)
            error.reason = std::move(reason);
        if (error.line > 0)
            error.srcText = source.Line(error.line);
        return Fail(error);
    };
    // Only the checked file is read whole, and only as a stream.
    auto readThrough = [&](int options, const char* notMatched) {
        if (!source.IsFile() || m_schemaOnly) {
            m_outcome = Outcome::Valid;
            return true;
        }
        return Verdict(ReadThrough(source, XmlDocumentUrl(path), options, notMatched), path, source);
    };

    // libxml2 resolves the file's references against its file: URL.
    const std::string url = XmlDocumentUrl(path);
    const auto start = [&](std::size_t count) { return source.Start(count); };
    Prolog prolog = ReadProlog(start, source.Size(), url, 0);
    if (prolog.outOfMemory)
        return Verdict(xmlcheck::NoMemoryVerdict(), path, source);
    if (prolog.failed) {
        if (!prolog.error.reason.empty())
            return failWith({}, &prolog.error);
        return failWith(prolog.bytes.empty() ? "The file holds no root element." : "The file is not well-formed XML.");
    }
    xmlNode* root = prolog.root;

    // Everything the check reads is read in one load through the program's
    // loader first; libxml2 then gets those documents and nothing else.
    ResourceLoadSession session(m_budget);
    // Cancel is looked at before each document the load reads and between
    // its steps; a load that ends or fails once it was asked is cancelled,
    // not the schema's fault.
    session.SetCancelProbe([this] { return CancelRequested(); });
    const auto stopped = [&] { return session.Cancelled() || CancelRequested(); };

    if (prolog.doc->intSubset) {
        // The program's own DTD reader follows the document type declaration,
        // its external subset and parameter entities under the loader's rules.
        CDTD model;
        CParser reader(&model);
        reader.SetModelDump(false);
        reader.SetLoadSession(&session);
        reader.SetStopAtRootElement(true);
        reader.SetKeepUtf8(true);
        reader.SetSourcePath(path);
        std::string systemId = prolog.doc->intSubset->SystemID
                                   ? reinterpret_cast<const char*>(prolog.doc->intSubset->SystemID)
                                   : "";
        // The file the message names: the DTD, where the reader finds it, or
        // the checked file, whose own part is its DTD.
        ResolvedResource dtd{path, true};
        std::string unresolved;
        if (!systemId.empty() && !ResolveResource(path, systemId, dtd, unresolved))
            dtd.location = systemId;
        // Named as its path stands, not by the escaped URL the file names it with.
        if (std::string dtdPath = PathFromFileUrl(systemId); !dtdPath.empty())
            systemId = std::move(dtdPath);
        // A DTD the file holds itself has no name to tell it by.
        const std::string cannotRead =
            systemId.empty() ? "Cannot read the DTD of the file: " : "Cannot read the DTD \"" + systemId + "\": ";
        // A fault's line, with its file when that is another: a file the DTD
        // includes. A fault at a line of the checked file beside a DTD it
        // names lies where it names a file that could not be read, which the
        // reason names; a schema-only check's text is the program's own.
        auto place = [&](long line, const std::string& file) {
            if (file.empty() || file == dtd.location)
                return DtdErrorPlace(line);
            if (file == path)
                return std::string();
            return DtdErrorPlace(line, file);
        };
        if (!reader.ParseText(prolog.bytes, true)) {
            if (stopped())
                return Cancel(path);
            // A file the message names stands as its path, as the DTD's name does.
            std::string message = reader.GetErrorMessage(true);
            if (const std::size_t at = message.find(kQuoteMarker); at != std::string::npos) {
                const std::string& name = reader.GetErrorName();
                const std::string namePath = PathFromFileUrl(name);
                message.replace(at, std::strlen(kQuoteMarker), namePath.empty() ? name : namePath);
            }
            return failWith(cannotRead + message + place(reader.GetErrorLine(), reader.GetErrorLocation()));
        }
        if (session.StopIfCancelled())
            return Cancel(path);
        XmlResourceGate gate(session.Documents());
        // The file's start read again, its DTD loaded: what fails now lies in
        // its DTD, told as the DTD's with its line, never at a line of the file.
        const Prolog withDtd = ReadProlog(start, source.Size(), url, XML_PARSE_DTDLOAD);
        if (withDtd.outOfMemory)
            return Verdict(xmlcheck::NoMemoryVerdict(), path, source);
        if (withDtd.failed) {
            if (stopped())
                return Cancel(path);
            XmlParseError error;
            error.url = path;
            error.reason = cannotRead;
            if (withDtd.error.reason.empty()) {
                error.reason += "it is no usable DTD.";
            } else {
                const std::string file = PathFromFileUrl(withDtd.errorFile);
                error.reason += withDtd.error.reason +
                                place(withDtd.error.line, file.empty() ? withDtd.errorFile : file);
            }
            return Fail(error);
        }
        return readThrough(XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID, "The file does not match its DTD.");
    }

    // What is left unchecked still has to be well-formed.
    auto unavailable = [&](const std::string& why) {
        if (!readThrough(0, nullptr))
            return false;
        m_outcome = Outcome::Unavailable;
        WriteDebugLog("XDR validation is not available (" + why + "): " + path + " counts as valid");
        return false;
    };

    // An XDR schema is checked through an XSD that stands in for it; what
    // the stand-in cannot say is left unchecked (and logged), never refused.
    std::string location = SchemaLocationOf(root);
    std::string error;
    if (location.empty()) {
        const XdrReference xdr = XdrReferenceOf(root);
        if (!xdr.named)
            return readThrough(0, nullptr);
        if (xdr.ns.empty())
            return unavailable("the root element is not in the schema's namespace");
        location = xdr.location;
        if (location.empty() || location.front() == '#')
            return unavailable("a schema inside the file");
        // Every fault of the XDR schema, and of the XML schema written for it,
        // is the schema's: told without a line, since the error page lists
        // the checked file.
        auto schemaFail = [&](const std::string& reason) {
            XmlParseError error;
            error.url = path;
            error.reason = "Cannot read the schema \"" + SchemaNameOf(location) + "\": " + reason;
            return Fail(error);
        };
        if (CancelRequested())
            return Cancel(path);
        XdrStandIn standIn;
        bool loaded = false;
        {
            // The schema's own parse errors are told in the reason, not as
            // errors of the checked file (whose lines the page lists).
            FirstErrorCatcher schemaErrors;
            loaded = LoadXdrStandIn(session, path, location, xdr.ns, standIn, error, m_xdrLimits);
        }
        if (!loaded)
            return stopped() ? Cancel(path) : schemaFail(error);
        if (session.StopIfCancelled())
            return Cancel(path);
        LogXdrUnchecked(location, standIn.unchecked, standIn.uncheckedMore);
        // Content models XSD refuses (not deterministic ones) are tried again
        // as open ones; what libxml2 still refuses leaves the file unchecked.
        xmlcheck::Request request;
        const bool takenOpen = m_verdicts && !standIn.openXsd.empty() && m_verdicts->OverBudget(standIn.xsd);
        if (takenOpen)
            WriteDebugLog("XDR schema " + location + ": its closed content models took too long to compile in an "
                          "earlier check; they are checked as open ones");
        for (const std::string* xsd : {&standIn.xsd, &standIn.openXsd}) {
            if (xsd->empty() || (xsd == &standIn.xsd && takenOpen))
                continue;
            XsdSchemaSet set;
            set.SetLoadSession(&session);
            FirstErrorCatcher schemaErrors;
            if (!set.LoadText(*xsd, standIn.location, error))
                return stopped() ? Cancel(path)
                                 : schemaFail(schemaErrors.Caught() ? schemaErrors.Error().reason : error);
            if (session.StopIfCancelled())
                return Cancel(path);
            request.candidates.push_back({set.GetResources(), set.GetMainLocation()});
        }
        if (CancelRequested())
            return Cancel(path);
        const bool hasOpen = request.candidates.size() > 1;
        // No estimate sees every costly model: a compile of the closed
        // models that runs past a short budget gives way to the open ones.
        if (hasOpen)
            request.firstCompileSeconds = kXdrCompileSeconds;
        const SchemaCheckResult checked = RunCheck(std::move(request), source, url);
        if (checked.kind == SchemaCheckResult::Kind::Cancelled)
            return Cancel(path);
        if (checked.kind == SchemaCheckResult::Kind::TooCostly)
            return schemaFail(checked.why);
        if (checked.kind == SchemaCheckResult::Kind::HelperFailed)
            return HelperFailed(path, checked.why);
        if (hasOpen && m_verdicts && !checked.verdict.refused.empty() && checked.verdict.refused.front().overBudget)
            m_verdicts->SetOverBudget(standIn.xsd);
        std::string refused;
        for (std::size_t i = 0; i < checked.verdict.refused.size(); ++i) {
            const xmlcheck::Refusal& refusal = checked.verdict.refused[i];
            refused = refusal.readError.empty() ? refusal.error.reason : refusal.readError;
            WriteDebugLog("XDR schema " + location + ": not checked: content models an XML schema cannot hold (" +
                          refused + ")" + (i == 0 && hasOpen ? "; they are checked as open ones" : ""));
        }
        if (checked.verdict.status == xmlcheck::Status::NoSchema)
            return unavailable("the schema " + location + " says what no XML schema can: " + refused);
        return Verdict(checked.verdict, path, source);
    } else {
        // The schema reader's own set reads the schema and every part it
        // names in this load, hands on each without its DOCTYPE, and refuses
        // a schema whose content models or attribute lists would unfold
        // beyond its size bounds before libxml2 starts unfolding them.
        ResolvedResource where;
        std::string schemaBytes;
        XsdSchemaSet set;
        set.SetLoadSession(&session);
        // A fault of the schema is the schema's, told with its own line (and
        // a part's with the part's path): the page lists the checked file,
        // whose lines it must not point into.
        FirstErrorCatcher schemaErrors;
        auto schemaFault = [&](const std::string& reason) {
            std::string told = reason;
            if (schemaErrors.Caught()) {
                const XmlParseError& first = schemaErrors.Error();
                told = first.reason + XsdErrorPlace(first.line, schemaErrors.ErrorFile(),
                                                    XmlDocumentUrl(where.location));
            }
            return "Cannot read the schema \"" + SchemaNameOf(location) + "\": " + told;
        };
        const bool loaded = session.Load(path, location, where, schemaBytes, error) && !session.StopIfCancelled() &&
                            set.LoadText(schemaBytes, where.location, error);
        if (stopped())
            return Cancel(path);
        if (!loaded)
            return failWith(schemaFault(error));
        xmlcheck::Request request;
        request.candidates.push_back({set.GetResources(), set.GetMainLocation()});
        const SchemaCheckResult checked = RunCheck(std::move(request), source, url);
        if (checked.kind == SchemaCheckResult::Kind::Cancelled)
            return Cancel(path);
        if (checked.kind == SchemaCheckResult::Kind::TooCostly)
            return failWith(schemaFault(checked.why));
        if (checked.kind == SchemaCheckResult::Kind::HelperFailed)
            return HelperFailed(path, checked.why);
        if (checked.verdict.status == xmlcheck::Status::NoSchema) {
            const xmlcheck::Refusal& refusal = checked.verdict.refused.front();
            if (!refusal.readError.empty())
                return failWith(schemaFault(refusal.readError));
            if (refusal.error.caught) {
                XmlParseError schemaError;
                schemaError.url = path;
                schemaError.reason = "Cannot read the schema \"" + SchemaNameOf(location) + "\": " +
                                     refusal.error.reason +
                                     XsdErrorPlace(refusal.error.line, refusal.error.file,
                                                   XmlDocumentUrl(where.location));
                return Fail(schemaError);
            }
            return failWith(schemaFault("it is no usable XML schema."));
        }
        return Verdict(checked.verdict, path, source);
    }
}

bool SchemaVerdicts::OverBudget(const std::string& xsd) const
{
    std::lock_guard lock(m_mutex);
    return m_overBudget.count({xsd.size(), std::hash<std::string>{}(xsd)}) != 0;
}

void SchemaVerdicts::SetOverBudget(const std::string& xsd)
{
    std::lock_guard lock(m_mutex);
    m_overBudget.insert({xsd.size(), std::hash<std::string>{}(xsd)});
}

bool CXmlValidator::HelperFailed(const std::string& path, const std::string& why)
{
    WriteDebugLog("The check of " + path + " failed: " + why);
    XmlParseError error;
    error.url = path;
    error.reason = why;
    return Fail(error);
}

std::optional<XmlParseError> CheckXmlFile(const std::string& path, std::function<bool()> cancelProbe)
{
    CXmlValidator validator;
    validator.SetCancelProbe(std::move(cancelProbe));
    if (validator.ValidateFile(path) || validator.LastOutcome() == CXmlValidator::Outcome::Unavailable ||
        validator.LastOutcome() == CXmlValidator::Outcome::Cancelled)
        return std::nullopt;
    return validator.GetParseError();
}

} // namespace tarnwick
