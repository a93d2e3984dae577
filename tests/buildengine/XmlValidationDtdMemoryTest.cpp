// The check against a DTD runs its own steps inside libxml2's handlers,
// where no exception may pass: memory that runs out in one of them ends the
// check as out of memory, told as such, with all it made freed. Each
// allocation made beneath libxml2's frames is failed in turn: in the check's
// handlers, in the error callback of the read of the file's start, in the
// program's loader that hands libxml2 a DTD file next to the checked one,
// and in the search for an IDREF naming no ID.

#include "buildengine/DtdContentErrors.h"
#include "buildengine/XmlValidation.h"
#include "core/UniqueFd.h"
#include "core/XmlParse.h"

#include "support/ForkedRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <libxml/hash.h>
#include <libxml/list.h>
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The sanitizers keep their own allocation, which cannot be made to fail.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARNWICK_FAILING_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARNWICK_FAILING_NEW 0
#endif
#endif
#ifndef TARNWICK_FAILING_NEW
#define TARNWICK_FAILING_NEW 1
#endif

using namespace tarnwick;

namespace {

// Of this thread's allocations made beneath libxml2's frames, the one
// that fails (0: none fails, none is counted).
thread_local long t_failAt = 0;
thread_local long t_beneath = 0;
thread_local bool t_failed = false;
#if TARNWICK_FAILING_NEW
thread_local bool t_looking = false;

bool BeneathLibxml2()
{
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (::dladdr(frames[i], &info) && info.dli_fname && std::strstr(info.dli_fname, "libxml2"))
            return true;
    }
    return false;
}
#endif

// Of those allocations, only the ones made in a callback the check hands
// libxml2 to scan a hash table or walk a list.
thread_local bool t_inCallbacksOnly = false;
// The libxml2 function whose frame the last failed allocation's exception
// left on its way to the handler that caught it ("" when none).
thread_local std::string t_crossed;

// The code of one of libxml2's functions, as its symbol spans it.
struct CodeSpan {
    const char* from = nullptr;
    std::size_t size = 0;
    bool Holds(const void* at) const
    {
        const auto* p = static_cast<const char*>(at);
        return from && p >= from && p < from + size;
    }
};
CodeSpan SpanOf(const void* function)
{
    Dl_info info{};
    void* entry = nullptr;
    if (!::dladdr1(function, &info, &entry, RTLD_DL_SYMENT) || !entry || !info.dli_saddr)
        return {};
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    return {static_cast<const char*>(info.dli_saddr), symbol->st_size};
}

#if TARNWICK_FAILING_NEW
// The allocation asked for now is made in a callback of libxml2's scan of a
// hash table or walk of a list.
bool InLibxml2sCallback()
{
    static const CodeSpan scanning[] = {SpanOf(reinterpret_cast<const void*>(&xmlHashScanFull)),
                                        SpanOf(reinterpret_cast<const void*>(&xmlHashScan)),
                                        SpanOf(reinterpret_cast<const void*>(&xmlListWalk))};
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    for (int i = 0; i < count; ++i)
        for (const CodeSpan& span : scanning)
            if (span.Holds(frames[i]))
                return true;
    return false;
}

// The failure of an allocation. Where its exception is caught and let go,
// the frames it left are those of the throw that the handler's stack no
// longer holds: one of libxml2's among them is an exception that crossed
// libxml2's C frames, noted in t_crossed.
class FailedAllocation : public std::bad_alloc {
public:
    FailedAllocation() : m_count(::backtrace(m_frames, kFrames)) {}
    FailedAllocation(const FailedAllocation& other) = default;
    FailedAllocation& operator=(const FailedAllocation&) = delete;
    ~FailedAllocation() override
    {
        if (m_noted)
            return;
        m_noted = true;
        void* here[kFrames];
        const int count = ::backtrace(here, kFrames);
        // The frames below the handler's caller, which both stacks share.
        int left = m_count;
        for (int at = count; left > 0 && at > 0 && m_frames[left - 1] == here[at - 1]; --left, --at) {
        }
        for (int i = 0; i < left && t_crossed.empty(); ++i) {
            Dl_info info{};
            if (::dladdr(m_frames[i], &info) && info.dli_fname && std::strstr(info.dli_fname, "libxml2"))
                t_crossed = info.dli_sname ? info.dli_sname : info.dli_fname;
        }
    }

private:
    static constexpr int kFrames = 256;
    void* m_frames[kFrames];
    int m_count = 0;
    bool m_noted = false;
};
#endif

// libxml2 2.9.14 leaks a block of its own: xmlCreatePushParserCtxt makes the
// new parse's input, and when the copy of the file's name (xmlCanonicPath)
// fails it returns without freeing it. That is no fault of the check, and
// the block is let go after the check, so that what the check itself leaves
// is seen. The last block made with an input's size is followed for it.
thread_local void* t_lastInput = nullptr;
thread_local void* t_orphanedInput = nullptr;

// The allocation failing now is the copy of a push parse's file name:
// libxml2's frames, from the allocation up, are xmlCanonicPath's (whose
// last step, xmlStrdup, may stand in its place) and then
// xmlCreatePushParserCtxt.
bool InCopyOfPushParsersName()
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    bool copying = false;
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (!::dladdr(frames[i], &info) || !info.dli_sname || !info.dli_fname ||
            !std::strstr(info.dli_fname, "libxml2"))
            continue;
        const std::string_view name = info.dli_sname;
        if (name == "xmlStrdup" || name == "xmlStrndup" || name == "xmlCanonicPath")
            copying = true;
        else
            return copying && name == "xmlCreatePushParserCtxt";
    }
    return false;
}

// Notes the input xmlCreatePushParserCtxt just made, when the allocation
// failing now leaves it behind: a block of an input's size as
// xmlNewInputStream sets it up, its file name not yet set.
void NoteOrphanedInput()
{
    const auto* input = static_cast<const xmlParserInput*>(t_lastInput);
    if (input && !t_orphanedInput && !input->filename && input->line == 1 && input->col == 1 &&
        input->standalone == -1 && InCopyOfPushParsersName())
        t_orphanedInput = t_lastInput;
}

// Counts the blocks libxml2 holds, to see that the check freed what it made.
std::atomic<long> g_libxmlBlocks{0};
void* CountedMalloc(std::size_t size)
{
    void* p = std::malloc(size);
    if (p)
        ++g_libxmlBlocks;
    if (p && size == sizeof(xmlParserInput))
        t_lastInput = p;
    return p;
}
void* CountedRealloc(void* p, std::size_t size)
{
    void* q = std::realloc(p, size);
    if (!p && q)
        ++g_libxmlBlocks;
    return q;
}
void CountedFree(void* p)
{
    if (p)
        --g_libxmlBlocks;
    if (p && p == t_lastInput)
        t_lastInput = nullptr;
    if (p && p == t_orphanedInput)
        t_orphanedInput = nullptr;
    std::free(p);
}
char* CountedStrdup(const char* text)
{
    char* copy = ::strdup(text);
    if (copy)
        ++g_libxmlBlocks;
    return copy;
}

// How libxml2's allocations of this thread fail: none, the one numbered
// t_xmlFailAt alone, or that one and every later one (memory that stays
// short). Each call of its malloc, realloc or strdup counts as one.
// Filing: every allocation that files an attribute's or an element's
// declaration in its DTD's table fails (libxml2 then tells only that it
// was declared already).
enum class XmlFailing { None, One, From, Filing };
thread_local XmlFailing t_xmlFailing = XmlFailing::None;
thread_local long t_xmlFailAt = 0;
thread_local long t_xmlMade = 0;
// The allocation asked for now files a declaration of an attribute or an
// element in its DTD's table, made already: xmlHashAddEntry3 asks for it
// (beneath xmlHashAddEntry2 for an element), called by xmlAddAttributeDecl
// or xmlAddElementDecl.
bool InFilingOfDeclaration()
{
    static const CodeSpan adding = SpanOf(reinterpret_cast<const void*>(&xmlHashAddEntry3));
    static const CodeSpan addingTwo = SpanOf(reinterpret_cast<const void*>(&xmlHashAddEntry2));
    static const CodeSpan attribute = SpanOf(reinterpret_cast<const void*>(&xmlAddAttributeDecl));
    static const CodeSpan element = SpanOf(reinterpret_cast<const void*>(&xmlAddElementDecl));
    void* frames[16];
    const int count = ::backtrace(frames, 16);
    for (int i = 0; i + 1 < count; ++i) {
        if (!adding.Holds(frames[i]))
            continue;
        if (attribute.Holds(frames[i + 1]) || element.Holds(frames[i + 1]))
            return true;
        return addingTwo.Holds(frames[i + 1]) && i + 2 < count && element.Holds(frames[i + 2]);
    }
    return false;
}

bool XmlAllocationFails()
{
    ++t_xmlMade;
    const bool fails = (t_xmlFailing == XmlFailing::One && t_xmlMade == t_xmlFailAt) ||
                       (t_xmlFailing == XmlFailing::From && t_xmlMade >= t_xmlFailAt) ||
                       (t_xmlFailing == XmlFailing::Filing && InFilingOfDeclaration());
    if (fails)
        NoteOrphanedInput();
    return fails;
}
void* FailingMalloc(std::size_t size) { return XmlAllocationFails() ? nullptr : CountedMalloc(size); }
void* FailingRealloc(void* p, std::size_t size) { return XmlAllocationFails() ? nullptr : CountedRealloc(p, size); }
char* FailingStrdup(const char* text) { return XmlAllocationFails() ? nullptr : CountedStrdup(text); }

// libxml2's allocation counted, and failing as t_xmlFailing says, while it
// lives. libxml2 2.9.14 keeps its allocation functions per thread (its
// LIBXML_THREAD_ALLOC_ENABLED build): set here, they serve this thread's
// parsers, readers and their dictionaries. Its process-wide tables (the
// encoding handlers, the dictionary's mutex and seed, the schema types) are
// made first, by the program's own start of libxml2, so that none of them is
// counted, failed, or made once with these functions and freed with others.
// All five functions are kept and put back, the one for atomic blocks too.
class CountedLibxml2 {
public:
    CountedLibxml2()
    {
        InstallXmlResourceLoader();
        xmlGcMemGet(&m_free, &m_malloc, &m_mallocAtomic, &m_realloc, &m_strdup);
        xmlGcMemSetup(&CountedFree, &FailingMalloc, &FailingMalloc, &FailingRealloc, &FailingStrdup);
    }
    ~CountedLibxml2() { xmlGcMemSetup(m_free, m_malloc, m_mallocAtomic, m_realloc, m_strdup); }
    CountedLibxml2(const CountedLibxml2&) = delete;
    CountedLibxml2& operator=(const CountedLibxml2&) = delete;
    // The blocks held once the last error's copy is let go.
    static long Held()
    {
        xmlResetLastError();
        return g_libxmlBlocks.load();
    }

private:
    xmlFreeFunc m_free = nullptr;
    xmlMallocFunc m_malloc = nullptr;
    xmlMallocFunc m_mallocAtomic = nullptr;
    xmlReallocFunc m_realloc = nullptr;
    xmlStrdupFunc m_strdup = nullptr;
};

// For a test's span: libxml2's allocations fail as asked, counted from 1.
class XmlFailure {
public:
    XmlFailure(XmlFailing failing, long at)
    {
        t_xmlMade = 0;
        t_xmlFailAt = at;
        t_xmlFailing = failing;
    }
    ~XmlFailure() { t_xmlFailing = XmlFailing::None; }
    XmlFailure(const XmlFailure&) = delete;
    XmlFailure& operator=(const XmlFailure&) = delete;
    long Made() const { return t_xmlMade; }
};

struct Outcome {
    bool threw = false;
    bool valid = false;
    long line = 0;
    std::string reason;
    bool failed = false; // the allocation was failed
    long beneath = 0;    // allocations made beneath libxml2's frames
    long blocksLeft = 0; // libxml2's blocks held after the check beyond those before
    std::string crossed; // the libxml2 function whose frame the failure's exception left
};

// Checks the file, the failAt-th allocation beneath libxml2 failing; the
// check's tables hold no more than idBytes.
Outcome CheckWithFailure(const std::string& path, long failAt, std::uint64_t idBytes = kIdTableBytes)
{
    Outcome outcome;
    const long before = CountedLibxml2::Held();
    {
        CXmlValidator validator;
        validator.SetIdTableBytes(idBytes);
        t_beneath = 0;
        t_failed = false;
        t_crossed.clear();
        t_failAt = failAt;
        try {
            outcome.valid = validator.ValidateFile(path);
        } catch (const std::bad_alloc&) {
            outcome.threw = true;
        }
        t_failAt = 0;
        outcome.line = validator.GetParseError().line;
        outcome.reason = validator.GetParseError().reason;
    }
    outcome.failed = t_failed;
    outcome.beneath = t_beneath;
    outcome.crossed = t_crossed;
    outcome.blocksLeft = CountedLibxml2::Held() - before;
    return outcome;
}

struct Document {
    const char* what;
    std::string text;
    const char* told;          // how the first error told begins ("" when valid)
    const char* dtd = nullptr; // the DTD file next to it, when it names one
};

const std::string kHead = "<?xml version=\"1.0\"?>\n<!DOCTYPE invoicing:invoices [\n"
                          "<!ELEMENT invoicing:invoices (invoicing:invoice*)>\n"
                          "<!ATTLIST invoicing:invoices xmlns:invoicing CDATA #FIXED \"urn:x\">\n"
                          "<!ELEMENT invoicing:invoice (invoicing:customer, item*, invoicing:total)>\n"
                          "<!ELEMENT invoicing:customer (#PCDATA)>\n<!ELEMENT item (#PCDATA)>\n"
                          "<!ELEMENT invoicing:total (#PCDATA)>\n"
                          "<!ENTITY two \"<item>1</item><item>2</item>\">\n"
                          "<!ENTITY name \"Customer\">\n";
const std::string kGood = "<invoicing:invoice><!-- c --><invoicing:customer>&name; <![CDATA[one]]>"
                          "</invoicing:customer>&two;<?pi x?><invoicing:total>9</invoicing:total>"
                          "</invoicing:invoice>\n";

const std::string kDoctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE invoices SYSTEM \"invoices.dtd\">\n";
const std::string kExternal = kDoctype + "<invoices>\n";
const char* const kExternalDtd = "<!ELEMENT invoices (invoice*)>\n"
                                 "<!ELEMENT invoice (customer, item*, total)>\n"
                                 "<!ATTLIST invoice id ID #IMPLIED ref IDREF #IMPLIED refs IDREFS #IMPLIED>\n"
                                 "<!ELEMENT customer (#PCDATA)>\n<!ELEMENT item (#PCDATA)>\n"
                                 "<!ELEMENT total (#PCDATA)>\n"
                                 "<!ENTITY others \"i1 i2 i1 i2 i1 i2 i1 i2 i1 i2\">\n"
                                 "<!ENTITY unknown \"i1 an-invoice-no-one-wrote\">\n";

std::vector<Document> Documents()
{
    const std::string root = "]>\n<invoicing:invoices xmlns:invoicing=\"urn:x\">\n";
    const std::string end = "</invoicing:invoices>\n";
    return {
        {"a valid file", kHead + root + kGood + kGood + end, ""},
        {"a content error told at its end tag",
         kHead + root + kGood +
             "<invoicing:invoice><invoicing:customer>C</invoicing:customer><item>1</item>"
             "</invoicing:invoice>\n" +
             end,
         "Element invoice content does not follow the DTD"},
        {"an error at a start tag",
         kHead + root + kGood + "<invoicing:invoice rush=\"yes\"><invoicing:customer>C</invoicing:customer>"
                                "<invoicing:total>9</invoicing:total></invoicing:invoice>\n" + end,
         "No declaration for attribute rush"},
        {"a content model that is not deterministic",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE invoices [\n<!ELEMENT invoices (invoice*)>\n"
         "<!ELEMENT invoice (customer, item, item?, item?)>\n<!ELEMENT customer (#PCDATA)>\n"
         "<!ELEMENT item (#PCDATA)>\n]>\n<invoices>\n<invoice><customer>C</customer><item>1</item></invoice>\n"
         "</invoices>\n",
         "Content model of invoice is not determinist"},
        // Read from a file, the DTD comes through the program's loader in the
        // reads of the file's start and in the check.
        {"a valid file whose DTD is a file next to it",
         kExternal + "<invoice id=\"i1\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i2\" ref=\"i1\" refs=\"i1 &others;\"><customer>C</customer><item>1</item>"
                     "<total>9</total></invoice>\n<invoice id=\"i3\"><customer>C</customer><total>9</total>"
                     "</invoice>\n</invoices>\n",
         "", kExternalDtd},
        // The search for the reference runs after the check: one written as
        // it is, one an entity expands to.
        {"an IDREF naming no ID, written as it is",
         kExternal + "<invoice id=\"i1\" ref=\"i1\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i2\" ref=\"an-invoice-no-one-wrote\"><customer>C</customer><total>9</total>"
                     "</invoice>\n<invoice id=\"i3\"><customer>C</customer><total>9</total></invoice>\n"
                     "</invoices>\n",
         "IDREF attribute ref references an unknown ID \"an-invoice-no-one-wrote\"", kExternalDtd},
        {"an IDREFS naming no ID within an entity",
         kExternal + "<invoice id=\"i1\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i2\" refs=\"i1 &others; &unknown;\"><customer>C</customer><total>9</total>"
                     "</invoice>\n<invoice id=\"i3\"><customer>C</customer><total>9</total></invoice>\n"
                     "</invoices>\n",
         "IDREFS attribute refs references an unknown ID \"an-invoice-no-one-wrote\"", kExternalDtd},
        // The check's own tables of IDs and of references waiting for theirs.
        {"references to IDs further on",
         kExternal + "<invoice id=\"i1\" ref=\"i3\" refs=\"i2 i3\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i2\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i3\"><customer>C</customer><total>9</total></invoice>\n</invoices>\n",
         "", kExternalDtd},
        {"an ID taken again",
         kExternal + "<invoice id=\"i1\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i2\"><customer>C</customer><total>9</total></invoice>\n"
                     "<invoice id=\"i1\"><customer>C</customer><total>9</total></invoice>\n</invoices>\n",
         "ID i1 already defined", kExternalDtd},
        // Told by the read of the file's start, before the DTD is read.
        {"a fault in the file's start",
         kDoctype + "<invoices rush=\"yes\" rush=\"no\">\n</invoices>\n", "Attribute rush redefined",
         kExternalDtd},
    };
}

// Files whose IDs and IDREFs are written with references: entities (in
// values, and entities' texts holding tags), "&amp;" and character
// references. Each value holding "&" is expanded by the check as well as by
// libxml2, and that expansion is where memory may run out.
struct ReferenceDocument {
    const char* what;
    std::string entities; // declarations in the internal subset
    std::string body;     // the root element's content
    const char* told;     // the whole-file check's first error ("" when valid)
    long bodyLine = 0;    // its line, counted within body from 1
    const char* beside = nullptr; // the text of "ids.ent" next to the file, which the entities may name

    std::string Text() const { return kReferenceHead + entities + "]>\n<r>\n" + body + "</r>\n"; }
    long Line() const
    {
        const std::string before = kReferenceHead + entities;
        return *told ? static_cast<long>(std::count(before.begin(), before.end(), '\n')) + 2 + bodyLine : 0;
    }
    static inline const std::string kReferenceHead =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ELEMENT r (a*)>\n<!ELEMENT a EMPTY>\n"
        "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED tos IDREFS #IMPLIED note CDATA #IMPLIED>\n";
};

// The words and lines are those of libxml2's whole-file check.
std::vector<ReferenceDocument> ReferenceDocuments()
{
    return {
        {"an ID taken again in a tag whose IDREF names an entity of 625 letters",
         "<!ENTITY a0 \"kkkkk\">\n<!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;\">\n<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;\">\n"
         "<!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;\">\n",
         "<a id=\"k\"/>\n<a id=\"k\" to=\"&a3;\"/>\n", "ID k already defined", 2},
        {"an ID taken again with an entity that expands 81 times to nothing",
         "<!ENTITY z \"\">\n<!ENTITY w0 \"&z;&z;&z;\">\n<!ENTITY w1 \"&w0;&w0;&w0;\">\n"
         "<!ENTITY w2 \"&w1;&w1;&w1;\">\n<!ENTITY w3 \"&w2;&w2;&w2;\">\n",
         "<a id=\"k\"/>\n<a id=\"k&w3;\"/>\n", "Detected an entity reference loop", 2},
        {"an ID taken again in a tag whose IDREF is an entity", "<!ENTITY e \"k\">\n",
         "<a id=\"k\"/><a id=\"k\" to=\"&e;\"/>\n", "ID k already defined", 1},
        {"IDs, an IDREF and an IDREFS written with character references, and &amp;", "",
         "<a id=\"&#107;1\" to=\"k&#x32;\" note=\"R&amp;D &#233;\"/>\n<a id=\"k2\" tos=\"&#107;1 k&#50;\"/>\n", ""},
        {"an ID taken again, written with character references", "", "<a id=\"k1\"/>\n<a id=\"&#107;&#x31;\"/>\n",
         "ID k1 already defined", 2},
        {"an IDREF holding &amp;", "", "<a id=\"x\" to=\"x&amp;y\"/>\n",
         "Syntax of value for attribute to of a is not valid", 1},
        {"the one IDREF naming no ID, written with an entity", "<!ENTITY z \"zz\">\n",
         "<a id=\"k\" to=\"k\"/>\n<a to=\"&z;\"/>\n<a id=\"m\"/>\n",
         "IDREF attribute to references an unknown ID \"zz\"", 2},
        {"an IDREFS written with an entity, naming IDs before and after", "<!ENTITY list \"k m\">\n",
         "<a id=\"k\" tos=\"&list;\"/>\n<a id=\"m\" tos=\"k &list;\"/>\n", ""},
        {"an entity's text holding an ID and an IDREF", "<!ENTITY e \"<a id='m' to='k'/>\">\n",
         "<a id=\"k\"/>\n&e;\n<a to=\"m\"/>\n", ""},
        {"nested entities' texts whose IDREFs are written with references",
         "<!ENTITY v \"k\">\n<!ENTITY e0 \"<a to='&v;' tos='m &v;'/>\">\n<!ENTITY e1 \"&e0;<a to='m'/>\">\n"
         "<!ENTITY e2 \"<a tos='k m'/>&e1;\">\n",
         "<a id=\"k\"/>\n&e2;\n<a id=\"m\"/>\n", ""},
        {"an ID of an entity's text taken again", "<!ENTITY e \"<a id='k'/>\">\n", "<a id=\"k\"/>\n&e;\n",
         "ID k already defined", 2},
        // Through the program's loader in both reads of the file's start and in the check.
        {"IDs and references written with entities of a parameter entity's file",
         "<!ENTITY % ids SYSTEM \"ids.ent\">\n%ids;\n", "<a id=\"k\" to=\"&e;\"/>\n<a id=\"m\" tos=\"&list;\"/>\n",
         "", 0, "<!ENTITY e \"k\">\n<!ENTITY list \"k m\">\n"},
        {"an ID taken again, written with an entity of a parameter entity's file",
         "<!ENTITY % ids SYSTEM \"ids.ent\">\n%ids;\n", "<a id=\"k\"/>\n<a id=\"&e;\"/>\n", "ID k already defined", 2,
         "<!ENTITY e \"k\">\n"},
    };
}

const std::string kNotEnoughMemory = "There is not enough memory to check the file.";

// One check with libxml2's allocations failing as asked.
struct XmlOutcome {
    std::string threw; // what an exception that left the check said
    bool valid = false;
    long line = 0;
    std::string reason;
    long made = 0;       // libxml2's allocations it asked for
    long blocksLeft = 0; // libxml2's blocks held after the check beyond those before

    std::string Verdict() const { return valid ? "valid" : "line " + std::to_string(line) + ": " + reason; }
};

XmlOutcome CheckFailingLibxml2(const std::string& path, XmlFailing failing, long at)
{
    XmlOutcome outcome;
    const long before = CountedLibxml2::Held();
    {
        CXmlValidator validator;
        const XmlFailure failure(failing, at);
        try {
            outcome.valid = validator.ValidateFile(path);
        } catch (const std::exception& error) {
            outcome.threw = error.what();
        }
        outcome.made = failure.Made();
        outcome.line = validator.GetParseError().line;
        outcome.reason = validator.GetParseError().reason;
    }
    if (t_orphanedInput)
        CountedFree(t_orphanedInput);
    outcome.blocksLeft = CountedLibxml2::Held() - before;
    return outcome;
}

// Where libxml2 2.9.14 cannot fill one of its own tables it tells no
// shortage but a fault of the file as it then reads it: an entity it could
// not keep is not defined (a parameter entity not found: xmlAddEntity
// returns nothing, untold, when it cannot make the table or the entity),
// a content model it could not compile is none, a reference it could not
// file fails. Nothing tells these apart from the file's own faults, and the
// file is still not passed: such a verdict is libxml2's, not the check's,
// also where it is told as the DTD's, with its line.
bool ToldByLibxml2ForItsShortage(const std::string& reason)
{
    static const std::regex kLibxml2sWords("(.*: )?(Entity '[^']*' not defined|PEReference: %[^;]*; not found|Failed "
                                           "to build content model regexp for .*|Cannot create automata for element "
                                           ".*|xmlAddRef: Reference list (creation|insertion) failed!)"
                                           "( \\(line [0-9]+\\))?");
    return std::regex_match(reason, kLibxml2sWords);
}

// What is wrong with one check ("" when nothing): it ends in a verdict,
// which is either that memory ran out or the one told without failures (or
// libxml2's own, above), and libxml2 holds nothing it made.
std::string FaultOf(const XmlOutcome& outcome, const XmlOutcome& plain)
{
    static const std::string kOutOfMemory = kNotEnoughMemory;
    std::string fault;
    if (!outcome.threw.empty())
        fault += " an exception left the check (" + outcome.threw + ");";
    const bool same = outcome.valid == plain.valid && outcome.line == plain.line && outcome.reason == plain.reason;
    if (!same && (outcome.valid || (outcome.reason != kOutOfMemory && !ToldByLibxml2ForItsShortage(outcome.reason))))
        fault += " told " + outcome.Verdict() + ", where without failures " + plain.Verdict() + ";";
    if (outcome.blocksLeft != 0)
        fault += " libxml2 holds " + std::to_string(outcome.blocksLeft) + " blocks the check made;";
    return fault;
}

// What a child process failing allocations in turn said, a line each:
// "made N" (the allocations counted), "at N" (the one failing now),
// "fault N why" (what went wrong at count N) and "done" at the end.
struct CountReport {
    long made = -1;
    long at = -1;
    bool done = false;
    std::vector<std::pair<long, std::string>> faults;
};

CountReport ReadCountReport(const std::vector<std::string>& lines)
{
    CountReport report;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string word;
        long n = 0;
        words >> word >> n;
        if (word == "made")
            report.made = n;
        else if (word == "at")
            report.at = n;
        else if (word == "done")
            report.done = true;
        else if (word == "fault")
            report.faults.emplace_back(n, line.substr(std::min(line.size(), line.find(' ', 6))));
    }
    return report;
}

} // namespace

#if TARNWICK_FAILING_NEW
// This program's allocation, which fails where the test asks.
void* operator new(std::size_t size)
{
    if (t_failAt > 0 && !t_looking) {
        t_looking = true;
        const bool beneath = t_inCallbacksOnly ? InLibxml2sCallback() : BeneathLibxml2();
        t_looking = false;
        if (beneath && ++t_beneath == t_failAt) {
            t_failed = true;
            throw FailedAllocation();
        }
    }
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

TEST(XmlValidationDtdMemory, MemoryRunningOutInTheChecksHandlersEndsTheCheckAsOutOfMemory)
{
    if (!TARNWICK_FAILING_NEW)
        GTEST_SKIP() << "the sanitizer's allocation cannot be made to fail";
    const std::string kOutOfMemory = "There is not enough memory to check the file.";
    testsupport::TempDir dir;
    CountedLibxml2 counted;
    for (const Document& doc : Documents()) {
        SCOPED_TRACE(doc.what);
        if (doc.dtd)
            dir.write("invoices.dtd", doc.dtd);
        const std::string path = dir.write("doc.xml", doc.text).string();
        // Once to make what libxml2 makes once, once to count.
        CheckWithFailure(path, 0);
        const Outcome plain = CheckWithFailure(path, 1L << 40);
        ASSERT_FALSE(plain.threw);
        ASSERT_FALSE(plain.failed);
        ASSERT_EQ(plain.valid, *doc.told == '\0') << plain.reason;
        ASSERT_EQ(plain.reason.rfind(doc.told, 0), 0u) << plain.reason;
        if (plain.beneath == 0)
            GTEST_SKIP() << "no allocation is seen beneath libxml2's frames (another allocator stands in)";
        EXPECT_EQ(plain.blocksLeft, 0);
        for (long n = 1; n <= plain.beneath; ++n) {
            const Outcome failing = CheckWithFailure(path, n);
            ASSERT_TRUE(failing.failed) << "allocation " << n << " of " << plain.beneath << " was not made";
            EXPECT_FALSE(failing.threw) << "allocation " << n << " of " << plain.beneath
                                        << " failed: the exception passed through libxml2 and out of the check";
            EXPECT_FALSE(failing.valid);
            EXPECT_EQ(failing.reason, kOutOfMemory)
                << "allocation " << n << " of " << plain.beneath << " failed: told at line " << failing.line;
            EXPECT_EQ(failing.blocksLeft, 0) << "allocation " << n << " of " << plain.beneath
                                             << " failed: libxml2 holds blocks the check made";
            // The first allocation of each file that fails the check is enough to tell.
            if (failing.threw || failing.valid || failing.reason != kOutOfMemory || failing.blocksLeft != 0)
                break;
        }
    }
}

// The check hands libxml2 callbacks of its own to scan a hash table (the
// DTD's attribute declarations, the IDs and references libxml2 kept of a tag
// or of an entity's text) and to walk a list (the references kept under one
// value). Memory that runs out in one of them is caught there, never passed
// through libxml2's frames, and the check ends as out of memory. Each
// allocation made in such a callback fails in turn, in a child process of
// its own for each file, so that an exception that ends the program is told
// as that file's failure.
TEST(XmlValidationDtdMemory, MemoryRunningOutInLibxml2sCallbacksIsCaughtThere)
{
    if (!TARNWICK_FAILING_NEW)
        GTEST_SKIP() << "the sanitizer's allocation cannot be made to fail";
    struct Case {
        std::string what;
        std::string text;
        const char* beside = nullptr; // the text of "ids.ent" next to the file
        std::uint64_t idBytes = kIdTableBytes;
    };
    std::vector<Case> cases;
    for (const ReferenceDocument& doc : ReferenceDocuments())
        cases.push_back({doc.what, doc.Text(), doc.beside});
    // A value longer than the check's tables hold is not expanded by the
    // check before the tag: what libxml2 kept of it is looked for after.
    constexpr std::uint64_t kBound = 2u << 20;
    cases.push_back({"an ID written with a reference longer than the tables hold",
                     ReferenceDocument::kReferenceHead + "<!ENTITY long \"" + std::string(kBound + 1000, 'k') +
                         "\">\n]>\n<r>\n<a id=\"k\"/>\n<a id=\"&long;\"/>\n</r>\n",
                     nullptr, kBound});
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.beside)
            dir.write("ids.ent", c.beside);
        const std::string path = dir.write("doc.xml", c.text).string();
        const testsupport::ForkedEnd end = testsupport::RunForked([&](const auto& say) {
            CountedLibxml2 counted;
            t_inCallbacksOnly = true;
            // Once to make what libxml2 makes once, once to count.
            CheckWithFailure(path, 0, c.idBytes);
            const Outcome plain = CheckWithFailure(path, 1L << 40, c.idBytes);
            say("made " + std::to_string(plain.beneath));
            for (long n = 1; n <= plain.beneath; ++n) {
                say("at " + std::to_string(n));
                const Outcome failing = CheckWithFailure(path, n, c.idBytes);
                std::string fault;
                if (!failing.failed)
                    fault += " it was not made;";
                if (!failing.crossed.empty())
                    fault += " its exception crossed libxml2's frames (" + failing.crossed + ");";
                if (failing.threw)
                    fault += " its exception left the check;";
                const bool same = failing.valid == plain.valid && failing.line == plain.line &&
                                  failing.reason == plain.reason;
                if (!same && (failing.valid || failing.reason != kNotEnoughMemory))
                    fault += " told line " + std::to_string(failing.line) + ": " + failing.reason + ";";
                if (failing.blocksLeft != 0)
                    fault += " libxml2 holds " + std::to_string(failing.blocksLeft) + " blocks the check made;";
                if (!fault.empty())
                    say("fault " + std::to_string(n) + fault);
            }
            t_inCallbacksOnly = false;
            say("done");
            return 0;
        });
        const CountReport report = ReadCountReport(end.lines);
        for (const auto& [n, why] : report.faults)
            ADD_FAILURE() << "allocation " << n << " of " << report.made << " in libxml2's callbacks failing:" << why;
        EXPECT_GT(report.made, 0) << "no allocation was made in libxml2's callbacks";
        EXPECT_TRUE(end.Clean() && report.done) << "allocation " << report.at << " of " << report.made
                                         << " in libxml2's callbacks failing: the child process ended with "
                                         << end.Describe();
    }
}

namespace {

// A file the check read through, as the search for an unknown IDREF is
// handed it: the document the check parsed, the IDs it kept ("x") and the
// file open for the search's own read.
class SearchedFile {
public:
    explicit SearchedFile(const std::string& text)
        : m_url(XmlDocumentUrl(m_dir.write("doc.xml", text).string())),
          m_checked(xmlReadMemory(text.data(), static_cast<int>(text.size()), m_url.c_str(), nullptr,
                                  XmlParseOptions()),
                    &xmlFreeDoc),
          m_fd(::open(m_dir.file("doc.xml").c_str(), O_RDONLY | O_CLOEXEC))
    {
        m_ids.Insert("x");
    }
    bool Ready() const { return m_checked && m_fd && m_ids.Contains("x"); }
    RefSearch Search(int options, UnknownIdRef& where) const
    {
        return FindUnknownIdRef(m_fd.get(), m_url, options, m_checked.get(), m_ids, {}, where);
    }

private:
    testsupport::TempDir m_dir;
    std::string m_url;
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> m_checked;
    IdValueSet m_ids;
    UniqueFd m_fd;
};

} // namespace

// The search for the element whose IDREF names no ID makes a parse of its
// own: where libxml2 cannot allocate its context, its input or what the
// read needs, nothing is known of the file, and the search says it ran out
// of memory, never that no such element is there.
TEST(XmlValidationDtdMemory, ASearchThatCannotMakeItsReadRunsOutOfMemory)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
                             "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n]>\n<root>\n<a id=\"x\" to=\"x\"/>\n"
                             "<a to=\"none\"/>\n</root>\n";
    const SearchedFile file(text);
    ASSERT_TRUE(file.Ready());
    bool found = false;
    for (long from = 1; from < 2000 && !found; ++from) {
        UnknownIdRef where;
        RefSearch result;
        {
            CountedLibxml2 counted;
            const XmlFailure failing(XmlFailing::From, from);
            result = file.Search(XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID, where);
        }
        if (result == RefSearch::Found) {
            found = true;
            EXPECT_EQ(where.line, 9);
            EXPECT_EQ(where.reason, "IDREF attribute to references an unknown ID \"none\"");
            break;
        }
        EXPECT_EQ(result, RefSearch::OutOfMemory)
            << "libxml2's allocations failing from the " << from << "th on: the search said "
            << (result == RefSearch::NotFound ? "NotFound" : "Cancelled");
        if (result != RefSearch::OutOfMemory)
            break;
    }
    EXPECT_TRUE(found) << "the search never found the element";
}

// Where one of libxml2's allocations in the search's read fails alone, the
// read may go on without what it could not make: an entity it could not
// keep is then told as not defined, and the read ends before the element.
// The search knows the file is well-formed (the check read it through), so
// a read that fails is a shortage too, never "no such element".
TEST(XmlValidationDtdMemory, ASearchWhoseReadFailsWithoutAShortageToldRunsOutOfMemory)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
                             "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY z \"zz\">\n]>\n<root>\n"
                             "<a id=\"x\" to=\"x\"/>\n<a to=\"&z;\"/>\n</root>\n";
    const SearchedFile file(text);
    ASSERT_TRUE(file.Ready());
    const int options = XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID;
    long made = 0;
    {
        CountedLibxml2 counted;
        const XmlFailure none(XmlFailing::None, 0);
        UnknownIdRef where;
        ASSERT_EQ(file.Search(options, where), RefSearch::Found);
        EXPECT_EQ(where.line, 10);
        made = none.Made();
    }
    ASSERT_GT(made, 0);
    for (long at = 1; at <= made; ++at) {
        UnknownIdRef where;
        RefSearch result;
        {
            CountedLibxml2 counted;
            const XmlFailure failing(XmlFailing::One, at);
            result = file.Search(options, where);
        }
        if (result == RefSearch::Found) {
            EXPECT_EQ(where.line, 10) << "libxml2's allocation " << at << " of " << made << " failing alone";
            EXPECT_EQ(where.reason, "IDREF attribute to references an unknown ID \"zz\"")
                << "libxml2's allocation " << at << " of " << made << " failing alone";
        } else {
            EXPECT_EQ(result, RefSearch::OutOfMemory)
                << "libxml2's allocation " << at << " of " << made << " failing alone: the search said "
                << (result == RefSearch::NotFound ? "NotFound" : "Cancelled");
        }
    }
}


// libxml2 files an attribute's declaration in a hash table whose entry it
// allocates only when the name's bucket is taken already (the hash is seeded
// from the time). Where that allocation fails, libxml2 drops the declaration
// and warns only that it was defined already: the search's read then knows
// the IDREF as no IDREF. The check's read holds the declaration, so the
// search tells a shortage, never that no such element is there. Many
// attributes declared before it fill every bucket, so that the IDREF's
// declaration is allocated, and dropped, on every run.
TEST(XmlValidationDtdMemory, ASearchWhoseReadDropsAnIdrefsDeclarationRunsOutOfMemory)
{
    std::string padding = "<!ATTLIST pad";
    for (int i = 0; i < 5000; ++i)
        padding += " p" + std::to_string(i) + " CDATA #IMPLIED";
    padding += ">\n";
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
                             "<!ELEMENT pad EMPTY>\n" +
                             padding +
                             "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY z \"zz\">\n]>\n<root>\n"
                             "<a id=\"x\" to=\"x\"/>\n<a to=\"&z;\"/>\n</root>\n";
    const SearchedFile file(text);
    ASSERT_TRUE(file.Ready());
    const int options = XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID;
    {
        CountedLibxml2 counted;
        const XmlFailure none(XmlFailing::None, 0);
        UnknownIdRef where;
        EXPECT_EQ(file.Search(options, where), RefSearch::Found);
        EXPECT_EQ(where.line, 12);
    }
    UnknownIdRef where;
    RefSearch result;
    {
        CountedLibxml2 counted;
        const XmlFailure filing(XmlFailing::Filing, 0);
        result = file.Search(options, where);
    }
    EXPECT_EQ(result, RefSearch::OutOfMemory)
        << "the search said " << (result == RefSearch::NotFound ? "NotFound" : result == RefSearch::Found ? "Found: line " + std::to_string(where.line) + ": " + where.reason : "Cancelled");
}

// The check's own read of the DTD drops a declaration the same way: it tells
// a shortage, not the file's fault that then follows ("No declaration for
// attribute id of element a", "No declaration for element a"). A real
// declaration given twice is still told as the file's.
TEST(XmlValidationDtdMemory, ADeclarationLibxml2CouldNotFileEndsTheCheckAsOutOfMemory)
{
    auto many = [](const char* head, const char* each, const char* tail) {
        std::string text;
        for (int i = 0; i < 5000; ++i)
            text += head + std::to_string(i) + each;
        return text + tail;
    };
    struct Case {
        const char* what;
        std::string declarations; // before a's own
        XmlFailing failing;
        std::string told;
    };
    const std::string tail = "<!ELEMENT a EMPTY>\n<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n]>\n<root>\n"
                             "<a id=\"x\" to=\"x\"/>\n<a to=\"y\"/>\n</root>\n";
    const std::string unknown = "IDREF attribute to references an unknown ID \"y\"";
    const std::string attributes = "<!ELEMENT pad EMPTY>\n" + many("<!ATTLIST pad p", " CDATA #IMPLIED>\n", "");
    const std::string elements = many("<!ELEMENT e", " EMPTY>\n", "");
    const Case cases[] = {
        {"many attributes declared before a's", attributes, XmlFailing::None, unknown},
        {"many attributes declared before a's", attributes, XmlFailing::Filing, kNotEnoughMemory},
        {"many elements declared before a", elements, XmlFailing::None, unknown},
        {"many elements declared before a", elements, XmlFailing::Filing, kNotEnoughMemory},
    };
    testsupport::TempDir dir;
    CountedLibxml2 counted;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.failing == XmlFailing::Filing ? ", their filing failing" : ""));
        const std::string text =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n" + c.declarations + tail;
        const std::string path = dir.write("doc.xml", text).string();
        const std::string before = text.substr(0, text.find("<a to="));
        const std::string line = std::to_string(std::count(before.begin(), before.end(), '\n') + 1);
        const XmlOutcome outcome = CheckFailingLibxml2(path, c.failing, 0);
        EXPECT_EQ(outcome.threw, "");
        EXPECT_EQ(outcome.Verdict(), c.told == kNotEnoughMemory ? "line 0: " + c.told : "line " + line + ": " + c.told);
        // Nothing is asked of the blocks held after: libxml2 2.9.14 leaks the
        // entry it makes for an element first named by an attribute list
        // when it cannot file it (xmlGetDtdElementDesc2 drops the failure).
    }
}

// Declarations given twice are the file's own fault, told as without the
// above.
TEST(XmlValidationDtdMemory, ADeclarationGivenTwiceIsNoShortage)
{
    testsupport::TempDir dir;
    const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n";
    const std::string body = "]>\n<root>\n<a id=\"x\" to=\"y\"/>\n</root>\n";
    struct Case {
        const char* what;
        std::string declarations;
        std::string told;
    };
    const Case cases[] = {
        {"an attribute declared twice", "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ATTLIST a to CDATA #IMPLIED>\n",
         "line 9: IDREF attribute to references an unknown ID \"y\""},
        {"a prefixed attribute declared twice",
         "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED p:to CDATA #IMPLIED>\n<!ATTLIST a p:to IDREF #IMPLIED>\n",
         "line 9: IDREF attribute to references an unknown ID \"y\""},
        {"an element declared twice", "<!ELEMENT a EMPTY>\n<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n",
         "line 5: Redefinition of element a"},
    };
    CountedLibxml2 counted;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("doc.xml", head + c.declarations + body).string();
        EXPECT_EQ(CheckFailingLibxml2(path, XmlFailing::None, 0).Verdict(), c.told);
    }
}

namespace {

// Checks the file at path once for each of libxml2's allocations, that one
// failing as failing says, in child processes (a new one after a crash, from
// the next count on). told: the verdict without failures. False when the
// check crashed without failures (nothing more is learnt of the file then).
bool TryEveryCount(const std::string& path, const std::string& told, XmlFailing failing)
{
    constexpr int kCrashesTold = 3; // the counts after the third are left untried
    constexpr long kFaultsTold = 3; // the others are counted
    const char* how = failing == XmlFailing::One ? "alone" : "and every later one";
    long from = 1;
    long made = -1;
    long faults = 0;
    for (int crashes = 0; crashes < kCrashesTold; ++crashes) {
        const testsupport::ForkedEnd end = testsupport::RunForked([&](const auto& say) {
            CountedLibxml2 counted;
            // Once to make what libxml2 makes once, once to count.
            say("at 0");
            CheckFailingLibxml2(path, XmlFailing::None, 0);
            const XmlOutcome plain = CheckFailingLibxml2(path, XmlFailing::None, 0);
            say("made " + std::to_string(plain.made));
            if (from == 1) {
                std::string fault = plain.Verdict().rfind(told, 0) == 0
                                        ? std::string()
                                        : " told " + plain.Verdict() + ", where the whole-file check tells " + told + ";";
                if (!plain.threw.empty())
                    fault += " an exception left the check (" + plain.threw + ");";
                if (plain.blocksLeft != 0)
                    fault += " libxml2 holds " + std::to_string(plain.blocksLeft) + " blocks the check made;";
                if (plain.made == 0)
                    fault += " libxml2 allocated nothing through the functions set for it;";
                if (!fault.empty())
                    say("fault 0" + fault);
            }
            for (long n = from; n <= plain.made; ++n) {
                say("at " + std::to_string(n));
                const XmlOutcome outcome = CheckFailingLibxml2(path, failing, n);
                if (const std::string fault = FaultOf(outcome, plain); !fault.empty())
                    say("fault " + std::to_string(n) + fault);
            }
            say("done");
            return 0;
        });
        const CountReport report = ReadCountReport(end.lines);
        if (report.made >= 0)
            made = report.made;
        const long at = report.at;
        const bool done = report.done;
        for (const auto& [n, why] : report.faults) {
            if (n == 0)
                ADD_FAILURE() << "without failures:" << why;
            else if (++faults <= kFaultsTold)
                ADD_FAILURE() << "libxml2's allocation " << n << " of " << made << " failing " << how << ":" << why;
        }
        if (!end.Clean() && done)
            ADD_FAILURE() << "after every count with allocations failing " << how << ", the child process ended with "
                          << end.Describe();
        if (end.Clean() || done)
            break;
        if (at <= 0) {
            ADD_FAILURE() << "without failures, the check crashed: " << end.Describe();
            return false;
        }
        ADD_FAILURE() << "libxml2's allocation " << at << " of " << made << " failing " << how
                      << ": the check crashed: " << end.Describe();
        from = at + 1;
        if (from > made)
            break;
    }
    if (faults > kFaultsTold)
        ADD_FAILURE() << faults - kFaultsTold << " more counts of " << made << " failing " << how
                      << " went wrong as above";
    return true;
}

} // namespace

// libxml2's own allocations fail too, at every count: each one alone, and
// each one with every later one (memory that stays short). A check that
// crashes, aborts, or draws a sanitizer's report ends only its own child
// process, and is told as that file's failure at that count; the counts
// after it are tried in a new one.
TEST(XmlValidationDtdMemory, Libxml2sAllocationsFailingInTheCheckOfReferencesEndInAVerdict)
{
    testsupport::TempDir dir;
    for (const ReferenceDocument& doc : ReferenceDocuments()) {
        SCOPED_TRACE(doc.what);
        if (doc.beside)
            dir.write("ids.ent", doc.beside);
        const std::string path = dir.write("doc.xml", doc.Text()).string();
        const std::string told = *doc.told ? "line " + std::to_string(doc.Line()) + ": " + doc.told : "valid";
        if (TryEveryCount(path, told, XmlFailing::One))
            TryEveryCount(path, told, XmlFailing::From);
    }
}
