// The check against a DTD finds the element that carries an IDREF naming no
// ID by a second read of the file. That read takes each value as libxml2's
// whole-file check (its validating parse that builds the whole document)
// takes it: a default the DTD gives is no reference, a value written with
// references is looked up expanded. It costs what the first read costs,
// however often an entity is referenced, and looks at Cancel as it works.

#include "buildengine/DtdContentErrors.h"
#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"
#include "WholeFileDtdCheck.h"

#include "support/TempDir.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tarnwick;
using namespace wholefile;

namespace {

// A document with its internal subset; shift is the length of a comment
// put before the root, moving the root across the parser's input pieces.
std::string Document(const std::string& dtd, const std::string& body, std::size_t shift = 0)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n" + dtd + "]>\n";
    if (shift > 0)
        text += "<!--" + std::string(shift > 8 ? shift - 8 : 0, 'x') + "-->\n";
    return text + body;
}

struct IdrefCase {
    const char* what;
    std::string dtd;
    std::string body;
    const char* told; // what the whole-file check's first error holds
};

const std::string kA = "<!ELEMENT root (a*)>\n<!ELEMENT a EMPTY>\n";

std::vector<IdrefCase> Cases()
{
    const std::string before = Repeat("<a/>\n", 40);
    return {
        {"a default IDREF naming no ID, then a value naming none",
         kA + "<!ATTLIST a id ID #IMPLIED to IDREF \"zz\">\n",
         "<root>\n<a id=\"b\" to=\"b\"/>\n" + before + "<a/>\n<a to=\"yy\"/>\n<a/>\n</root>\n",
         "IDREF attribute to references an unknown ID \"yy\""},
        {"a default IDREFS naming no ID, then a value naming none",
         kA + "<!ATTLIST a id ID #IMPLIED to IDREFS \"zz b\">\n",
         "<root>\n<a id=\"b\"/>\n" + before + "<a/>\n<a to=\"b yy\"/>\n</root>\n",
         "IDREFS attribute to references an unknown ID \"yy\""},
        {"a default naming no ID on a prefixed attribute",
         kA + "<!ATTLIST a id ID #IMPLIED x:to IDREF \"zz\" xmlns:x CDATA #FIXED \"urn:x\">\n",
         "<root>\n<a id=\"b\"/>\n" + before + "<a/>\n<a x:to=\"yy\"/>\n</root>\n",
         "IDREF attribute to references an unknown ID \"yy\""},
        {"an entity naming an ID, then a value naming none",
         kA + "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY e \"b\">\n",
         "<root>\n<a id=\"b\"/>\n" + before + "<a to=\"&e;\"/>\n" + before + "<a to=\"yy\"/>\n</root>\n",
         "IDREF attribute to references an unknown ID \"yy\""},
        {"an entity naming no ID", kA + "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY e \"qq\">\n",
         "<root>\n<a id=\"b\" to=\"b\"/>\n" + before + "<a to=\"&e;\"/>\n</root>\n",
         "IDREF attribute to references an unknown ID \"qq\""},
        {"an entity of blanks and a name, nested, then a value naming none",
         kA + "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY f \"  b \">\n<!ENTITY e \"&f;\">\n",
         "<root>\n<a id=\"b\"/>\n" + before + "<a to=\"&e;\"/>\n<a to=\"&f;\"/>\n<a to=\"yy\"/>\n</root>\n",
         "IDREF attribute to references an unknown ID \"yy\""},
        {"a value written with a character reference and an entity",
         kA + "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n<!ENTITY e \"c\">\n",
         "<root>\n<a id=\"bc\"/>\n" + before + "<a to=\"&#98;&e;\"/>\n<a to=\"b&e;d\"/>\n</root>\n",
         "IDREF attribute to references an unknown ID \"bcd\""},
        {"IDREFS of entities, one naming no ID",
         kA + "<!ATTLIST a id ID #IMPLIED to IDREFS #IMPLIED>\n<!ENTITY two \"b  c\">\n<!ENTITY q \"qq\">\n",
         "<root>\n<a id=\"b\"/><a id=\"c\"/>\n" + before + "<a to=\"&two; b\"/>\n<a to=\"c &two;   &q; b\"/>\n" +
             before + "</root>\n",
         "IDREFS attribute to references an unknown ID \"qq\""},
    };
}

// The document's descriptor, closed with it.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

constexpr int kDtdOptions = XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID;

} // namespace

TEST(XmlValidationDtdIdref, TheValueLookedUpIsTheWholeFileChecksWhereverTheReadsFall)
{
    testsupport::TempDir dir;
    const std::vector<std::size_t> shifts = Shifts();
    for (const IdrefCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        int failures = 0;
        for (std::size_t index = 0; index < shifts.size() && failures < 3; ++index) {
            SCOPED_TRACE("shifted by " + std::to_string(shifts[index]));
            const std::string path = dir.write("doc.xml", Document(c.dtd, c.body, shifts[index])).string();
            const WholeFileCheck whole(path);
            // The case is one of an IDREF naming no ID, as the whole-file check tells it.
            ASSERT_TRUE(whole.First().failed && whole.First().reason == c.told)
                << "whole-file: " << Describe(whole.First());
            CXmlValidator validator;
            const bool valid = validator.ValidateFile(path);
            const XmlParseError& error = validator.GetParseError();
            const bool same = !valid && error.line == whole.First().line && error.reason == whole.First().reason;
            EXPECT_TRUE(same) << "whole-file: " << Describe(whole.First()) << "\nstreamed:   "
                              << (valid ? "valid" : "line " + std::to_string(error.line) + " \"" + error.reason + "\"");
            if (!same)
                ++failures;
        }
    }
}

// A parse that makes attributes of the DTD's defaults takes a default as a
// reference: the search then does too, as the whole-file check does.
TEST(XmlValidationDtdIdref, ADefaultIsAReferenceWhereTheParseCompletesAttributes)
{
    testsupport::TempDir dir;
    const std::string path =
        dir.write("doc.xml", Document(kA + "<!ATTLIST a id ID #IMPLIED to IDREF \"zz\">\n",
                                      "<root>\n<a id=\"b\" to=\"b\"/>\n<a/>\n<a to=\"zz\"/>\n</root>\n"))
            .string();
    for (const int more : {0, static_cast<int>(XML_PARSE_DTDATTR)}) {
        SCOPED_TRACE(more ? "defaults made attributes" : "as the program parses");
        const WholeFileCheck whole(path, more);
        ASSERT_TRUE(whole.First().failed);
        ASSERT_EQ(whole.First().reason, "IDREF attribute to references an unknown ID \"zz\"");
        OpenFile file(path);
        UnknownIdRef found;
        ASSERT_EQ(FindUnknownIdRef(file.fd(), XmlDocumentUrl(path), kDtdOptions | more, whole.Doc(), whole.Ids(), {}, found),
                  RefSearch::Found);
        EXPECT_EQ(found.line, whole.First().line);
        EXPECT_EQ(found.reason, whole.First().reason);
    }
}

// The root refers many times to an entity whose text holds thousands of
// elements: the second read handles the document's own start tags, not the
// entity's text again at every reference.
TEST(XmlValidationDtdIdref, TheSearchDoesNotReadAnEntitysTextAgainAtEachReference)
{
    testsupport::TempDir dir;
    constexpr int kReferences = 200;
    const std::string dtd = "<!ELEMENT root ANY>\n<!ELEMENT x EMPTY>\n<!ELEMENT a EMPTY>\n"
                            "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n"
                            "<!ENTITY e1 \"" + Repeat("<x/>", 1000) + "\">\n"
                            "<!ENTITY e2 \"" + Repeat("&e1;", 10) + "\">\n";
    constexpr std::uint64_t kEntityElements = 1000 + 10000; // each entity's text read once
    constexpr std::uint64_t kReferenced = 10000;             // the elements one reference stands for
    const std::string body =
        "<root>\n" + Repeat("&e2;\n", kReferences) + "<a id=\"k\"/>\n<a to=\"k\"/>\n<a to=\"none\"/>\n</root>\n";
    constexpr std::uint64_t kOwnElements = 4;
    const std::string path = dir.write("doc.xml", Document(dtd, body)).string();
    const WholeFileCheck whole(path);
    ASSERT_TRUE(whole.First().failed);
    ASSERT_EQ(whole.First().reason, "IDREF attribute to references an unknown ID \"none\"");
    ASSERT_NE(whole.Doc(), nullptr);

    OpenFile file(path);
    ASSERT_GE(file.fd(), 0);
    UnknownIdRef found;
    RefSearchWork work;
    const RefSearch result =
        FindUnknownIdRef(file.fd(), XmlDocumentUrl(path), kDtdOptions, whole.Doc(), whole.Ids(), {}, found, &work);
    ASSERT_EQ(result, RefSearch::Found);
    EXPECT_EQ(found.line, whole.First().line);
    EXPECT_EQ(found.reason, whole.First().reason);
    EXPECT_LE(work.steps, kOwnElements + kEntityElements)
        << "the search took " << work.steps << " steps, the entity's elements being "
        << kReferenced * kReferences << " over all its references";

    // And the whole check, whose first read keeps the entity's text, tells it
    // too; its search, were it to read that text at each reference, would
    // look at Cancel some 30 times on the way.
    CXmlValidator validator;
    int probes = 0;
    validator.SetCancelProbe([&probes] { return ++probes, false; });
    EXPECT_FALSE(validator.ValidateFile(path));
    EXPECT_EQ(validator.GetParseError().line, whole.First().line);
    EXPECT_EQ(validator.GetParseError().reason, whole.First().reason);
    EXPECT_LE(probes, 10) << "Cancel was looked at " << probes << " times";
}

// A search that has much to do, in a file read in one piece, looks at the
// cancel probe as it works and stops when it says so.
TEST(XmlValidationDtdIdref, TheSearchLooksAtCancelByWorkDone)
{
    testsupport::TempDir dir;
    constexpr int kElements = 200000; // some 1 MB: one look at the reads' pace
    const std::string body = "<root>\n" + Repeat(Repeat("<a/>", 1000) + "\n", kElements / 1000) +
                             "<a to=\"none\"/>\n</root>\n";
    const std::string path =
        dir.write("doc.xml", Document(kA + "<!ATTLIST a id ID #IMPLIED to IDREF #IMPLIED>\n", body)).string();
    const WholeFileCheck whole(path);
    ASSERT_TRUE(whole.First().failed);
    ASSERT_NE(whole.Doc(), nullptr);

    // Not cancelled: the probe is looked at once per so much work, and the element is found.
    {
        OpenFile file(path);
        UnknownIdRef found;
        RefSearchWork work;
        int probes = 0;
        EXPECT_EQ(FindUnknownIdRef(file.fd(), XmlDocumentUrl(path), kDtdOptions, whole.Doc(), whole.Ids(),
                                   [&probes] { return ++probes, false; }, found, &work),
                  RefSearch::Found);
        EXPECT_EQ(found.line, whole.First().line);
        EXPECT_GE(work.steps, static_cast<std::uint64_t>(kElements));
        EXPECT_GE(static_cast<std::uint64_t>(probes), work.steps / RefSearchWork::kProbeSteps)
            << "the probe was looked at " << probes << " times in " << work.steps << " steps";
    }
    // Cancelled at its second look: the search stops there.
    {
        OpenFile file(path);
        UnknownIdRef found;
        RefSearchWork work;
        int probes = 0;
        EXPECT_EQ(FindUnknownIdRef(file.fd(), XmlDocumentUrl(path), kDtdOptions, whole.Doc(), whole.Ids(),
                                   [&probes] { return ++probes >= 2; }, found, &work),
                  RefSearch::Cancelled)
            << "the probe was looked at " << probes << " times in " << work.steps << " steps";
        EXPECT_EQ(probes, 2);
        EXPECT_LE(work.steps, 2 * RefSearchWork::kProbeSteps);
    }
}
