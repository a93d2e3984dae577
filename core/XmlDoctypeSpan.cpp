#include "core/XmlDoctypeSpan.h"

#include "core/XmlParse.h"
#include "core/XmlSilentErrors.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <climits>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>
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
    bool decoded = false;                  // libxml2 read the declaration through a decoder
    std::array<char, 64> encoding{};       // that decoder's name, cut short if longer
    std::size_t entityDeclarations = 0;
    bool namesExternalSubset = false;
    // Each attribute declaration read, in order: element, attribute, and
    // whether it gives a default; empty where memory ran out keeping one.
    struct Declared {
        std::string element;
        std::string attribute;
        bool defaulted = false;
    };
    std::vector<Declared> declared;
    bool declaredLost = false;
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

// The name of the decoder libxml2 reads through, kept without allocating
// (this is called from libxml2's frames).
void noteEncoding(PrologScan& scan, const xmlParserCtxt* ctxt)
{
    const xmlCharEncodingHandler* encoder = ctxt->input && ctxt->input->buf ? ctxt->input->buf->encoder : nullptr;
    scan.decoded = encoder != nullptr;
    if (encoder && encoder->name) {
        const std::size_t size = std::min(std::strlen(encoder->name), scan.encoding.size() - 1);
        std::memcpy(scan.encoding.data(), encoder->name, size);
        scan.encoding[size] = '\0';
    }
}

void noteMisc(void* ctx)
{
    PrologScan& scan = scanOf(ctx);
    if (!scan.found)
        scan.afterMisc = consumed(ctx);
}

// The XML declaration is read and its encoding switched to by now: the
// decoder is known even where its reading of what follows fails.
void onStartDocument(void* ctx)
{
    xmlSAX2StartDocument(ctx);
    noteEncoding(scanOf(ctx), static_cast<xmlParserCtxtPtr>(ctx));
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
    scan.namesExternalSubset = externalId != nullptr || systemId != nullptr;
    noteEncoding(scan, static_cast<xmlParserCtxtPtr>(ctx));
}

void onEntityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                  xmlChar* content)
{
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    ++scanOf(ctx).entityDeclarations;
}

// Only noted: the declaration's tree is not built. libxml2 calls it from
// its C frames, which no exception may cross.
void onAttributeDecl(void* ctx, const xmlChar* element, const xmlChar* name, int /*type*/, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree)
{
    xmlFreeEnumeration(tree);
    PrologScan& scan = scanOf(ctx);
    if (element == nullptr || name == nullptr || scan.declaredLost)
        return;
    const bool defaulted = defaultValue != nullptr && def != XML_ATTRIBUTE_IMPLIED && def != XML_ATTRIBUTE_REQUIRED;
    try {
        scan.declared.push_back({reinterpret_cast<const char*>(element), reinterpret_cast<const char*>(name), defaulted});
    } catch (const std::bad_alloc&) {
        scan.declared.clear();
        scan.declaredLost = true;
    }
}

// libxml2 calls this once the whole declaration is read, its ">" included;
// nothing after it is wanted.
void onExternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    scanOf(ctx).end = consumed(ctx);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void onStartElement(void* ctx, const xmlChar*, const xmlChar**)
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
    // Only a fatal fault stops libxml2's callbacks: one it goes on from (a
    // system literal naming a file in a folder whose name is no URI) leaves
    // the declaration to be read to its end.
    if (error->level == XML_ERR_FATAL)
        scan.faulted = true;
}

struct ByteSource {
    std::string_view bytes;
    std::size_t at = 0;
};

int readBytes(void* context, char* out, int size)
{
    auto* source = static_cast<ByteSource*>(context);
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(size, 0)), source->bytes.size() - source->at);
    std::memcpy(out, source->bytes.data() + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

int closeBytes(void*)
{
    return 0;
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
    // libxml2 reads the bytes as it reads a file, a piece at a time, not a
    // copy of the whole document: only its prolog is read. (Its buffer over
    // bytes it does not own loses its place once it has read past its first
    // pieces.)
    ByteSource source{bytes};
    xmlParserInputBufferPtr buffer =
        xmlParserInputBufferCreateIO(&readBytes, &closeBytes, &source, XML_CHAR_ENCODING_NONE);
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
    sax.entityDecl = &onEntityDecl;
    // Read as a parser without namespaces (SAX1, a handler not marked as
    // one of SAX2), libxml2 keeps no table of the defaults and types the
    // attribute lists give, which it fills at a cost that grows far faster
    // than the subset; nor is a tree built of the declarations. Where the
    // declaration stands and what it declares of entities reads the same.
    // Its reports then reach the thread's handler.
    sax.initialized = 1;
    sax.attributeDecl = &onAttributeDecl;
    sax.elementDecl = nullptr;
    sax.notationDecl = nullptr;
    sax.startElementNs = nullptr;
    sax.endElementNs = nullptr;
    sax.startElement = &onStartElement;
    PrologScan scan;
    ctxt->_private = &scan;
    {
        // Only the parse's own reports are heard. A decoder's failure is
        // the read's end here; the reads that tell faults tell it.
        const XmlSilentErrors heard(ctxt.get(), [](void* parse, xmlErrorPtr error) {
            if (error && error->ctxt == parse)
                onError(parse, error);
        });
        xmlParseDocument(ctxt.get());
    }
    ctxt.reset();

    place.found = scan.found;
    // The declaration's end is reached only while no fatal fault stopped libxml2's callbacks.
    place.read = scan.found ? scan.end >= 0 && !scan.faulted : scan.rootReached;
    place.entityDeclarations = scan.entityDeclarations;
    place.namesExternalSubset = scan.namesExternalSubset;
    place.attributeDefaultsLost = scan.declaredLost;
    // The first declaration of an attribute of an element holds.
    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const PrologScan::Declared& d : scan.declared) {
        if (!seen.emplace(d.element, d.attribute).second || !d.defaulted)
            continue;
        const std::string_view attribute = d.attribute;
        if (attribute == "xmlns" || attribute.substr(0, 6) == "xmlns:")
            continue;
        place.attributeDefaults.push_back({d.element, d.attribute});
    }
    if (scan.decoded)
        place.encoding = scan.encoding[0] ? scan.encoding.data() : "?";
    // An offset libxml2 gives past a decoder is its guess at the bytes
    // behind it, not to be blanked from.
    if (!place.read || !place.found || scan.decoded || scan.begin < 0 || scan.end <= scan.begin ||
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
