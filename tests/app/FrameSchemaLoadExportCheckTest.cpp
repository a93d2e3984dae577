// The check of an export against the DTD the window loaded, for a DTD in
// UTF-16 or UTF-32: where the DTD's first bytes show its encoding the check
// reads it as libxml2 does (xmllint --valid agrees) and the file is kept;
// where they do not, the check's message names the encoding.

#include "AppTestSupport.h"
#include "FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "core/Messages.h"
#include "tests/schema/WideText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QtTest/QTest>

#include <filesystem>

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
