#include "core/XmlDoctypeSpan.h"

#include "core/XmlParse.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <memory>
#include <string_view>

namespace tarnwick {

namespace {

struct PrologScan {
    long afterMisc = 0; // where the last item of the prolog before the declaration ended
    long begin = -1;
    long end = -1;
    bool found = false;
    bool rootReached = false;
    bool faulted = false;
    bool blankableEncoding = false;
};

PrologScan& scanOf(void* ctx)
{
    return *static_cast<PrologScan*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

// Offsets count the bytes as given (xmlByteConsumed maps libxml2's decoded
// position back through the encoder).
long consumed(void* ctx)
{
    return xmlByteConsumed(static_cast<xmlParserCtxtPtr>(ctx));
}

// Whether name begins with prefix, letters compared without case.
bool startsWith(std::string_view name, std::string_view prefix)
{
    return name.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

// Encodings whose bytes below 0x80 are ASCII and stand for one character
// each, so that a byte offset is safe to blank from; libxml2 decodes UTF-8
// (and what it reads as UTF-8) without an encoder. Called from libxml2's
// frames: it allocates nothing.
bool blankableEncoding(const xmlCharEncodingHandler* encoder)
{
    if (encoder == nullptr)
        return true;
    if (encoder->name == nullptr)
        return false;
    const std::string_view name = encoder->name;
    constexpr std::array<std::string_view, 4> names = {"UTF-8", "UTF8", "US-ASCII", "ASCII"};
    constexpr std::array<std::string_view, 8> families = {"ISO-8859-", "ISO8859-",    "ISO_8859-", "ISO-LATIN-",
                                                          "LATIN",     "WINDOWS-125", "CP125",     "KOI8-"};
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return n.size() == name.size() && startsWith(name, n); }) ||
           std::any_of(families.begin(), families.end(),
                       [&](std::string_view f) { return name.size() > f.size() && startsWith(name, f); });
}

void noteMisc(void* ctx)
{
    PrologScan& scan = scanOf(ctx);
    if (!scan.found)
        scan.afterMisc = consumed(ctx);
}

void onStartDocument(void* ctx)
{
    xmlSAX2StartDocument(ctx);
    noteMisc(ctx);
}

void onComment(void* ctx, const xmlChar* value)
{
    xmlSAX2Comment(ctx, value);
    noteMisc(ctx);
}

void onProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
{
    xmlSAX2ProcessingInstruction(ctx, target, data);
    noteMisc(ctx);
}

// Called once the name and external identifier are read; the internal
// subset, read next, declares its entities for the references within it.
void onInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
    PrologScan& scan = scanOf(ctx);
    scan.found = true;
    scan.begin = scan.afterMisc;
    const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    scan.blankableEncoding = ctxt->input && ctxt->input->buf && blankableEncoding(ctxt->input->buf->encoder);
}

// libxml2 calls this once the whole declaration is read, its ">" included;
// nothing after it is wanted.
void onExternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    scanOf(ctx).end = consumed(ctx);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void onStartElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                    const xmlChar**)
{
    scanOf(ctx).rootReached = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

// Nothing is told: the document was read, and is read again, by the parse
// that tells its faults. A fault in the root's start tag (an entity it
// does not declare) still leaves the prolog read.
void onError(void* ctx, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt == nullptr || ctxt->_private == nullptr || error == nullptr || error->level < XML_ERR_ERROR)
        return;
    PrologScan& scan = scanOf(ctx);
    const bool inRoot = ctxt->instate == XML_PARSER_CONTENT || ctxt->instate == XML_PARSER_START_TAG ||
                        ctxt->instate == XML_PARSER_ATTRIBUTE_VALUE;
    if (!scan.faulted && !scan.found && inRoot)
        scan.rootReached = true;
    scan.faulted = true;
}

struct ContextFree {
    void operator()(xmlParserCtxt* ctxt) const
    {
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        ctxt->_private = nullptr;
        xmlFreeParserCtxt(ctxt);
    }
};

} // namespace

DoctypePlace FindDoctype(std::string_view bytes)
{
    DoctypePlace place;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return place;
    const int options = XmlParseOptions();
    std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(xmlNewParserCtxt());
    if (!ctxt || !ctxt->sax)
        return place;
    // libxml2 reads the bytes where they lie, not a copy of the whole
    // document: only its prolog is read.
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateStatic(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (!buffer)
        return place;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt.get(), buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return place;
    }
    if (inputPush(ctxt.get(), input) < 0) {
        xmlFreeInputStream(input);
        return place;
    }
    xmlCtxtUseOptions(ctxt.get(), options);
    // libxml2's own handler, which declares what the internal subset declares,
    // with the points of the prolog noted.
    xmlSAXHandler& sax = *ctxt->sax;
    sax.startDocument = &onStartDocument;
    sax.comment = &onComment;
    sax.processingInstruction = &onProcessingInstruction;
    sax.internalSubset = &onInternalSubset;
    sax.externalSubset = &onExternalSubset;
    sax.startElementNs = &onStartElement;
    sax.serror = &onError;
    PrologScan scan;
    ctxt->_private = &scan;
    xmlParseDocument(ctxt.get());
    ctxt.reset();

    place.found = scan.found;
    // The declaration's end is reached only while no fatal fault stopped libxml2's callbacks.
    place.read = scan.found ? scan.end >= 0 && !scan.faulted : scan.rootReached;
    if (!place.read || !place.found || !scan.blankableEncoding || scan.begin < 0 || scan.end <= scan.begin ||
        static_cast<std::size_t>(scan.end) > bytes.size())
        return place;
    // Only blanks stand between the prolog's last item and the declaration.
    std::size_t begin = static_cast<std::size_t>(scan.begin);
    const std::size_t end = static_cast<std::size_t>(scan.end);
    while (begin < end && (bytes[begin] == ' ' || bytes[begin] == '\t' || bytes[begin] == '\n' || bytes[begin] == '\r'))
        ++begin;
    if (bytes.substr(begin, 9) != "<!DOCTYPE" || bytes[end - 1] != '>' || end - begin < 10)
        return place;
    place.inPlace = true;
    place.begin = begin;
    place.end = end;
    return place;
}

} // namespace tarnwick
