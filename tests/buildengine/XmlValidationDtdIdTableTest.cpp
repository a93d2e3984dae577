// The check against a DTD keeps the file's IDs and the IDREF values that
// wait for theirs in tables of its own, not in libxml2's: libxml2's put each
// value in the parser's dictionary, whose pools stop growing once they pass
// 10 MB (some 22 MB held), past which every new ID is told "already
// defined" though the file holds it once. Its tables are
// bounded too: a file whose IDs would pass the bound is told so as the
// file's error, at the line the check reached.

#include "buildengine/XmlValidation.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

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
