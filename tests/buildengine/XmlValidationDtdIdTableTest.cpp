// The check against a DTD keeps the file's IDs and the IDREF values that
// wait for theirs in tables of its own, not in libxml2's: libxml2's put each
// value in the parser's dictionary, whose pools stop growing once they pass
// 10 MB (some 22 MB held), past which every new ID is told "already
// defined" though the file holds it once. Its tables are
// bounded too: a file whose IDs would pass the bound is told so as the
// file's error, at the line the check reached.

#include "buildengine/DtdStreamCheck.h"
#include "buildengine/IdValueSet.h"
#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"
#include "WholeFileDtdCheck.h"

#include "support/HostileXsd.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

const std::string kHead = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
                          "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n]>\n<root>\n";
constexpr int kHeadLines = 7;

// The name of the n-th ID: letters to make it `length` bytes long, then n.
std::string IdName(int n, std::size_t length)
{
    const std::string number = std::to_string(1000000 + n);
    return std::string(length - number.size(), 'i') + number;
}

struct Outcome {
    bool valid = false;
    long line = 0;
    std::string reason;
};

Outcome Check(const std::string& path, std::uint64_t idBytes = kIdTableBytes)
{
    CXmlValidator validator;
    validator.SetIdTableBytes(idBytes);
    const bool valid = validator.ValidateFile(path);
    return {valid, validator.GetParseError().line, validator.GetParseError().reason};
}

} // namespace

// 25,000 IDs of 1,000 bytes pass what the dictionary holds (libxml2's own
// tables tell the 21,817th "already defined"). None is told; one taken again
// at the end is told there, in libxml2's words.
TEST(XmlValidationDtdIdTable, IdsPastTheParsersDictionaryAreNoDuplicates)
{
    constexpr int kIds = 25000;
    constexpr std::size_t kLength = 1000;
    testsupport::TempDir dir;
    std::string body;
    body.reserve(kIds * (kLength + 12));
    for (int n = 0; n < kIds; ++n)
        body += "<a id=\"" + IdName(n, kLength) + "\"/>\n";

    const Outcome once = Check(dir.write("once.xml", kHead + body + "</root>\n").string());
    EXPECT_TRUE(once.valid) << "told at line " << once.line << ": " << once.reason.substr(0, 80) << "...";

    const Outcome again =
        Check(dir.write("again.xml", kHead + body + "<a id=\"" + IdName(5, kLength) + "\"/>\n</root>\n").string());
    EXPECT_FALSE(again.valid);
    EXPECT_EQ(again.line, kHeadLines + kIds + 1);
    EXPECT_EQ(again.reason, "ID " + IdName(5, kLength) + " already defined");
}

// Past the bound the check gives its tables, the file is told as having
// more IDs than the check holds, at the line reached, whether the IDs or
// the references that wait for IDs further on fill them; within it, the
// same file passes.
TEST(XmlValidationDtdIdTable, IdsPastTheBoundAreToldAsTheFilesAtTheLineReached)
{
    constexpr int kIds = 40000; // of 100 bytes: some 4 MB
    constexpr std::uint64_t kBound = 2u << 20;
    testsupport::TempDir dir;
    std::string ids, forward;
    for (int n = 0; n < kIds; ++n) {
        ids += "<a id=\"" + IdName(n, 100) + "\"/>\n";
        forward += "<a to=\"" + IdName(n, 100) + "\"/>\n";
    }
    struct Case {
        const char* what;
        std::string body;
    };
    for (const Case& c : {Case{"IDs", ids}, Case{"references to IDs further on", forward + ids}}) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("doc.xml", kHead + c.body + "</root>\n").string();
        const Outcome bounded = Check(path, kBound);
        EXPECT_FALSE(bounded.valid);
        EXPECT_EQ(bounded.reason, "The IDs of the file take more than 2 MB of memory.");
        EXPECT_GT(bounded.line, kHeadLines + kIds / 8) << "told before the tables could be full";
        EXPECT_LT(bounded.line, kHeadLines + kIds) << "told after the tables were full";
        const Outcome within = Check(path);
        EXPECT_TRUE(within.valid) << "told at line " << within.line << ": " << within.reason;
    }
}

namespace {

// An ID and references written with entities, as the stand-ins the check
// puts in libxml2's table meet them.
const std::string kEntityHead =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
    "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n"
    "<!ENTITY v \"k\">\n<!ENTITY a0 \"&v;&v;&v;&v;&v;\">\n<!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;\">\n"
    "<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;\">\n<!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;\">\n"
    "<!ENTITY n \"\">\n<!ENTITY w0 \"&n;&n;&n;\">\n<!ENTITY w1 \"&w0;&w0;&w0;\">\n<!ENTITY w2 \"&w1;&w1;&w1;\">\n"
    "<!ENTITY w3 \"&w2;&w2;&w2;\">\n<!ENTITY e \"k\">\n]>\n<root>\n";

struct EntityFile {
    const char* what;
    std::string body;
};

const std::vector<EntityFile>& EntityFiles()
{
    static const std::vector<EntityFile> files = {
        {"an ID taken again before a reference that expands 625 times",
         "<a id=\"k\"/>\n<a id=\"k\" to=\"&a3;\"/>\n</root>\n"},
        {"an ID taken again, written with a reference that expands to nothing too often",
         "<a id=\"k\"/>\n<a id=\"k&w3;\"/>\n</root>\n"},
        {"an ID taken again before a reference", "<a id=\"k\"/><a id=\"k\" to=\"&e;\"/>\n</root>\n"},
    };
    return files;
}

// What a check of the file ended with, in a child process: a stand-in left
// in libxml2's table is freed with the document, and ends the process.
std::string Told(const std::string& path)
{
    CXmlValidator validator;
    const bool valid = validator.ValidateFile(path);
    return valid ? "valid" : "line " + std::to_string(validator.GetParseError().line) + " \"" +
                                 validator.GetParseError().reason + "\"";
}

// The same, by the check itself (no read of the file's start before it).
std::string Checked(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const xmlcheck::Verdict verdict = CheckAgainstDtd(fd, XmlDocumentUrl(path), XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID,
                                                      {}, "not matched");
    ::close(fd);
    if (verdict.status == xmlcheck::Status::Valid)
        return "valid";
    return "line " + std::to_string(verdict.error.line) + " \"" + verdict.error.reason + "\"";
}

// libxml2's allocations, the n-th of them failed.
long g_failAt = 0;
long g_count = 0;
bool g_failed = false;
void* FailingMalloc(std::size_t size)
{
    if (g_failAt > 0 && ++g_count == g_failAt) {
        g_failed = true;
        return nullptr;
    }
    return std::malloc(size);
}
void* FailingRealloc(void* p, std::size_t size)
{
    if (g_failAt > 0 && ++g_count == g_failAt) {
        g_failed = true;
        return nullptr;
    }
    return std::realloc(p, size);
}
char* FailingStrdup(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(FailingMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}
void PlainFree(void* p) { std::free(p); }

} // namespace

// However the check of a start tag ends (an error in the expansion of a
// value, the parse stopped), the entries it put in libxml2's ID table are
// gone with the tag, and the file is told as the whole-file check tells it.
TEST(XmlValidationDtdIdTableDeathTest, IdsWrittenWithReferencesAreToldAsTheWholeFileCheckTellsThem)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    testsupport::TempDir dir;
    for (const EntityFile& file : EntityFiles()) {
        SCOPED_TRACE(file.what);
        const std::string path = dir.write("doc.xml", kEntityHead + file.body).string();
        const std::string whole = wholefile::Describe(wholefile::WholeFileCheck::Of(path));
        EXPECT_EXIT(
            {
                const std::string told = Told(path);
                std::fprintf(stderr, "streamed: %s\n", told.c_str());
                std::exit(told == whole ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << "whole-file: " << whole;
    }
}

// Each of libxml2's allocations failed in turn: whatever the check then
// tells (libxml2 tells some of its shortages as faults of the DTD), no entry
// of the check's is left for libxml2 to free with the document.
TEST(XmlValidationDtdIdTableDeathTest, LibxmlsMemoryRunningOutLeavesNoStandIn)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    testsupport::TempDir dir;
    for (const EntityFile& file : EntityFiles()) {
        SCOPED_TRACE(file.what);
        const std::string path = dir.write("doc.xml", kEntityHead + file.body).string();
        EXPECT_EXIT(
            {
                xmlFreeFunc freeFunc = nullptr;
                xmlMallocFunc mallocFunc = nullptr;
                xmlReallocFunc reallocFunc = nullptr;
                xmlStrdupFunc strdupFunc = nullptr;
                xmlMemGet(&freeFunc, &mallocFunc, &reallocFunc, &strdupFunc);
                xmlMemSetup(&PlainFree, &FailingMalloc, &FailingRealloc, &FailingStrdup);
                for (g_failAt = 1;; ++g_failAt) {
                    g_count = 0;
                    g_failed = false;
                    Checked(path);
                    if (!g_failed)
                        break;
                }
                xmlMemSetup(freeFunc, mallocFunc, reallocFunc, strdupFunc);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

namespace {

// The least bound under which the check's table takes the values, added in
// turn as the check adds them.
std::uint64_t LeastBound(const std::vector<std::string>& values)
{
    const auto fits = [&](std::uint64_t bound) {
        IdValueSet set;
        for (const std::string& value : values)
            if (set.Add(value, bound) == IdValueSet::Added::OverBound)
                return false;
        return true;
    };
    std::uint64_t low = 0, high = 1u << 20;
    while (!fits(high))
        high *= 2;
    while (high - low > (64u << 10)) {
        const std::uint64_t mid = low + (high - low) / 2;
        (fits(mid) ? high : low) = mid;
    }
    return high;
}

} // namespace

// A reference's name waits only until its ID comes: a file whose every
// record names the next one is checked within 1.2 times the bound its IDs
// alone need.
TEST(XmlValidationDtdIdTable, AReferenceWaitsNoLongerThanUntilItsIdComes)
{
    constexpr int kRecords = 400000;
    testsupport::TempDir dir;
    std::vector<std::string> names;
    names.reserve(kRecords);
    std::string ids, refs;
    for (int n = 0; n < kRecords; ++n) {
        names.push_back("inv" + std::to_string(n));
        ids += "<a id=\"" + names.back() + "\"/>\n";
        refs += "<a id=\"" + names.back() + "\" to=\"inv" + std::to_string((n + 1) % kRecords) + "\"/>\n";
    }
    const std::uint64_t alone = LeastBound(names);
    const Outcome idsOnly = Check(dir.write("ids.xml", kHead + ids + "</root>\n").string(), alone);
    EXPECT_TRUE(idsOnly.valid) << "told at line " << idsOnly.line << ": " << idsOnly.reason;
    const std::uint64_t bound = alone + alone / 5;
    const Outcome withRefs = Check(dir.write("refs.xml", kHead + refs + "</root>\n").string(), bound);
    EXPECT_TRUE(withRefs.valid) << "within " << bound << " bytes (the IDs alone take " << alone
                                << "), told at line " << withRefs.line << ": " << withRefs.reason;
}

// What the set holds is what it counts: a value longer than a block has a
// block of its own size, and a bound is kept by the bytes held.
TEST(XmlValidationDtdIdTable, TheSetCountsTheBlocksItHolds)
{
    constexpr std::uint64_t kBound = 16u << 20;
    IdValueSet set;
    std::uint64_t held = 0;
    for (int n = 0; n < 20; ++n) {
        const std::string value = std::to_string(n) + std::string(3u << 20, 'v');
        if (set.Add(value, kBound) == IdValueSet::Added::New)
            held += value.size();
    }
    EXPECT_GE(set.Bytes(), held);
    EXPECT_LE(set.Bytes(), kBound);
    EXPECT_LE(held, kBound) << set.Size() << " values of 3 MB taken under a 16 MB bound";
}

// Values taken out leave the set as if never added; their bytes are reused
// once it is empty, and given back once they are most of what it holds.
TEST(XmlValidationDtdIdTable, RemovedValuesLeaveTheSetAndTheirMemory)
{
    IdValueSet set;
    std::vector<std::string> values;
    for (int n = 0; n < 5000; ++n)
        values.push_back("value" + std::to_string(n * 7919));
    for (const std::string& value : values)
        ASSERT_EQ(set.Add(value), IdValueSet::Added::New);
    for (std::size_t n = 0; n < values.size(); n += 2)
        EXPECT_TRUE(set.Remove(values[n]));
    EXPECT_FALSE(set.Remove(values[0]));
    EXPECT_EQ(set.Size(), values.size() / 2);
    for (std::size_t n = 0; n < values.size(); ++n)
        EXPECT_EQ(set.Contains(values[n]), n % 2 == 1) << values[n];
    std::size_t visited = 0;
    set.ForEach([&](std::string_view value) {
        ++visited;
        EXPECT_TRUE(set.Contains(value)) << value;
    });
    EXPECT_EQ(visited, values.size() / 2);

    // A name added and taken out again, over and over, keeps one block.
    IdValueSet waiting;
    const std::size_t empty = waiting.Bytes();
    for (int n = 0; n < 300000; ++n) {
        const std::string name = "next" + std::to_string(n);
        ASSERT_EQ(waiting.Add(name), IdValueSet::Added::New);
        ASSERT_TRUE(waiting.Remove(name));
    }
    EXPECT_LE(waiting.Bytes(), empty + (1u << 20) + 1024 * sizeof(std::uint64_t));

    // Values that stay while many come and go: the blocks of those gone are given back.
    IdValueSet mixed;
    for (int n = 0; n < 600000; ++n) {
        const std::string name = "r" + std::to_string(n);
        mixed.Add(name);
        if (n % 100 != 0)
            mixed.Remove(name);
    }
    EXPECT_EQ(mixed.Size(), 6000u);
    EXPECT_LE(mixed.Bytes(), 3u << 20) << "the blocks of the values gone are kept";
    EXPECT_TRUE(mixed.Contains("r599900"));
    EXPECT_FALSE(mixed.Contains("r599901"));
}

namespace {

// A file of one element whose attribute (id: ID, to: IDREF, all: IDREFS)
// is written `value`; the DTD declares k as `piece` bytes of "x", big as
// `pieces` of k, and sp as 40 blanks. Its element is on line 11, after
// `before`.
std::string LongValueFile(const std::string& attributes, std::size_t piece, int pieces = 10,
                          const std::string& before = {})
{
    std::string big;
    for (int i = 0; i < pieces; ++i)
        big += "&k;";
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n"
           "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED all IDREFS #IMPLIED>\n<!ENTITY k \"" +
           std::string(piece, 'x') + "\">\n<!ENTITY big \"" + big + "\">\n<!ENTITY sp \"" + std::string(40, ' ') +
           "\">\n]>\n<root>\n" + before + "<a " + attributes + "/>\n</root>\n";
}

// What a check told, its reason cut short for a message of a failed expectation.
std::string Shown(const Outcome& told)
{
    return told.valid ? "valid" : "line " + std::to_string(told.line) + " \"" + told.reason.substr(0, 200) + "\"";
}
std::string Shown(const wholefile::Told& told)
{
    return told.failed ? "line " + std::to_string(told.line) + " \"" + told.reason.substr(0, 200) + "\"" : "valid";
}

} // namespace

// libxml2 files an ID or a reference under a key of the parser's dictionary,
// which takes none of 10,000,000 bytes or more: an ID that long (written
// through entities; the parser takes no value that long as written) is
// "already defined" where it comes, a reference "could not be inserted", in
// libxml2's words. The check tells each as the whole-file check does: at the
// same line, in the same words, before a later fault of its tag; a value that
// is that long only before its blanks collapse is kept, and one just short
// of the bound is told in full where it names no ID.
TEST(XmlValidationDtdIdTable, AValueTooLongForLibxml2sDictionaryIsToldAsTheWholeFileCheckTellsIt)
{
    struct Case {
        const char* what;
        std::string attributes;
        std::size_t piece;
        std::string before;
    };
    const Case cases[] = {
        {"an ID of 10,001,000 bytes", "id=\"&big;\"", 1000100, {}},
        {"an ID of 10,000,000 bytes", "id=\"&big;\"", 1000000, {}},
        {"an IDREF of 10,001,000 bytes", "to=\"&big;\"", 1000100, {}},
        {"an IDREFS of 10,001,000 bytes", "all=\"&big;\"", 1000100, {}},
        {"an ID of 10,001,000 bytes before an undeclared attribute", "id=\"&big;\" rush=\"1\"", 1000100, {}},
        {"an IDREF of 10,001,000 bytes after an ID of its tag", "id=\"y\" to=\"&big;\"", 1000100, {}},
        {"an ID taken again before an IDREF of 10,001,000 bytes in its tag", "id=\"y\" to=\"&big;\"", 1000100,
         "<a id=\"y\"/>"},
        {"an ID of 9,999,990 bytes, longer with its blanks", "id=\"&sp;&big;&sp; \"", 999999, {}},
        {"an IDREF of 9,999,990 bytes naming no ID", "to=\"&big;\"", 999999, {}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("doc.xml", LongValueFile(c.attributes, c.piece, 10, c.before)).string();
        const wholefile::Told whole = wholefile::WholeFileCheck::Of(path);
        const Outcome told = Check(path);
        EXPECT_EQ(told.valid, !whole.failed) << "whole-file: " << Shown(whole) << "\nstreamed:   " << Shown(told);
        if (told.valid || !whole.failed)
            continue;
        EXPECT_EQ(told.line, whole.line) << "whole-file: " << Shown(whole) << "\nstreamed:   " << Shown(told);
        EXPECT_TRUE(told.reason == whole.reason)
            << "whole-file: " << Shown(whole) << " (" << whole.reason.size() << " bytes)\nstreamed:   " << Shown(told)
            << " (" << told.reason.size() << " bytes)";
    }
}

// A value of 60 references to an entity of 10 MB: libxml2 takes each, then
// tells a loop. The check's own expansion of the value stops where
// libxml2's dictionary would refuse it, and holds it once: its peak memory
// stays far below the 600 MB the references expand to.
TEST(XmlValidationDtdIdTable, AValueOfManyLongReferencesCostsLittleMoreThanLibxml2sCheck)
{
    testsupport::TempDir dir;
    std::string sixty;
    for (int i = 0; i < 60; ++i)
        sixty += "&big;";
    const std::string path = dir.write("doc.xml", LongValueFile("id=\"" + sixty + "\"", 1000000)).string();
    const double wholeStart = testsupport::threadCpuSeconds();
    const wholefile::Told whole = wholefile::WholeFileCheck::Of(path);
    const double wholeSeconds = testsupport::threadCpuSeconds() - wholeStart;
    ASSERT_TRUE(whole.failed);
    const testsupport::PeakMemory memory;
    const double start = testsupport::threadCpuSeconds();
    const Outcome told = Check(path);
    const double seconds = testsupport::threadCpuSeconds() - start;
    const long growthKb = memory.GrowthKb();
    EXPECT_FALSE(told.valid);
    EXPECT_EQ(told.line, whole.line);
    EXPECT_EQ(told.reason, whole.reason);
    // For the record only: the processor time of each, which the work bounds.
    RecordProperty("peakGrowthKb", std::to_string(growthKb));
    RecordProperty("checkCpuSeconds", std::to_string(seconds));
    RecordProperty("wholeFileCpuSeconds", std::to_string(wholeSeconds));
    // AddressSanitizer's quarantine and shadow memory say nothing of the code's own use.
    if (!testsupport::kAddressSanitizer && memory.Measurable()) {
        EXPECT_LT(growthKb, 150 * 1024);
    }
}
