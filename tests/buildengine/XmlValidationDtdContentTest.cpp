// The check against a DTD reads the file as a stream, yet tells an element
// whose children do not follow its declaration where the whole-file check
// does: at the element's end tag, with what it was to hold and what it held;
// errors of a start tag stay at their start tag.

#include "buildengine/XmlValidation.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace tarnwick;

namespace {

constexpr char kDtd[] = "<!ELEMENT invoices (invoice*)>\n"
                        "<!ELEMENT invoice (customer, date, item*, total)>\n"
                        "<!ATTLIST invoice no CDATA #IMPLIED>\n"
                        "<!ELEMENT customer (#PCDATA)>\n"
                        "<!ELEMENT date (#PCDATA)>\n"
                        "<!ELEMENT item (#PCDATA)>\n"
                        "<!ELEMENT total (#PCDATA)>\n";

constexpr char kExpected[] = "Element invoice content does not follow the DTD, expecting (customer , date , item* , "
                             "total), got ";

// How the one faulty invoice differs from the others.
enum class Fault { NoTotal, Empty, WrongOrder, UndeclaredAttribute, UndeclaredElement };

// Writes invoices (as an export writes them: an element a line) with the
// one at faulty broken as fault says; the line its error belongs to is kept
// in faultLine.
std::string WriteInvoices(const testsupport::TempDir& dir, long invoices, long faulty, Fault fault, long& faultLine)
{
    dir.write("inv.dtd", kDtd);
    const std::string path = dir.file("invoices.xml").string();
    std::ofstream out(path, std::ios::binary);
    long line = 0;
    auto put = [&](const std::string& text) {
        out << text << "\r\n";
        return ++line;
    };
    put("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
    put("<!DOCTYPE invoices SYSTEM \"inv.dtd\">");
    put("<invoices>");
    for (long no = 1; no <= invoices; ++no) {
        const bool broken = no == faulty;
        const std::string start = "  <invoice no=\"" + std::to_string(no) + "\"";
        if (broken && fault == Fault::Empty) {
            faultLine = put(start + "/>");
            continue;
        }
        if (broken && fault == Fault::UndeclaredAttribute)
            faultLine = put(start + " rush=\"yes\">");
        else
            put(start + ">");
        if (broken && fault == Fault::WrongOrder) {
            put("    <date>2024-05-01</date>");
            put("    <customer>Customer " + std::to_string(no) + "</customer>");
        } else {
            put("    <customer>Customer " + std::to_string(no) + "</customer>");
            put("    <date>2024-05-01</date>");
        }
        if (broken && fault == Fault::UndeclaredElement)
            faultLine = put("    <note>late</note>");
        put("    <item>Item 1</item>");
        put("    <item>Item 2</item>");
        if (!(broken && fault == Fault::NoTotal))
            put("    <total>25.00</total>");
        const long end = put("  </invoice>");
        if (broken && (fault == Fault::NoTotal || fault == Fault::WrongOrder))
            faultLine = end;
    }
    put("</invoices>");
    return path;
}

} // namespace

TEST(XmlValidationDtdContent, AnErrorIsToldAtTheLineItBelongsTo)
{
    struct Case {
        const char* what;
        long invoices;
        long faulty;
        Fault fault;
        std::string reason; // the whole reason, or its start
        bool whole;
    };
    // 40,000 invoices are some 6 MB: the reader has read far past the fault.
    const Case cases[] = {
        {"a missing last child deep in a large file", 40000, 25000, Fault::NoTotal,
         std::string(kExpected) + "(customer date item item )", true},
        {"a missing last child in the file's last invoice", 40000, 40000, Fault::NoTotal,
         std::string(kExpected) + "(customer date item item )", true},
        {"a missing last child in a small file", 3, 2, Fault::NoTotal,
         std::string(kExpected) + "(customer date item item )", true},
        {"an empty invoice", 3000, 1500, Fault::Empty, std::string(kExpected), true},
        {"children out of order", 40000, 25000, Fault::WrongOrder,
         std::string(kExpected) + "(date customer item item total )", true},
        {"an undeclared attribute", 40000, 25000, Fault::UndeclaredAttribute,
         "No declaration for attribute rush of element invoice", false},
        {"an undeclared element", 40000, 25000, Fault::UndeclaredElement, "No declaration for element note", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        long faultLine = 0;
        const std::string file = WriteInvoices(dir, c.invoices, c.faulty, c.fault, faultLine);
        CXmlValidator validator;
        EXPECT_FALSE(validator.ValidateFile(file));
        const XmlParseError& error = validator.GetParseError();
        EXPECT_EQ(error.line, faultLine) << error.reason;
        if (c.whole) {
            EXPECT_EQ(error.reason, c.reason);
        } else {
            EXPECT_EQ(error.reason.rfind(c.reason, 0), 0u) << error.reason;
        }
        EXPECT_GT(error.linePos, 0);
        // The page's line in red is the fault's own.
        const bool atEnd = c.fault == Fault::NoTotal || c.fault == Fault::WrongOrder;
        if (atEnd) {
            EXPECT_EQ(error.srcText, "  </invoice>");
        }
    }
}

// An element's content error is told at its end tag when that is the file's
// last line too (the root element), and what it held is listed as libxml2's
// whole-file check lists it: within its 5,000 bytes, then " ..." and no
// closing bracket. An element of very many children costs no more than one
// of a few.
TEST(XmlValidationDtdContent, WhatAnElementHeldIsCutAfterItsFirstChildren)
{
    testsupport::TempDir dir;
    dir.write("inv.dtd", "<!ELEMENT invoices (invoice*, summary)>\n<!ELEMENT invoice (#PCDATA)>\n"
                         "<!ELEMENT summary (#PCDATA)>\n");
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE invoices SYSTEM \"inv.dtd\">\n<invoices>\n";
    long lines = 3;
    for (int no = 0; no < 100000; ++no, ++lines)
        text += "<invoice>" + std::to_string(no) + "</invoice>\n";
    text += "</invoices>";
    ++lines;
    CXmlValidator validator;
    EXPECT_FALSE(validator.ValidateFile(dir.write("invoices.xml", text).string()));
    const XmlParseError& error = validator.GetParseError();
    EXPECT_EQ(error.line, lines) << error.reason;
    // "invoice " takes 8 bytes: the 620th would leave less than 50 of the 5,000.
    std::string held = "(";
    for (int i = 0; i < 619; ++i)
        held += "invoice ";
    held += " ...";
    EXPECT_EQ(error.reason, "Element invoices content does not follow the DTD, expecting (invoice* , summary), got " +
                                held);
}
