// Arbitrary bytes as a schema document handed on to libxml2 without its
// DOCTYPE's entities (XmlBytesWithoutDtd). What libxml2 reads of what is
// handed on declares no entity, names no external subset and loads nothing;
// where it reads back, its tree is the original's: names, namespaces (those
// an ATTLIST defaults), attribute values, text, and each element's line (not
// the lines where the document had to be written out again from its tree).
// Taking the declaration out of the tree leaves the rest of it as it was.
// On every input, also one that is not well-formed: where the declaration
// stands lies within the bytes, and the blanking of its entities and of an
// encoding declaration moves no byte and no line end. The bytes the rewrite
// reads where they lie end where a page no one may read begins, so that
// libxml2 reading past them (it is not instrumented) ends the run.

#include "core/DoctypeEntities.h"
#include "core/XmlDoctypeSpan.h"
#include "core/XmlParse.h"
#include "core/XmlTextDecode.h"
#include "tests/fuzz/doctype/DocumentTree.h"

#include <libxml/SAX2.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using namespace tarnwick;
using doctypetest::DocumentTree;
using doctypetest::Compared;

namespace {

// The only location named: nothing outside the input is read.
constexpr const char* kLocation = "/nonexistent/fuzz.xsd";

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "doctype fuzz: %s\n", what);
        std::abort();
    }
}

// The same bytes but for blanks put in place of others: no byte moves and
// every line end stays.
bool OnlyBlanked(std::string_view before, std::string_view after)
{
    if (before.size() != after.size())
        return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const bool lineEnd = before[i] == '\n' || before[i] == '\r';
        if (before[i] != after[i] && (lineEnd || after[i] != ' '))
            return false;
    }
    return true;
}

// A copy of the bytes that ends where a page no one may read begins.
class GuardedBytes {
public:
    explicit GuardedBytes(std::string_view bytes)
    {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        m_size = (bytes.size() + page - 1) / page * page + page;
        void* base = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        check(base != MAP_FAILED, "no memory for the guarded bytes");
        m_base = static_cast<char*>(base);
        check(::mprotect(m_base + m_size - page, page, PROT_NONE) == 0, "the guard page is not set");
        char* at = m_base + m_size - page - bytes.size();
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        m_view = std::string_view(at, bytes.size());
    }
    ~GuardedBytes() { ::munmap(m_base, m_size); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    std::string_view View() const { return m_view; }

private:
    char* m_base = nullptr;
    std::size_t m_size = 0;
    std::string_view m_view;
};

// What libxml2 declares, names and asks to load while it reads a document as
// its schema reader reads one: entities substituted, the DTD loaded.
struct Declared {
    int entities = 0;
    bool namesExternalSubset = false;
    int loads = 0;
};

Declared& declaredOf(void* ctx)
{
    return *static_cast<Declared*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

Declared ReadDeclarations(const std::string& bytes)
{
    Declared declared;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), &xmlFreeParserCtxt);
    check(ctxt && ctxt->sax, "no parser for the declarations");
    xmlSAXHandler& sax = *ctxt->sax;
    sax.internalSubset = [](void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId) {
        declaredOf(ctx).namesExternalSubset |= publicId != nullptr || systemId != nullptr;
        xmlSAX2InternalSubset(ctx, name, publicId, systemId);
    };
    // Named, not loaded.
    sax.externalSubset = [](void* ctx, const xmlChar*, const xmlChar* publicId, const xmlChar* systemId) {
        declaredOf(ctx).namesExternalSubset |= publicId != nullptr || systemId != nullptr;
    };
    sax.entityDecl = [](void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                        xmlChar* content) {
        ++declaredOf(ctx).entities;
        xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
    };
    sax.unparsedEntityDecl = [](void* ctx, const xmlChar* name, const xmlChar* publicId, const xmlChar* systemId,
                                const xmlChar* notation) {
        ++declaredOf(ctx).entities;
        xmlSAX2UnparsedEntityDecl(ctx, name, publicId, systemId, notation);
    };
    sax.resolveEntity = [](void* ctx, const xmlChar*, const xmlChar*) -> xmlParserInputPtr {
        ++declaredOf(ctx).loads;
        return nullptr;
    };
    sax.serror = [](void*, xmlErrorPtr) {};
    ctxt->_private = &declared;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), kLocation, nullptr,
                                      XmlParseOptions() | XML_PARSE_NOENT | XML_PARSE_DTDLOAD);
    xmlFreeDoc(doc);
    ctxt->_private = nullptr;
    return declared;
}

// The document written out again from its tree without the declaration, as
// the rewrite does where it cannot read the declaration apart.
std::string TreeWritten(const std::string& bytes)
{
    XmlDocOwner doc = ReadXmlBytes(bytes, kLocation);
    check(doc != nullptr, "the document is not read again");
    xmlDtd* const external = doc->extSubset != doc->intSubset ? doc->extSubset : nullptr;
    for (xmlDtd* dtd : {doc->intSubset, external}) {
        if (dtd) {
            xmlUnlinkNode(reinterpret_cast<xmlNode*>(dtd));
            xmlFreeDtd(dtd);
        }
    }
    doc->intSubset = nullptr;
    doc->extSubset = nullptr;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc.get(), &text, &size);
    std::string out = text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : "";
    xmlFree(text);
    return out;
}

// Each step of the rewrite alone, on any bytes.
void CheckSteps(std::string_view bytes)
{
    const DoctypePlace place = FindDoctype(bytes);
    check(!place.inPlace || (place.found && place.encoding.empty()), "a place without a declaration");
    if (place.inPlace) {
        check(place.begin < place.end && place.end <= bytes.size(), "the place lies outside the bytes");
        check(bytes.compare(place.begin, 9, "<!DOCTYPE") == 0 && bytes[place.end - 1] == '>',
              "the place is no declaration");
        std::string blanked(bytes);
        const DoctypeKept kept = BlankEntityDeclarations(blanked, place.begin, place.end);
        check(kept.understood || blanked == bytes, "a declaration not understood is changed");
        check(OnlyBlanked(bytes, blanked), "blanking the entities moves a byte or a line end");
        check(std::string_view(blanked).substr(0, place.begin) == bytes.substr(0, place.begin) &&
                  std::string_view(blanked).substr(place.end) == bytes.substr(place.end),
              "blanking the entities changes what lies around the declaration");
    }
    std::string withoutEncoding(bytes);
    BlankEncodingDeclaration(withoutEncoding);
    check(OnlyBlanked(bytes, withoutEncoding), "blanking the encoding declaration moves a byte or a line end");
}

void Silent(void*, const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Errors are kept by the parses, not printed by the thousand.
    xmlSetGenericErrorFunc(nullptr, &Silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Nothing but the input is read: every location is refused.
    const XmlResourceGate nothingElse(SharedDocuments{});
    CheckSteps(GuardedBytes(bytes).View());

    const XmlDocOwner original = ReadXmlBytes(bytes, kLocation);
    if (!original)
        return 0;
    const XmlDocOwner doc = ReadXmlBytes(bytes, kLocation);
    check(doc != nullptr, "the document is read once only");
    const bool hasDtd = doc->intSubset || doc->extSubset;
    const std::string out = XmlBytesWithoutDtd(doc.get(), GuardedBytes(bytes).View());
    check(!doc->intSubset && !doc->extSubset, "the declaration is left in the tree");
    const std::string tree = DocumentTree(original.get());
    check(DocumentTree(doc.get()) == tree, "taking the declaration out changes the tree");
    if (!hasDtd) {
        check(out == bytes, "a document without a DOCTYPE is changed");
        return 0;
    }

    const Declared declared = ReadDeclarations(out);
    check(declared.entities == 0, "what is handed on declares an entity");
    check(!declared.namesExternalSubset, "what is handed on names an external subset");
    check(declared.loads == 0, "what is handed on loads something");

    const XmlDocOwner read = ReadXmlBytes(out, kLocation);
    if (!read)
        return 0;
    check(!read->extSubset, "read back with an external subset");
    if (const xmlDtd* dtd = read->intSubset) {
        check(!dtd->ExternalID && !dtd->SystemID, "read back naming an external subset");
        check((!dtd->entities || xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) == 0) &&
                  (!dtd->pentities || xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) == 0),
              "read back with entities declared");
    }
    // Each element at its line, unless the document was written out again from its tree.
    if (DocumentTree(read.get()) == tree)
        return 0;
    check(out == TreeWritten(bytes), "read back with another tree, or its elements at other lines");
    check(DocumentTree(read.get(), Compared::WhatATreeWrittenKeeps) ==
              DocumentTree(original.get(), Compared::WhatATreeWrittenKeeps),
          "the document written from its tree reads back with another tree");
    return 0;
}
