// Arbitrary bytes as a schema document handed on to libxml2 without its
// DOCTYPE's entities (XmlBytesWithoutDtd). What is handed on (Rewritten)
// declares no entity, names no external subset and loads nothing as libxml2
// reads it; where it reads back, its tree is the original's, each element at
// its line, or, where the original's bytes do not all decode and the
// original is refused, the tree libxml2 reads of the original as far as it
// decodes it. It reads back only where the original does or stops decoding.
// A document handed on as written (AsWritten) declares nothing either and
// has no DOCTYPE in its tree; one refused (Refused) is refused only because
// its declaration cannot be read apart, and only where libxml2 reads a
// declaration in it. On every input, also one that is not well-formed:
// where the declaration stands lies within the bytes, and the blanking of
// its entities and of an encoding declaration moves no byte and no line end.
// The bytes the rewrite reads where they lie end where a page no one may
// read begins, so that libxml2 reading past them (it is not instrumented)
// ends the run.

#include "core/DoctypeEntities.h"
#include "core/XmlDoctypeSpan.h"
#include "core/XmlParse.h"
#include "core/XmlSilentErrors.h"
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

// What libxml2 reads of the bytes, faults it goes on from and all: of a
// document whose bytes stop decoding, the text before them.
XmlDocOwner ReadAsFarAsDecoded(const std::string& bytes)
{
    const XmlSilentErrors silent;
    return XmlDocOwner(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), kLocation, nullptr,
                                     XmlParseOptions() | XML_PARSE_RECOVER));
}

// Every byte decodes in the encoding libxml2 reads the document in (one it
// reads as UTF-8 counts as decoding: it refuses what is not).
bool AllDecode(std::string_view bytes)
{
    const DoctypePlace place = FindDoctype(bytes);
    if (place.encoding.empty())
        return true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string text;
    return DecodeXmlTextAsRead(bytes, place.encoding, text).complete;
}

// Nothing libxml2 would substitute or fetch.
void CheckDeclaresNothing(const std::string& bytes, const char* what)
{
    const Declared declared = ReadDeclarations(bytes);
    if (declared.entities != 0 || declared.namesExternalSubset || declared.loads != 0)
        check(false, what);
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

    const XmlWithoutDtd handed = XmlBytesWithoutDtd(GuardedBytes(bytes).View());
    const XmlDocOwner original = ReadXmlBytes(bytes, kLocation);
    switch (handed.kind) {
    case XmlWithoutDtd::Kind::AsWritten:
        check(handed.bytes.empty() && handed.error.empty(), "handed on as written, with bytes or a reason");
        check(!original || (!original->intSubset && !original->extSubset), "a DOCTYPE handed on as written");
        CheckDeclaresNothing(bytes, "a document handed on as written declares, names or loads something");
        return 0;
    case XmlWithoutDtd::Kind::Refused:
        check(handed.bytes.empty(), "refused, with bytes to hand on");
        check(handed.error.rfind("The document type declaration cannot be read apart from the document", 0) == 0,
              "refused for another reason than a declaration that cannot be read apart");
        check(!original || original->intSubset || original->extSubset, "refused without a DOCTYPE");
        return 0;
    case XmlWithoutDtd::Kind::Rewritten:
        break;
    }
    check(handed.error.empty(), "rewritten, with a reason");
    CheckDeclaresNothing(handed.bytes, "what is handed on declares, names or loads something");

    const XmlDocOwner read = ReadXmlBytes(handed.bytes, kLocation);
    if (!read)
        return 0;
    check(!read->extSubset, "read back with an external subset");
    if (const xmlDtd* dtd = read->intSubset) {
        check(!dtd->ExternalID && !dtd->SystemID, "read back naming an external subset");
        check((!dtd->entities || xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) == 0) &&
                  (!dtd->pentities || xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) == 0),
              "read back with entities declared");
    }
    const std::string tree = DocumentTree(read.get());
    if (original) {
        check(tree == DocumentTree(original.get()), "read back with another tree, or its elements at other lines");
        return 0;
    }
    // The original is refused: what is handed on reads only where libxml2
    // stopped decoding the original, and then as libxml2 reads it there.
    check(!AllDecode(bytes), "what is handed on reads where the original does not");
    check(tree == DocumentTree(ReadAsFarAsDecoded(bytes).get()),
          "read back with another tree than libxml2 reads of the original as far as it decodes");
    return 0;
}
