// The check of a written file reads it as a stream, from the disk: large
// files cost the program no more memory than small ones, the cancel probe is
// looked at while the file is read (in the program and in the helper), and
// the place of an error late in a large file is still told exactly.

#include "buildengine/XmlValidation.h"

#include "support/HostileXsd.h"
#include "support/TempDir.h"
#include "support/TestFifo.h"

#include <gtest/gtest.h>

#include <libxml/globals.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace tarnwick;

namespace {

constexpr char kXsd[] = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='Invoices'>"
                        "<xs:complexType><xs:sequence><xs:element name='Invoice' minOccurs='0' "
                        "maxOccurs='unbounded'><xs:complexType><xs:sequence><xs:element name='Item' "
                        "maxOccurs='unbounded' type='xs:int'/></xs:sequence></xs:complexType></xs:element>"
                        "</xs:sequence></xs:complexType></xs:element></xs:schema>";
constexpr char kDtd[] = "<!ELEMENT Invoices (Invoice*)><!ELEMENT Invoice (Item+)><!ELEMENT Item (#PCDATA)>";

enum class Kind { Xsd, Dtd, None };

struct Named {
    const char* what;
    Kind kind;
};
const Named kKinds[] = {{"XML schema", Kind::Xsd}, {"DTD", Kind::Dtd}, {"nothing", Kind::None}};

std::string Head(Kind kind)
{
    switch (kind) {
    case Kind::Xsd:
        return "<?xml version='1.0'?>\n<Invoices xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
               "xsi:noNamespaceSchemaLocation='inv.xsd'>\n";
    case Kind::Dtd:
        return "<?xml version='1.0'?>\n<!DOCTYPE Invoices SYSTEM 'inv.dtd'>\n<Invoices>\n";
    case Kind::None:
        break;
    }
    return "<?xml version='1.0'?>\n<Invoices>\n";
}

// A file of about megabytes MB in lines of one invoice; lastLine, when
// given, stands before the end (the place of an error).
std::string WriteInvoices(const testsupport::TempDir& dir, Kind kind, int megabytes, long& lines,
                          const std::string& lastLine = {})
{
    dir.write("inv.xsd", kXsd);
    dir.write("inv.dtd", kDtd);
    const std::string path = dir.file("invoices.xml").string();
    std::ofstream out(path, std::ios::binary);
    const std::string head = Head(kind);
    out << head;
    lines = 2 + (kind == Kind::Dtd ? 1 : 0);
    const std::string line = "<Invoice><Item>1</Item><Item>2</Item><Item>3</Item><Item>4</Item></Invoice>\n";
    for (std::size_t written = head.size(); written < static_cast<std::size_t>(megabytes) << 20; written += line.size()) {
        out << line;
        ++lines;
    }
    if (!lastLine.empty()) {
        out << lastLine << "\n";
        ++lines;
    }
    out << "</Invoices>\n";
    return path;
}

// Bytes this process has read so far.
long long BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Counts the nodes libxml2 makes on this thread while it lives.
class NodesMade {
public:
    NodesMade() : m_previous(xmlRegisterNodeDefault(&NodesMade::Made)) { s_made = 0; }
    ~NodesMade() { xmlRegisterNodeDefault(m_previous); }
    NodesMade(const NodesMade&) = delete;
    NodesMade& operator=(const NodesMade&) = delete;
    long count() const { return s_made; }

private:
    static void Made(xmlNodePtr) { ++s_made; }
    static inline thread_local long s_made = 0;
    xmlRegisterNodeFunc m_previous;
};

} // namespace

// The check against an XML schema follows the parser's events and builds no
// tree of the file: a reader made (and freed) a node for every element, text
// and attribute, which cost more than the check itself. Run in the program
// (no helper), so that its nodes are seen: what it makes does not grow with
// the file.
TEST(XmlValidationStream, TheCheckAgainstAnXmlSchemaBuildsNoTreeOfTheFile)
{
    long made[2] = {0, 0};
    const int megabytes[2] = {1, 4};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(std::to_string(megabytes[i]) + " MB");
        testsupport::TempDir dir;
        long lines = 0;
        const std::string file = WriteInvoices(dir, Kind::Xsd, megabytes[i], lines);
        CXmlValidator validator;
        validator.SetCheckHelper(dir.file("no such helper").string());
        NodesMade nodes;
        EXPECT_TRUE(validator.ValidateFile(file)) << validator.GetParseError().reason;
        made[i] = nodes.count();
    }
    // About 40,000 more elements and as many texts in the larger file.
    EXPECT_LT(made[1] - made[0], 100) << made[0] << " nodes for 1 MB, " << made[1] << " for 4 MB";
}

// A file some times larger than the bound on the program's peak memory is
// checked within it (the whole file read into a tree took 35 bytes a byte),
// with the verdict and the error's place of a check of the whole file.
TEST(XmlValidationStream, ALargeFileIsCheckedInLittleMemoryWithItsErrorsPlace)
{
    for (const auto& [what, kind] : kKinds) {
        for (const bool broken : {false, true}) {
            SCOPED_TRACE(std::string(what) + (broken ? ", broken at the end" : ", valid"));
            testsupport::TempDir dir;
            long lines = 0;
            const std::string bad = kind == Kind::None ? "<Invoice><Item>x</Invoice>"
                                                       : "<Invoice><Item>x</Item><Oops/></Invoice>";
            const std::string file = WriteInvoices(dir, kind, 24, lines, broken ? bad : "");
            CXmlValidator validator;
            bool valid = false;
            testsupport::expectBounded(what, [&] { valid = validator.ValidateFile(file); }, 48 * 1024);
            EXPECT_EQ(valid, !broken) << validator.GetParseError().reason;
            if (!broken)
                continue;
            const XmlParseError& error = validator.GetParseError();
            EXPECT_EQ(error.line, lines) << error.reason;
            EXPECT_EQ(error.srcText, bad);
            EXPECT_EQ(error.url, file);
        }
    }
}

// The status bar's Cancel sets the probe: the check ends after a few MB of
// the file, however it checks (a DTD's check in the program was never
// stopped; the program read the whole file before it first looked).
TEST(XmlValidationStream, CancelEndsTheCheckWhileTheFileIsRead)
{
    struct Case {
        const char* what;
        Kind kind;
        bool helper;
    };
    const Case cases[] = {
        {"DTD", Kind::Dtd, true},
        {"nothing named", Kind::None, true},
        {"XML schema, in the helper", Kind::Xsd, true},
        {"XML schema, in the program (no helper)", Kind::Xsd, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        long lines = 0;
        const std::string file = WriteInvoices(dir, c.kind, 64, lines);
        CXmlValidator validator;
        if (!c.helper)
            validator.SetCheckHelper(dir.file("no such helper").string());
        // Cancelled once the check has begun reading (the second look).
        int looks = 0;
        validator.SetCancelProbe([&] { return ++looks > 1; });
        const long long before = BytesRead();
        EXPECT_FALSE(validator.ValidateFile(file));
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Cancelled) << validator.GetParseError().reason;
        EXPECT_LT(BytesRead() - before, 24ll << 20);
    }
}

// libxml2's bound on nesting is told in the program's words, at its line.
TEST(XmlValidationStream, NestingBeyondTheParsersBoundIsToldPlainly)
{
    for (const auto& [what, kind] : kKinds) {
        SCOPED_TRACE(what);
        testsupport::TempDir dir;
        // Items within items, as deep as they come.
        dir.write("inv.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='Invoices'>"
                             "<xs:complexType><xs:sequence><xs:element name='Invoice'><xs:complexType><xs:sequence>"
                             "<xs:element ref='Item'/></xs:sequence></xs:complexType></xs:element></xs:sequence>"
                             "</xs:complexType></xs:element><xs:element name='Item'><xs:complexType><xs:sequence>"
                             "<xs:element ref='Item' minOccurs='0'/></xs:sequence></xs:complexType></xs:element>"
                             "</xs:schema>");
        dir.write("inv.dtd", "<!ELEMENT Invoices (Invoice)><!ELEMENT Invoice (Item)><!ELEMENT Item (Item?)>");
        std::string deep = Head(kind) + "<Invoice>\n";
        for (int i = 0; i < 300; ++i)
            deep += "<Item>";
        CXmlValidator validator;
        EXPECT_FALSE(validator.ValidateFile(dir.write("deep.xml", deep).string()));
        const XmlParseError& error = validator.GetParseError();
        EXPECT_EQ(error.reason, "Elements are nested more than 256 levels deep, deeper than the program reads.");
        EXPECT_EQ(error.line, kind == Kind::Dtd ? 5 : 4);
    }
}

// A pipe under the file's name is refused at once instead of waiting for a
// writer (the check opens the file itself now, to read it as a stream).
TEST(XmlValidationStream, APipeInPlaceOfTheFileIsRefusedAtOnce)
{
    testsupport::TempDir dir;
    testsupport::TestFifo fifo(dir.file("out.xml"));
    ASSERT_TRUE(fifo.made());
    CXmlValidator validator;
    bool valid = true;
    EXPECT_TRUE(fifo.endsWithin(std::chrono::seconds(10), [&] { valid = validator.ValidateFile(fifo.path().string()); }));
    EXPECT_FALSE(valid);
    EXPECT_EQ(validator.GetParseError().reason, "The file cannot be opened.");
}

// A start before the root element longer than the check reads for it (16 MB
// of processing instructions) is told as that bound, not as the parser's
// error where the bound cut an instruction in two; an error of the file's
// own early in such a start is still told at its place.
TEST(XmlValidationStream, AStartBeyondItsBoundIsToldAsTheBound)
{
    struct Case {
        const char* what;
        std::string early;   // stands after the first instruction
        std::string reason;  // the verdict's, from its start
        long line; // 0, or its line after the XML declaration and the first instruction
    };
    const Case cases[] = {
        {"instructions alone", "", "The file's start, before its root element, is larger than 16 MB.", 0},
        {"an error early on", "<?xml version='1.0'?>\n", "XML declaration allowed only at the start", 3},
    };
    for (const auto& [kindName, kind] : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kindName) + ", " + c.what);
            testsupport::TempDir dir;
            long lines = 0;
            WriteInvoices(dir, kind, 0, lines);
            std::string head = Head(kind);
            const std::size_t root = head.find("<Invoices");
            std::string file = head.substr(0, root) + "<?pad first?>\n" + c.early;
            char instruction[32];
            for (unsigned n = 0; file.size() < (17u << 20); ++n)
                file.append(instruction, static_cast<std::size_t>(
                                             std::snprintf(instruction, sizeof instruction, "<?pad %08u?>\r\n", n)));
            file += head.substr(root) + "</Invoices>\n";
            CXmlValidator validator;
            EXPECT_FALSE(validator.ValidateFile(dir.write("invoices.xml", file).string()));
            const XmlParseError& error = validator.GetParseError();
            EXPECT_EQ(error.reason.rfind(c.reason, 0), 0u) << error.reason;
            EXPECT_EQ(error.line, c.line + (c.line && kind == Kind::Dtd ? 1 : 0)) << error.reason;
        }
    }
}
