// The check of an export against the DTD the window loaded, for a DTD in
// UTF-16 or UTF-32: where the DTD's first bytes show its encoding the check
// reads it as libxml2 does (xmllint --valid agrees) and the file is kept;
// where they do not, the check's message names the encoding. A DTD with a
// mistake is refused at its line, in the file that holds it, as Load
// DTD/Schema tells it.

#include "AppTestSupport.h"
#include "FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "app/ProgramSchemaReaders.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "tests/schema/WideText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>

using namespace tarnwick;

namespace {

const char kInvoicesDtd[] = "<!ELEMENT Invoices (Invoice*)>\n<!ATTLIST Invoices source CDATA #IMPLIED>\n"
                            "<!ELEMENT Invoice (Customer, Item*)>\n<!ATTLIST Invoice number CDATA #REQUIRED>\n"
                            "<!ELEMENT Customer (#PCDATA)>\n<!ELEMENT Item (#PCDATA)>\n"
                            "<!ATTLIST Item qty CDATA #IMPLIED price CDATA #IMPLIED>\n";

class FrameSchemaLoadExportCheckTest : public FrameOverExportFixture {};

} // namespace

TEST_F(FrameSchemaLoadExportCheckTest, AnExportIsCheckedAgainstADtdInUtf16OrUtf32AsLibxml2ReadsIt)
{
    using testsupport::WideText;
    InvoiceReport();
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    doc->Output().validate = true;
    const auto declared = [](const char* encoding) {
        return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>\n" + kInvoicesDtd;
    };
    struct Case {
        const char* file;
        std::string bytes;
        std::string reason; // empty: the file passes and is kept
    };
    const Case cases[] = {
        {"utf8.dtd", kInvoicesDtd, ""},
        {"le.dtd", WideText(declared("UTF-16LE"), 2, false), ""},
        {"be.dtd", WideText(declared("UTF-16BE"), 2, true), ""},
        {"ucs4.dtd", WideText(kInvoicesDtd, 4, true), ""},
        {"bare-le.dtd", WideText(kInvoicesDtd, 2, false),
         "it is in UTF-16LE without a byte-order mark or an XML declaration"},
        {"utf32le.dtd", WideText(declared("UTF-32LE"), 4, false), "it is in UTF-32LE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();
        doc->SetSchemaPath(dir.write(c.file, c.bytes).string());
        ASSERT_TRUE(RunExport()) << Log();
        if (c.reason.empty()) {
            EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
            EXPECT_TRUE(MessageIds().empty()) << ShownText(messages->boxes().back()).toStdString();
            continue;
        }
        EXPECT_TRUE(OutputFiles().empty());
        ASSERT_FALSE(MessageIds().empty());
        const std::string shown = ShownText(messages->boxes().back()).toStdString();
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
    }
}

// With Validate on, Export XML refuses a DTD with a mistake before it writes
// anything, giving the line of the mistake, and the file when that is one
// the DTD includes: the words Load DTD/Schema gives for the same DTD. A DTD
// refused before its text is read has no line to give, and the file the
// export has yet to write is never named.
TEST_F(FrameSchemaLoadExportCheckTest, AnExportsRefusalOfItsDtdGivesTheLineAndTheFileOfTheMistake)
{
    InvoiceReport();
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    doc->Output().validate = true;
    const std::string badWord = "<!ATTLIST Invoice number CDATA #REQUIRD>\n";
    const std::string parts = dir.write("parts.ent", "<!ELEMENT Customer (#PCDATA)>\n"
                                                     "<!ELEMENT Item (#PCDATA)>\n" + badWord).string();
    const std::string mistake = "Bad reserved word: known reserved words are \"#PCDATA\", \"#IMPLIED\", "
                                "\"#REQUIRED\", or \"#FIXED\"";
    const std::string big = dir.file("big.dtd").string();
    {
        std::ofstream file(big, std::ios::binary);
        file << kInvoicesDtd;
    }
    std::filesystem::resize_file(big, std::uintmax_t{32} * 1024 * 1024 + 1);
    struct Case {
        const char* what;
        std::string dtd;
        std::string reason; // with its place
    };
    const Case cases[] = {
        {"a mistake in the DTD",
         dir.write("invoices.dtd", "<!ELEMENT Invoices (Invoice*)>\n<!ELEMENT Invoice (Customer, Item*)>\n" +
                                       badWord).string(),
         mistake + " (line 3)"},
        {"a mistake in its parameter entity's file",
         dir.write("including.dtd", "<!ELEMENT Invoices (Invoice*)>\n<!ELEMENT Invoice (Customer, Item*)>\n"
                                    "<!ENTITY % parts SYSTEM \"parts.ent\">\n%parts;\n").string(),
         mistake + " (line 3 of \"" + parts + "\")"},
        {"over the size limit", big, "Limit exceeded: the file " + big + " is larger than 33554432 bytes (32 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();
        doc->SetSchemaPath(c.dtd);
        ASSERT_TRUE(RunExport()) << Log();
        EXPECT_TRUE(OutputFiles().empty());
        ASSERT_EQ(MessageIds(), std::vector<unsigned>{1400});
        const std::string shown = ShownText(messages->boxes().back()).toStdString();
        const std::string told = "Cannot read the DTD \"" + c.dtd + "\": " + c.reason;
        const std::size_t at = shown.find(told);
        EXPECT_NE(at, std::string::npos) << shown;
        if (at != std::string::npos) {
            EXPECT_EQ(shown.substr(at + told.size()).find_first_not_of('\n'), std::string::npos) << shown;
        }
        CProgramSchemaReaders readers;
        EXPECT_EQ(readers.LoadDtd(c.dtd, true), nullptr);
        // The log's notes are Windows-1252 text; the box's, UTF-8.
        std::vector<std::string> notes;
        for (const std::string& note : readers.LastLoadNotes())
            notes.push_back(cp1252::toUtf8(note));
        EXPECT_EQ(notes, std::vector<std::string>{c.reason});
    }
    std::filesystem::remove(big);
}
