// The check against a DTD runs its own steps inside libxml2's handlers,
// where no exception may pass: memory that runs out in one of them ends the
// check as out of memory, told as such, with all it made freed. Each
// allocation made beneath libxml2's frames is failed in turn: in the check's
// handlers, in the error callback of the read of the file's start, in the
// program's loader that hands libxml2 a DTD file next to the checked one,
// and in the search for an IDREF naming no ID.

#include "buildengine/DtdContentErrors.h"
#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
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

// Counts the blocks libxml2 holds, to see that the check freed what it made.
std::atomic<long> g_libxmlBlocks{0};
void* CountedMalloc(std::size_t size)
{
    void* p = std::malloc(size);
    if (p)
        ++g_libxmlBlocks;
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
    std::free(p);
}
char* CountedStrdup(const char* text)
{
    char* copy = ::strdup(text);
    if (copy)
        ++g_libxmlBlocks;
    return copy;
}

// libxml2's allocations of this thread, all failing from the one numbered
// t_xmlFailFrom on (0: none fails).
thread_local long t_xmlFailFrom = 0;
thread_local long t_xmlMade = 0;
bool XmlAllocationFails() { return t_xmlFailFrom > 0 && ++t_xmlMade >= t_xmlFailFrom; }
void* FailingMalloc(std::size_t size) { return XmlAllocationFails() ? nullptr : CountedMalloc(size); }
void* FailingRealloc(void* p, std::size_t size) { return XmlAllocationFails() ? nullptr : CountedRealloc(p, size); }
char* FailingStrdup(const char* text) { return XmlAllocationFails() ? nullptr : CountedStrdup(text); }

// libxml2's allocation counted while it lives.
class CountedLibxml2 {
public:
    // Failing: each allocation may fail, as t_xmlFailFrom says.
    explicit CountedLibxml2(bool failing = false)
    {
        xmlMemGet(&m_free, &m_malloc, &m_realloc, &m_strdup);
        if (failing)
            xmlMemSetup(&CountedFree, &FailingMalloc, &FailingRealloc, &FailingStrdup);
        else
            xmlMemSetup(&CountedFree, &CountedMalloc, &CountedRealloc, &CountedStrdup);
    }
    ~CountedLibxml2() { xmlMemSetup(m_free, m_malloc, m_realloc, m_strdup); }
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
    xmlReallocFunc m_realloc = nullptr;
    xmlStrdupFunc m_strdup = nullptr;
};

struct Outcome {
    bool threw = false;
    bool valid = false;
    long line = 0;
    std::string reason;
    bool failed = false; // the allocation was failed
    long beneath = 0;    // allocations made beneath libxml2's frames
    long blocksLeft = 0; // libxml2's blocks held after the check beyond those before
};

// Checks the file, the failAt-th allocation beneath libxml2 failing.
Outcome CheckWithFailure(const std::string& path, long failAt)
{
    Outcome outcome;
    const long before = CountedLibxml2::Held();
    {
        CXmlValidator validator;
        t_beneath = 0;
        t_failed = false;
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

} // namespace

#if TARNWICK_FAILING_NEW
// This program's allocation, which fails where the test asks.
void* operator new(std::size_t size)
{
    if (t_failAt > 0 && !t_looking) {
        t_looking = true;
        const bool beneath = BeneathLibxml2();
        t_looking = false;
        if (beneath && ++t_beneath == t_failAt) {
            t_failed = true;
            throw std::bad_alloc();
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

// The search for the element whose IDREF names no ID makes a parse of its
// own: where libxml2 cannot allocate its context, its input or what the
// read needs, nothing is known of the file, and the search says it ran out
// of memory, never that no such element is there.
TEST(XmlValidationDtdMemory, ASearchThatCannotMakeItsReadRunsOutOfMemory)
{
    testsupport::TempDir dir;
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
                             "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n]>\n<root>\n<a id=\"x\" to=\"x\"/>\n"
                             "<a to=\"none\"/>\n</root>\n";
    const std::string path = dir.write("doc.xml", text).string();
    const std::string url = XmlDocumentUrl(path);
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> checked(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), url.c_str(), nullptr, XmlParseOptions()),
        &xmlFreeDoc);
    ASSERT_NE(checked, nullptr);
    IdValueSet ids;
    ASSERT_TRUE(ids.Insert("x"));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool found = false;
    for (long from = 1; from < 2000 && !found; ++from) {
        UnknownIdRef where;
        RefSearch result;
        {
            CountedLibxml2 failing(true);
            t_xmlMade = 0;
            t_xmlFailFrom = from;
            result = FindUnknownIdRef(fd, url, XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID, checked.get(), ids, {}, where);
            t_xmlFailFrom = 0;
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
    ::close(fd);
    EXPECT_TRUE(found) << "the search never found the element";
}
