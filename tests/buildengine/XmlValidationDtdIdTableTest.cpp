// The check against a DTD keeps the file's IDs and the IDREF values that
// wait for theirs in tables of its own, not in libxml2's: libxml2's put each
// value in the parser's dictionary, whose pools stop growing once they pass
// 10 MB (some 22 MB held), past which every new ID is told "already
// defined" though the file holds it once. Its tables are
// bounded too: a file whose IDs would pass the bound is told so as the
// file's error, at the line the check reached.

#include "buildengine/DtdStreamCheck.h"
#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"
#include "WholeFileDtdCheck.h"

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
