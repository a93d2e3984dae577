#include "buildengine/DtdContentErrors.h"

#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace tarnwick {

namespace {

// The elements the reader is within, each with its place in document order.
// The reader frees the nodes it has passed and may reuse their memory, so a
// node is looked up only among those still open.
class OpenElements {
public:
    void Saw(xmlTextReader* reader)
    {
        if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT)
            return;
        ++m_seen;
        const int depth = xmlTextReaderDepth(reader);
        if (depth >= 0 && m_open.size() > static_cast<std::size_t>(depth))
            m_open.resize(static_cast<std::size_t>(depth));
        m_open.push_back({xmlTextReaderCurrentNode(reader), m_seen});
    }
    // The place of an element still open, 0 when it is none.
    std::uint64_t OrdinalOf(const xmlNode* node) const
    {
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
            if (it->node == node)
                return it->ordinal;
        return 0;
    }

private:
    struct Open {
        const xmlNode* node;
        std::uint64_t ordinal;
    };
    std::vector<Open> m_open; // no deeper than the parser nests
    std::uint64_t m_seen = 0;
};

bool IsContentError(int code)
{
    return code == XML_DTD_CONTENT_MODEL || code == XML_DTD_NOT_EMPTY || code == XML_DTD_INVALID_CHILD ||
           code == XML_DTD_NOT_PCDATA;
}

std::string QualifiedName(const xmlChar* prefix, const xmlChar* name)
{
    std::string text = prefix ? std::string(reinterpret_cast<const char*>(prefix)) + ":" : std::string();
    return text + (name ? reinterpret_cast<const char*>(name) : "");
}

std::string DeclaredModel(const xmlNode& element)
{
    xmlDoc* doc = element.doc;
    if (!doc)
        return {};
    const xmlChar* prefix = element.ns ? element.ns->prefix : nullptr;
    xmlElement* decl = nullptr;
    for (xmlDtd* dtd : {doc->intSubset, doc->extSubset})
        if (!decl && dtd)
            decl = xmlGetDtdQElementDesc(dtd, element.name, prefix);
    if (!decl || decl->etype != XML_ELEMENT_TYPE_ELEMENT || !decl->content)
        return {};
    char text[5000] = "";
    xmlSnprintfElementContent(text, sizeof text, decl->content, 1);
    return text;
}

// Sees the check's first error before the catcher keeps it: of a content
// error, the element it names, while that element is still in memory.
class ContentErrorWatch {
public:
    ContentErrorWatch(const xmlcheck::ErrorCatcher& first, const OpenElements& open, DtdContentError& out)
        : m_first(first), m_open(open), m_out(out), m_previous(xmlStructuredError),
          m_previousContext(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ContentErrorWatch::Watch);
    }
    ~ContentErrorWatch() { xmlSetStructuredErrorFunc(m_previousContext, m_previous); }
    ContentErrorWatch(const ContentErrorWatch&) = delete;
    ContentErrorWatch& operator=(const ContentErrorWatch&) = delete;

private:
    static void Watch(void* self, xmlErrorPtr error)
    {
        auto* watch = static_cast<ContentErrorWatch*>(self);
        if (error && !watch->m_first.Error().caught && !watch->m_out.found)
            watch->Note(*error);
        if (watch->m_previous)
            watch->m_previous(watch->m_previousContext, error);
    }
    void Note(const xmlError& error)
    {
        if (error.level < XML_ERR_ERROR || error.domain != XML_FROM_VALID || !IsContentError(error.code))
            return;
        const auto* element = static_cast<const xmlNode*>(error.node);
        if (!element || element->type != XML_ELEMENT_NODE)
            return;
        const std::uint64_t ordinal = m_open.OrdinalOf(element);
        if (ordinal == 0)
            return;
        m_out.found = true;
        m_out.ordinal = ordinal;
        m_out.name = QualifiedName(element->ns ? element->ns->prefix : nullptr, element->name);
        m_out.startLine = element->line < 65535 ? element->line : 0;
        m_out.expected = DeclaredModel(*element);
        m_out.contentModel = error.code == XML_DTD_CONTENT_MODEL && !m_out.expected.empty();
    }

    const xmlcheck::ErrorCatcher& m_first;
    const OpenElements& m_open;
    DtdContentError& m_out;
    xmlStructuredErrorFunc m_previous;
    void* m_previousContext;
};

// A read of the file that follows its elements, without a tree, to the end
// of the element sought. Its children are listed as libxml2's whole-file
// check lists them: each element and each text that is not blank, a blank
// after each that another node follows.
struct EndScan {
    const DtdContentError* sought = nullptr;
    std::uint64_t seen = 0;
    int depth = 0;
    int soughtDepth = -1; // while the element sought is open
    bool mismatch = false;
    bool ended = false;
    ElementEnd end;
    std::size_t names = 0;
    bool cut = false;
    bool blankOwed = false; // the last child listed, once another node follows it
    bool inText = false;    // within a run of text (told in pieces)
    bool textListed = false;

    bool AtChild() const { return soughtDepth >= 0 && depth == soughtDepth + 1; }
    void List(const char* name)
    {
        if (cut)
            return;
        if (names == kMaxChildNames || end.children.size() + std::strlen(name) > kMaxChildNameBytes) {
            end.children += end.children.empty() || end.children.back() == ' ' ? "..." : " ...";
            cut = true;
            return;
        }
        end.children += name;
        ++names;
    }
    // Another child begins: a text run before it ends.
    void Next()
    {
        if (inText && textListed)
            blankOwed = true;
        inText = textListed = false;
        if (blankOwed && !cut)
            end.children += ' ';
        blankOwed = false;
    }

    // The scan of a parse, or of the parse of an entity's text within it
    // (libxml2 hands the context's private pointer on to that parse).
    static EndScan* Of(void* ctx) { return static_cast<EndScan*>(static_cast<xmlParserCtxt*>(ctx)->_private); }

    static void Start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                      int, int, const xmlChar**)
    {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        EndScan* found = Of(ctx);
        if (!found)
            return;
        EndScan& scan = *found;
        ++scan.seen;
        const std::string name = QualifiedName(prefix, localname);
        if (scan.AtChild()) {
            scan.Next();
            scan.List(name.c_str());
            scan.blankOwed = true;
        }
        if (scan.seen == scan.sought->ordinal) {
            // The read and this one must agree on the element, or nothing is told of it.
            const long line = ctxt->input ? ctxt->input->line : 0;
            if (name != scan.sought->name || (scan.sought->startLine > 0 && line != scan.sought->startLine)) {
                scan.mismatch = true;
                xmlStopParser(ctxt);
                return;
            }
            scan.soughtDepth = scan.depth;
        }
        ++scan.depth;
    }

    static void End(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
        EndScan* found = Of(ctx);
        if (!found)
            return;
        EndScan& scan = *found;
        --scan.depth;
        if (scan.soughtDepth >= 0 && scan.depth == scan.soughtDepth) {
            scan.ended = true;
            scan.end.line = ctxt->input ? ctxt->input->line : 0;
            scan.end.column = ctxt->input ? ctxt->input->col : 0;
            xmlStopParser(ctxt);
        }
    }

    static void Text(void* ctx, const xmlChar* text, int length)
    {
        EndScan* found = Of(ctx);
        if (!found || !found->AtChild())
            return;
        EndScan& scan = *found;
        if (!scan.inText) {
            scan.Next();
            scan.inText = true;
        }
        if (scan.textListed)
            return;
        for (int i = 0; i < length; ++i) {
            if (!IS_BLANK_CH(text[i])) {
                scan.List("CDATA");
                scan.textListed = true;
                return;
            }
        }
    }

    // A comment or an instruction: listed as nothing, but it follows a child.
    static void Other(void* ctx)
    {
        EndScan* found = Of(ctx);
        if (found && found->AtChild())
            found->Next();
    }
    static void Comment(void* ctx, const xmlChar*) { Other(ctx); }
    static void Instruction(void* ctx, const xmlChar*, const xmlChar*) { Other(ctx); }
};

struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const
    {
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};

} // namespace

xmlcheck::Verdict ReadThroughDtd(xmlTextReader* reader, const xmlcheck::DocumentStream& stream,
                                 const xmlcheck::ErrorCatcher& errors, const char* notMatched,
                                 DtdContentError& contentError)
{
    contentError = {};
    OpenElements open;
    ContentErrorWatch watch(errors, open, contentError);
    return xmlcheck::ReadThrough(reader, stream, errors, notMatched, [&] { open.Saw(reader); });
}

EndSearch FindElementEnd(int fd, const std::string& url, int options, const DtdContentError& contentError,
                         const std::function<bool()>& cancelProbe, ElementEnd& end)
{
    if (!contentError.found || ::lseek(fd, 0, SEEK_SET) != 0)
        return EndSearch::NotFound;
    xmlcheck::DocumentStream stream(fd, cancelProbe);
    xmlcheck::ErrorCatcher errors; // the read is no check: its errors are not told
    std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt || !ctxt->sax)
        return EndSearch::NotFound;
    // libxml2's own handlers read the DTD and its entities; the elements,
    // texts, comments and instructions of the file make no nodes.
    xmlSAXVersion(ctxt->sax, 2);
    ctxt->sax->startElementNs = &EndScan::Start;
    ctxt->sax->endElementNs = &EndScan::End;
    ctxt->sax->characters = &EndScan::Text;
    ctxt->sax->cdataBlock = &EndScan::Text;
    ctxt->sax->ignorableWhitespace = nullptr;
    ctxt->sax->reference = nullptr;
    ctxt->sax->comment = &EndScan::Comment;
    ctxt->sax->processingInstruction = &EndScan::Instruction;
    EndScan scan;
    scan.sought = &contentError;
    ctxt->_private = &scan;
    xmlCtxtUseOptions(ctxt.get(), (XmlParseOptions() | options) & ~(XML_PARSE_DTDVALID | XML_PARSE_DTDATTR));
    xmlParserInputBuffer* buffer = stream.Input(errors);
    if (!buffer)
        return EndSearch::NotFound;
    xmlParserInput* input = xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return EndSearch::NotFound;
    }
    // Relative names (the DTD's) resolve against the file, as in the check.
    input->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url.c_str())));
    if (inputPush(ctxt.get(), input) < 0) {
        xmlFreeInputStream(input);
        return EndSearch::NotFound;
    }
    xmlParseDocument(ctxt.get());
    if (stream.Cancelled())
        return EndSearch::Cancelled;
    if (!scan.ended || scan.mismatch)
        return EndSearch::NotFound;
    end = scan.end;
    end.children = "(" + end.children + ")";
    return EndSearch::Found;
}

void PlaceAtEndTag(xmlcheck::FirstError& error, const DtdContentError& contentError, const ElementEnd& end)
{
    error.line = end.line;
    error.linePos = end.column;
    if (contentError.contentModel)
        error.reason = "Element " + contentError.name + " content does not follow the DTD, expecting " +
                       contentError.expected + ", got " + end.children;
}

} // namespace tarnwick
