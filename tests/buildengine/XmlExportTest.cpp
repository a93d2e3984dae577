// Export XML end to end: a report read into the work file, knitted, and
// written through the XML build context, compared byte for byte.

#include "XmlExportFixture.h"
#include "ProgressRecorder.h"

#include "buildengine/XmlExport.h"
#include "buildengine/XmlFileSeries.h"
#include "buildengine/XmlOutput.h"
#include "buildengine/XmlValidation.h"
#include "support/PathTexts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

// Cancel is asked for when the test says so.
class CancelFlag final : public IBuildStepHost {
public:
    // Reports the public flag, so a test can make a running export see a cancel by setting
    // cancelled from a callback; the three progress posts below are dropped.
    bool IsCancelRequested() const override { return cancelled; }
    void PostProgressText(std::string) override {}
    void PostProgressRange(long long) override {}
    void PostProgressPos(long long) override {}
    // Starts false; CancelLeavesNoPartialFileAndKeepsTheOldOne sets it from the overwrite
    // question, so the cancel arrives while a file is in progress.
    bool cancelled = false;
};

// A text datum with a constant value instead of a report field; with suppress true and an empty
// value it gives the suppress-if-empty case that TheRootElementIsNeverSuppressed checks.
CDatum FixedText(const std::string& name, const std::string& value, bool suppress = false)
{
    CDatum datum(name, kDatumText);
    datum.SetStaticValue(value);
    datum.SetSuppressIfEmpty(suppress);
    return datum;
}

// The file parsed by libxml2 (no network, no entities); null when it is not well-formed.
struct ParsedXml {
    // Network access is off and libxml2's error and warning output is silenced; doc stays null on
    // malformed input, which the tests read as not well-formed. The size is cast because
    // xmlReadMemory takes an int length.
    explicit ParsedXml(const std::string& bytes)
        : doc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "out.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING))
    {
    }
    // Frees the parsed tree; copying is deleted below so only one object frees a given doc.
    ~ParsedXml() { xmlFreeDoc(doc); }
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;
    // Null when parsing failed, so a test can assert on Root() alone.
    const xmlNode* Root() const { return doc ? xmlDocGetRootElement(doc) : nullptr; }
    // Gives an empty name for null, so Child can compare names without a null check of its own.
    static std::string Name(const xmlNode* node) { return node ? reinterpret_cast<const char*>(node->name) : ""; }
    // The first element child of that name.
    static const xmlNode* Child(const xmlNode* node, const char* name)
    {
        // Walks only direct children and skips text, comment and other non-element nodes; a null
        // parent yields nullptr.
        for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE && Name(child) == name)
                return child;
        return nullptr;
    }
    static std::string Text(const xmlNode* node)
    {
        // xmlNodeGetContent joins the text of the node and all its descendants into a buffer
        // libxml2 allocates, so it is copied into a std::string and freed; a null node gives "".
        xmlChar* text = node ? xmlNodeGetContent(node) : nullptr;
        std::string value = text ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
        return value;
    }
    static std::string Attribute(const xmlNode* node, const char* name)
    {
        xmlChar* value = node ? xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)) : nullptr;
        std::string text = value ? reinterpret_cast<const char*>(value) : "<none>";
        xmlFree(value);
        return text;
    }
    xmlDocPtr doc;
};

} // namespace

class XmlExportTest : public XmlExportFixture {};

// The body expected from InvoiceTree over InvoiceReport: three invoices, with &amp;, &lt; and
// numeric character references kept escaped. Crlf ends every line with CR LF, the last included,
// which the prolog + body joins below rely on.
const std::string kInvoiceBody = Crlf({
    "<Invoices source=\"report\">",
    "  <Invoice number=\"1001\">",
    "    <Customer>ACME &amp; Sons</Customer>",
    "    <Item qty=\"3\" price=\"12.50\">Widget</Item>",
    "    <Item qty=\"1\" price=\"7.25\">G&lt;dget</Item>",
    "  </Invoice>",
    "  <Invoice number=\"1002\">",
    "    <Customer>Beta &#233;t&#233;</Customer>",
    "    <Item qty=\"2\" price=\"3.00\">Sprocket</Item>",
    "  </Invoice>",
    "  <Invoice number=\"1003\">",
    "    <Customer>Gamma</Customer>",
    "    <Item qty=\"10\" price=\"1.10\">Flange</Item>",
    "  </Invoice>",
    "</Invoices>",
});

// Without a repeating root the whole report goes into one file, orders.XML; with no schema set the
// prolog says standalone="yes" and the banner comment follows it.
TEST_F(XmlExportTest, SingleFileWithPrologBannerAndNestedRepetitions)
{
    InvoiceReport();
    CXMLContext context = Context(InvoiceTree());
    ASSERT_TRUE(Export(context)) << Log();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_EQ(ReadBytes(out + "/orders.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", "<!-- Created by Tarnwick -->"}) +
                  kInvoiceBody);
    EXPECT_EQ(context.GetFileCount(), 1);
    // A clean export shows no message box.
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(XmlExportTest, RepeatingRootWritesANumberedSeries)
{
    InvoiceReport();
    // With true the Invoice element is the root and repeats, so each invoice record becomes a file
    // of its own, numbered from 1.
    CXMLContext context = Context(InvoiceTree(true));
    ASSERT_TRUE(Export(context)) << Log();
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"orders1.XML", "orders2.XML", "orders3.XML"}));
    // Three files need one counter digit, so the names are orders1 to orders3 with no zero
    // padding.
    EXPECT_EQ(context.GetCounterWidth(), 1);
    // The second file holds only invoice 1002, one indent level shallower than in kInvoiceBody
    // because Invoice is now the top element.
    EXPECT_EQ(ReadBytes(out + "/orders2.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", "<!-- Created by Tarnwick -->",
                    "<Invoice number=\"1002\">", "  <Customer>Beta &#233;t&#233;</Customer>",
                    "  <Item qty=\"2\" price=\"3.00\">Sprocket</Item>", "</Invoice>"}));
    EXPECT_EQ(ReadBytes(out + "/orders3.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", "<!-- Created by Tarnwick -->",
                    "<Invoice number=\"1003\">", "  <Customer>Gamma</Customer>",
                    "  <Item qty=\"10\" price=\"1.10\">Flange</Item>", "</Invoice>"}));
}

// A relative name that is a URI reference as it stands stays relative; one
// that is not (a blank, a quote) is named by the file: URL of the file in the
// XML export folder.
TEST_F(XmlExportTest, DoctypeStylesheetAndProcessingInstructionsFollowTheBanner)
{
    InvoiceReport();
    // Saved so the end of the test can put the export folder setting back.
    const std::string previousFolder = GetFolderSetting(kFolderXmlExport);
    ASSERT_TRUE(SetFolderSetting(kFolderXmlExport, dir.path().string() + "/"));
    CXMLContext context = Context(InvoiceTree());
    // False leaves validation off. "orders.dtd" is a URI reference as it stands, so the DOCTYPE
    // names it relatively; any schema turns the prolog to standalone="no".
    context.SetSchema("orders.dtd", false);
    // The blank and the quotes make this name no URI reference, so the href becomes the file: URL
    // of the stylesheet in the XML export folder; "xsl" gives type text/xsl.
    context.SetStylesheet("show \"it\".xsl", "xsl");
    // The empty line between the two instructions is dropped: each instruction is written on a
    // line of its own after the stylesheet.
    context.SetProcessingInstructions("<?app one?>\r\n\r\n<?app two?>");
    ASSERT_TRUE(Export(context)) << Log();
    const std::string stylesheet = "<?xml-stylesheet type=\"text/xsl\" href=\"" +
                                   testsupport::fileUrl(dir.file("show \"it\".xsl")) + "\"?>";
    EXPECT_EQ(ReadBytes(out + "/orders.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", "<!-- Created by Tarnwick -->",
                    "<!DOCTYPE Invoices SYSTEM \"orders.dtd\">", stylesheet.c_str(), "<?app one?>", "<?app two?>"}) +
                  kInvoiceBody);
    SetFolderSetting(kFolderXmlExport, previousFolder);
}

TEST_F(XmlExportTest, SchemaLocationAndNamespacesOnTheRootElement)
{
    InvoiceReport();
    // The schema declares a prefix p besides xs; that declaration is what the root element is
    // expected to carry.
    dir.write("orders.XSD", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:p=\"urn:p\">"
                            "<xs:element name=\"Invoices\"/></xs:schema>");
    SetFolderSetting(kFolderXmlExport, dir.path().string() + "/");
    CXMLContext context = Context(InvoiceTree());
    context.SetSchema("orders.XSD", false);
    // The kind and the namespaces are read from the file, which is found in the XML export folder
    // set just above.
    EXPECT_EQ(context.GetSchemaKind(), kSchemaXsd);
    // Only p's declaration is kept, with a leading blank so it can follow the element name
    // directly.
    EXPECT_EQ(context.GetRootAttributes(), " xmlns:p=\"urn:p\"");
    // An absolute path with validation on; the file is checked against this schema after it is
    // written.
    context.SetSchema(dir.file("orders.XSD").string(), true);
    ASSERT_TRUE(Export(context)) << Log();
    const std::string text = ReadBytes(out + "/orders.XML");
    // Attribute order on the root: xmlns:xsi, the schema's namespaces,
    // xsi:noNamespaceSchemaLocation with the escaped file: URL, then the element's own source
    // attribute.
    EXPECT_NE(text.find("<Invoices xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:p=\"urn:p\" "
                        "xsi:noNamespaceSchemaLocation=\"" +
                        testsupport::xmlEscaped(testsupport::fileUrl(dir.file("orders.XSD"))) +
                        "\" source=\"report\">\r\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(XmlExportTest, FileFailingItsSchemaIsDeletedAndTheExportStops)
{
    InvoiceReport();
    // Each root element may hold one invoice only.
    dir.write("strict.xsd",
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Invoices\">"
              "<xs:complexType><xs:sequence><xs:element name=\"Invoice\" type=\"xs:anyType\"/></xs:sequence>"
              "<xs:attribute name=\"source\"/></xs:complexType></xs:element></xs:schema>");
    CXMLContext context = Context(InvoiceTree());
    context.SetSchema(dir.file("strict.xsd").string(), true);
    // The body has three Invoice elements, which fails the schema: the export reports false, the
    // file is deleted, and message 1440 is shown.
    EXPECT_FALSE(Export(context));
    EXPECT_TRUE(OutputFiles().empty());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});

    // Without the Validate switch the same file is kept.
    mark = messages->boxes().size();
    CXMLContext unchecked = Context(InvoiceTree());
    unchecked.SetSchema(dir.file("strict.xsd").string(), false);
    ASSERT_TRUE(Export(unchecked));
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    EXPECT_TRUE(MessageIds().empty());
}

TEST_F(XmlExportTest, DtdValidationPassesAndFails)
{
    InvoiceReport();
    // Declares exactly the elements and attributes of kInvoiceBody, so the first export validates.
    const std::string good = "<!ELEMENT Invoices (Invoice*)><!ATTLIST Invoices source CDATA #IMPLIED>"
                             "<!ELEMENT Invoice (Customer, Item*)><!ATTLIST Invoice number CDATA #REQUIRED>"
                             "<!ELEMENT Customer (#PCDATA)><!ELEMENT Item (#PCDATA)>"
                             "<!ATTLIST Item qty CDATA #IMPLIED price CDATA #IMPLIED>";
    dir.write("good.dtd", good);
    dir.write("bad.dtd", "<!ELEMENT Invoices EMPTY>");
    CXMLContext context = Context(InvoiceTree());
    context.SetSchema(dir.file("good.dtd").string(), true);
    ASSERT_TRUE(Export(context)) << Log();
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});

    // With a repeating root each file's top element is Invoice, which bad.dtd does not declare, so
    // inv1 fails before inv2 is written.
    CXMLContext failing = Context(InvoiceTree(true), "inv");
    failing.SetSchema(dir.file("bad.dtd").string(), true);
    EXPECT_FALSE(Export(failing));
    // The first file failed: it is gone and no later file was written.
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    // No mark reset is needed because the passing export above showed no message.
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
}

// A relative DTD name that is no URI reference as it stands is written as
// the file: URL of the DTD in the XML export folder: the check before any file
// looks for the DTD there too, not in the folder the files go to.
TEST_F(XmlExportTest, ARelativeDtdNameWithABlankIsFoundWhereTheFilesNameIt)
{
    InvoiceReport();
    const std::string previousFolder = GetFolderSetting(kFolderXmlExport);
    ASSERT_TRUE(SetFolderSetting(kFolderXmlExport, dir.path().string() + "/"));
    dir.write("my invoices.dtd", "<!ELEMENT Invoices (Invoice*)><!ATTLIST Invoices source CDATA #IMPLIED>"
                                 "<!ELEMENT Invoice (Customer, Item*)><!ATTLIST Invoice number CDATA #REQUIRED>"
                                 "<!ELEMENT Customer (#PCDATA)><!ELEMENT Item (#PCDATA)>"
                                 "<!ATTLIST Item qty CDATA #IMPLIED price CDATA #IMPLIED>");
    CXMLContext context = Context(InvoiceTree());
    // Validation looks for "my invoices.dtd" in the XML export folder, the same place the written
    // file: URL points to, so the check passes even though the output goes elsewhere.
    context.SetSchema("my invoices.dtd", true);
    EXPECT_TRUE(Export(context)) << Log();
    EXPECT_TRUE(MessageIds().empty()) << ::testing::PrintToString(MessageIds());
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
    SetFolderSetting(kFolderXmlExport, previousFolder);
}

TEST_F(XmlExportTest, UnsafeNamesAndInstructionsAreRefusedBeforeAnyFile)
{
    struct Case {
        const char* what;
        std::function<void(CXMLContext&, CVirtualTree&)> spoil;
        unsigned message;
    };
    // Each case spoils one thing and names the message expected: an element name starting with a
    // digit and holding "<" gives 1410, an attribute name with a blank 1411, markup after an
    // instruction 1454.
    const std::vector<Case> cases = {
        {"element name", [](CXMLContext&, CVirtualTree& tree) { tree.GetRoot()->GetElement()->SetName("1<x"); }, 1410},
        {"attribute name",
         [](CXMLContext&, CVirtualTree& tree) { tree.GetRoot()->GetElement()->GetDatum(0)->SetName("a b"); }, 1411},
        {"processing instruction",
         [](CXMLContext& context, CVirtualTree&) { context.SetProcessingInstructions("<?app x?><evil/>"); }, 1454},
    };
    InvoiceReport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Per case, so each case's MessageIds holds only its own message.
        mark = messages->boxes().size();
        // A fresh tree per case, because spoil changes the tree it gets.
        auto tree = InvoiceTree();
        CXMLContext context = Context(tree);
        c.spoil(context, *tree);
        EXPECT_FALSE(Export(context));
        // The refusal comes before any output, so the folder holds no file at all.
        EXPECT_TRUE(OutputFiles().empty());
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{c.message});
    }
}

// Quotes and "?>" in a location are escaped with the rest of what a URI
// cannot hold: the DOCTYPE and the stylesheet instruction stay whole.
TEST_F(XmlExportTest, LocationsWithQuotesOrAnInstructionEndAreWrittenEscaped)
{
    InvoiceReport();
    const std::string previousFolder = GetFolderSetting(kFolderXmlExport);
    ASSERT_TRUE(SetFolderSetting(kFolderXmlExport, dir.path().string() + "/"));
    // One name with both quote kinds, and one that would close the stylesheet instruction and
    // inject an element.
    for (const std::string stylesheet : {"a\"b'c.xsl", "a.xsl?><evil/>"}) {
        SCOPED_TRACE(stylesheet);
        // Clears the previous iteration's file; an existing orders.XML would raise the overwrite
        // question, which is refused by default.
        std::filesystem::remove_all(out);
        mark = messages->boxes().size();
        CXMLContext context = Context(InvoiceTree());
        // The DTD name is also no URI reference, so it too is written as a file: URL from the XML
        // export folder.
        context.SetSchema("a\"b'c.dtd", false);
        context.SetStylesheet(stylesheet, "xsl");
        ASSERT_TRUE(Export(context)) << Log();
        EXPECT_TRUE(MessageIds().empty());
        const std::string text = ReadBytes(out + "/orders.XML");
        EXPECT_NE(text.find("<!DOCTYPE Invoices SYSTEM \"" + testsupport::fileUrl(dir.file("a\"b'c.dtd")) + "\">\r\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("href=\"" + testsupport::fileUrl(dir.file(stylesheet)) + "\"?>\r\n"),
                  std::string::npos)
            << text;
        // The "<evil/>" text survives only in escaped form inside the href, never as markup.
        EXPECT_EQ(text.find("<evil/>"), std::string::npos) << text;
    }
    SetFolderSetting(kFolderXmlExport, previousFolder);
}

TEST_F(XmlExportTest, ControlCharactersNeverReachTheFile)
{
    InvoiceReport(true);
    auto tree = InvoiceTree();
    // The root's first datum is its source attribute; the \x02 in it is removed, leaving "report".
    tree->GetRoot()->GetElement()->GetDatum(0)->SetStaticValue(std::string("re\x02port"));
    CXMLContext context = Context(tree);
    // The BEL inside the instruction is removed too; the instruction is still written.
    context.SetProcessingInstructions(std::string("<?app \x07one?>"));
    ASSERT_TRUE(Export(context)) << Log();
    const std::string text = ReadBytes(out + "/orders.XML");
    EXPECT_EQ(text.find_first_of(std::string("\x01\x02\x07", 3)), std::string::npos);
    EXPECT_NE(text.find("<Invoices source=\"report\">"), std::string::npos);
    EXPECT_NE(text.find("<?app one?>"), std::string::npos);
    CXmlValidator validator;
    // Besides being free of those bytes, the file must still be accepted by CXmlValidator.
    EXPECT_TRUE(validator.ValidateFile(out + "/orders.XML"));
}

TEST_F(XmlExportTest, ExistingFileIsReplacedOnlyWhenTheUserAgrees)
{
    InvoiceReport();
    std::filesystem::create_directories(out);
    const std::string path = out + "/orders.XML";
    // A stale file under the name the export is about to use.
    std::ofstream(path) << "old";

    CXMLContext refused = Context(InvoiceTree());
    // The default answer refuses: the export returns false but records no error id, and the old
    // content stays.
    EXPECT_FALSE(Export(refused));
    EXPECT_EQ(refused.GetErrorId(), 0);
    EXPECT_EQ(ReadBytes(path), "old");
    // The user is asked exactly once, with the full path of the existing file.
    EXPECT_EQ(shell->asked, std::vector<std::string>{path});
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});

    // With yes the same export replaces the file.
    shell->answer = kOverwriteYes;
    CXMLContext agreed = Context(InvoiceTree());
    ASSERT_TRUE(Export(agreed));
    EXPECT_NE(ReadBytes(path).find("<Invoices"), std::string::npos);
}

TEST_F(XmlExportTest, CancelLeavesNoPartialFileAndKeepsTheOldOne)
{
    InvoiceReport();
    std::filesystem::create_directories(out);
    // Only inv2 exists beforehand, so the overwrite question comes for inv2 alone, after inv1 has
    // been written.
    std::ofstream(out + "/inv2.XML") << "old";
    shell->answer = kOverwriteYes;
    // The cancel comes while the second file is being written.
    CancelFlag host;
    // Answering the question also sets the cancel, so the writing of inv2 is stopped: its old
    // content remains and inv3 is never written.
    shell->onAsk = [&](const std::string&) { host.cancelled = true; };
    CXMLContext context = Context(InvoiceTree(true), "inv");
    EXPECT_FALSE(Export(context, &host));
    EXPECT_EQ(OutputFiles(), (std::vector<std::string>{"inv1.XML", "inv2.XML"}));
    EXPECT_EQ(ReadBytes(out + "/inv2.XML"), "old");
}

TEST_F(XmlExportTest, PreviewFilesGoToTheSeriesWithoutBannerOrQuestion)
{
    InvoiceReport();
    CXmlFileSeries series;
    CXMLContext context = Context(InvoiceTree(true));
    // Preview output is collected in the series instead of keeping a fixed name; the files carry
    // no banner and nobody is asked about overwriting.
    context.SetPreview(true);
    context.SetFileSeries(&series);
    ASSERT_TRUE(Export(context)) << Log();
    ASSERT_EQ(series.GetCount(), 3);
    EXPECT_EQ(ReadBytes(series.MoveFirst()).find("Created by"), std::string::npos);
    // Kept to show that the next preview build deletes this file.
    const std::string first = series.GetCurrent();
    // The next preview build deletes the files of the last one.
    CXMLContext again = Context(InvoiceTree());
    again.SetPreview(true);
    again.SetFileSeries(&series);
    ASSERT_TRUE(Export(again));
    EXPECT_FALSE(std::filesystem::exists(first));
    // The second build's single file replaces the three of the first.
    EXPECT_EQ(series.GetCount(), 1);
    EXPECT_TRUE(shell->asked.empty());
}

// The Export XML road through the engine: the job copies the settings and the
// output element tree, extracts, knits and writes on its worker, then reports
// finished.
TEST_F(XmlExportTest, ExportJobOnTheWorkerWritesTheFileAndFinishes)
{
    InvoiceReport();
    // Records every code and text posted to the main frame, in order.
    ProgressRecorder frame;
    engine->SetMainFrame(&frame);
    // Out-of-date tables make the job extract the report before knitting.
    table.SetTablesOutOfDate(true);
    // Context(nullptr) leaves the tree to the job, which builds it from these application
    // elements.
    InvoiceElements(elements);
    CXMLContext context = Context(nullptr);
    ASSERT_TRUE(engine->StartBuildXML(&context, false));
    // The job works on its own tree: changing the application's now changes nothing.
    elements.GetRootItem()->GetNode().SetName("Changed");
    ASSERT_TRUE(engine->GetCurrentJob()->Wait());
    // Lets the posts queued from the worker reach the recorder before it is read.
    QCoreApplication::processEvents();
    ASSERT_FALSE(frame.records.empty());
    // The job's last post must be BUILD_DONE; Log() explains a failure.
    EXPECT_EQ(frame.records.back().code, BUILD_DONE) << Log();
    engine->CompleteJob(true);
    bool statusShown = false;
    for (const auto& record : frame.records)
        statusShown = statusShown || (record.code == BUILD_STATUS_TEXT && record.text == "Writing XML...");
    EXPECT_TRUE(statusShown);
    EXPECT_EQ(ReadBytes(out + "/orders.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", "<!-- Created by Tarnwick -->"}) +
                  kInvoiceBody);
}

// Items and payments of an invoice come from two template sets whose rows are
// merged by invoice; an invoice without items has no row in the items' set.
TEST_F(XmlExportTest, SiblingRepetitionsFromTwoSetsAreMergedInTreeOrder)
{
    // An invoice line, then its ITEM and PAY lines; 1002 has no items and 1003 no payment and no
    // customer.
    UseReport({{
        "INVOICE 1001 ACME",
        "  ITEM Widget",
        "  PAY 100",
        "  ITEM Gadget",
        "INVOICE 1002 Beta",
        "  PAY 50",
        "INVOICE 1003",
        "  ITEM Flange",
    }});
    Define(1, "INVOICE", 1);
    for (int level : {2, 3}) {
        PlLevel& child = Define(level, level == 2 ? "  ITEM" : "  PAY", 1);
        child.SetParent(1);
        child.SetDirection(1);
        child.SetRelationship(1);
    }
    // Zero-based columns: "INVOICE " is 8 characters, so column 8 width 4 gives 1001; the name
    // starts at 13 (ACME), the item at 7 after "  ITEM ", and the payment at 6 after "  PAY ".
    AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
    AddField("Customer", kFieldCharacter, 1, 0, 13, 10);
    AddField("Item", kFieldCharacter, 2, 0, 7, 10);
    AddField("Paid", kFieldNumeric, 3, 0, 6, 4);

    auto tree = std::make_shared<CVirtualTree>(true);
    CVirtualTreeNode* root = nullptr;
    CVirtualTreeNode* invoice = nullptr;
    CVirtualTreeNode* leaf = nullptr;
    CElementNode top("Invoices");
    ASSERT_TRUE(tree->AddNode(&top, nullptr, root));
    CElementNode invoiceNode("Invoice");
    invoiceNode.SetTrigger(kTriggerPerTemplate, 1);
    invoiceNode.AddDatum(AttrDatum("number", 1, "InvNo"));
    // Suppressed when empty, so invoice 1003, with no customer, gets neither this attribute nor
    // the Customer element.
    invoiceNode.AddDatum(AttrDatum("customer", 1, "Customer", true));
    ASSERT_TRUE(tree->AddNode(&invoiceNode, root, invoice));
    CElementNode customer("Customer");
    customer.AddDatum(TextDatum("Customer", 1, "Customer", true));
    ASSERT_TRUE(tree->AddNode(&customer, invoice, leaf));
    CElementNode item("Item");
    item.SetTrigger(kTriggerPerTemplate, 2);
    item.AddDatum(TextDatum("Item", 2, "Item"));
    ASSERT_TRUE(tree->AddNode(&item, invoice, leaf));
    CElementNode payment("Payment");
    payment.SetTrigger(kTriggerPerTemplate, 3);
    payment.AddDatum(TextDatum("Paid", 3, "Paid"));
    ASSERT_TRUE(tree->AddNode(&payment, invoice, leaf));
    CElementNode unmapped("Unmapped");
    // With no template behind it, the element is written once, empty, in each invoice.
    unmapped.SetTrigger(kTriggerUnmapped, -1);
    ASSERT_TRUE(tree->AddNode(&unmapped, invoice, leaf));
    CVirtualTreeNode* hidden = nullptr;
    // A second unmapped group directly under the root, holding the Customer element; the expected
    // output holds no trace of it.
    CElementNode hiddenGroup("Hidden");
    hiddenGroup.SetTrigger(kTriggerUnmapped, -1);
    ASSERT_TRUE(tree->AddNode(&hiddenGroup, root, hidden));
    ASSERT_TRUE(tree->AddNode(&customer, hidden, leaf));

    CXMLContext context = Context(tree);
    ASSERT_TRUE(Export(context)) << Log();
    // Items come before payments as in the tree, not as in the report, where invoice 1001's
    // payment sits between its two items.
    EXPECT_EQ(ReadBytes(out + "/orders.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
                    "<!-- Created by Tarnwick -->",
                    "<Invoices>",
                    "  <Invoice number=\"1001\" customer=\"ACME\">",
                    "    <Customer>ACME</Customer>",
                    "    <Item>Widget</Item>",
                    "    <Item>Gadget</Item>",
                    "    <Payment>100</Payment>",
                    "    <Unmapped></Unmapped>",
                    "  </Invoice>",
                    "  <Invoice number=\"1002\" customer=\"Beta\">",
                    "    <Customer>Beta</Customer>",
                    "    <Payment>50</Payment>",
                    "    <Unmapped></Unmapped>",
                    "  </Invoice>",
                    "  <Invoice number=\"1003\">",
                    "    <Item>Flange</Item>",
                    "    <Unmapped></Unmapped>",
                    "  </Invoice>",
                    "</Invoices>"}));
}

// Distinct values group the rows case-insensitively, in that order; each
// occurrence below repeats within its group.
TEST_F(XmlExportTest, DistinctValuesGroupRowsWithoutRegardToCase)
{
    // "Widget" and "WIDGET" differ only in case, so they should form one product.
    UseReport({{
        "INVOICE 1001",
        "  ITEM Widget       3",
        "  ITEM gadget       1",
        "INVOICE 1002",
        "  ITEM WIDGET       2",
        "  ITEM Flange      10",
    }});
    Define(1, "INVOICE", 1);
    PlLevel& child = Define(2, "  ITEM", 1);
    child.SetParent(1);
    child.SetDirection(1);
    child.SetRelationship(1);
    AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
    AddField("Item", kFieldCharacter, 2, 0, 7, 10);
    AddField("Qty", kFieldNumeric, 2, 0, 18, 3);

    auto tree = std::make_shared<CVirtualTree>(true);
    CVirtualTreeNode* root = nullptr;
    CVirtualTreeNode* product = nullptr;
    CVirtualTreeNode* leaf = nullptr;
    CElementNode top("Products");
    ASSERT_TRUE(tree->AddNode(&top, nullptr, root));
    CElementNode productNode("Product");
    // One Product per distinct Item value among level-2 rows.
    productNode.SetTrigger(kTriggerPerKeyValue, 2, {"Item"});
    productNode.AddDatum(AttrDatum("name", 2, "Item"));
    ASSERT_TRUE(tree->AddNode(&productNode, root, product));
    CElementNode sale("Sale");
    sale.SetTrigger(kTriggerPerTemplate, 2);
    sale.AddDatum(AttrDatum("qty", 2, "Qty"));
    // The invoice number comes from each sale's level-1 parent row.
    sale.AddDatum(AttrDatum("invoice", 1, "InvNo"));
    ASSERT_TRUE(tree->AddNode(&sale, product, leaf));

    CXMLContext context = Context(tree);
    ASSERT_TRUE(Export(context)) << Log();
    // Groups come out in case-insensitive order, Flange, gadget, Widget; the merged group keeps
    // the first spelling seen, and its sales stay in report order, 1001 then 1002.
    EXPECT_EQ(ReadBytes(out + "/orders.XML"),
              Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
                    "<!-- Created by Tarnwick -->",
                    "<Products>",
                    "  <Product name=\"Flange\">",
                    "    <Sale qty=\"10\" invoice=\"1002\"></Sale>",
                    "  </Product>",
                    "  <Product name=\"gadget\">",
                    "    <Sale qty=\"1\" invoice=\"1001\"></Sale>",
                    "  </Product>",
                    "  <Product name=\"Widget\">",
                    "    <Sale qty=\"3\" invoice=\"1001\"></Sale>",
                    "    <Sale qty=\"2\" invoice=\"1002\"></Sale>",
                    "  </Product>",
                    "</Products>"}));
}

TEST_F(XmlExportTest, FailuresReportTheirErrorAndWriteNothing)
{
    InvoiceReport();
    // A plain file, so a folder cannot be made beneath it.
    dir.write("plainfile", "x");
    struct Case {
        const char* what;
        std::function<void(CXMLContext&)> setUp;
        int errorId;
    };
    // An empty folder and a missing tree fail with error id 0; an uncreatable folder gives 1427; a
    // top template matching no line gives 1437. The template change is kept last, because it stays
    // in force for the later cases.
    const std::vector<Case> cases = {
        {"no folder", [](CXMLContext& context) { context.SetFolder(""); }, 0},
        {"no tree", [](CXMLContext& context) { context.SetTree(nullptr); }, 0},
        {"folder cannot be made",
         [this](CXMLContext& context) { context.SetFolder(dir.file("plainfile").string() + "/out"); }, 1427},
        {"top template without records",
         [](CXMLContext&) { GetLevelArray()[1].SetMask("NO SUCH LINE"); }, 1437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXMLContext context = Context(InvoiceTree());
        c.setUp(context);
        EXPECT_FALSE(Export(context));
        EXPECT_EQ(context.GetErrorId(), c.errorId);
        EXPECT_TRUE(OutputFiles().empty());
    }
    // The empty template was named for the user.
    ASSERT_FALSE(messages->boxes().empty());
    // Besides the error id, a message box 1436 names the empty template.
    EXPECT_EQ(messages->boxes().back().stringId, 1436u);
}

// The root's tags are written whatever its suppress-if-empty text says: a
// file without them would hold several top-level elements, or none.
TEST_F(XmlExportTest, TheRootElementIsNeverSuppressed)
{
    InvoiceReport();
    // Starts past the end of every invoice line, so the field is always empty.
    AddField("Blank", kFieldCharacter, 1, 0, 40, 5); // past the end of every invoice line
    // The cases call WriteXml directly with the table, so the tables are built once up front.
    ASSERT_TRUE(BuildTables()) << Log();
    struct Case {
        const char* what;
        std::function<std::shared_ptr<CVirtualTree>()> tree;
        const char* root;
        std::string expectedBody;
    };
    // Each root gets a single datum, an empty text that is suppressed if empty; removing the other
    // datums also drops the source attribute. The root is written anyway, parsed, and compared
    // whole.
    const std::vector<Case> cases = {
        {"a root with children",
         [this] {
             auto tree = InvoiceTree();
             tree->GetRoot()->GetElement()->RemoveAllDatums();
             tree->GetRoot()->GetElement()->AddDatum(FixedText("Invoices", "", true));
             return tree;
         },
         "Invoices", "<Invoices>" + kInvoiceBody.substr(kInvoiceBody.find("\r\n"))},
        {"a repeating root with children",
         [this] {
             auto tree = InvoiceTree(true);
             tree->GetRoot()->GetElement()->RemoveAllDatums();
             tree->GetRoot()->GetElement()->AddDatum(FixedText("Invoice", "", true));
             return tree;
         },
         "Invoice",
         Crlf({"<Invoice>", "  <Customer>ACME &amp; Sons</Customer>",
               "  <Item qty=\"3\" price=\"12.50\">Widget</Item>", "  <Item qty=\"1\" price=\"7.25\">G&lt;dget</Item>",
               "</Invoice>"})},
        {"a root that is a leaf",
         [] {
             auto tree = std::make_shared<CVirtualTree>(true);
             CElementNode node("Customer");
             node.AddDatum(TextDatum("Customer", 1, "Blank", true));
             CVirtualTreeNode* root = nullptr;
             EXPECT_TRUE(tree->AddNode(&node, nullptr, root));
             return tree;
         },
         "Customer", Crlf({"<Customer></Customer>"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(out);
        CXMLContext context = Context(c.tree());
        CQuietStepHost host;
        ASSERT_TRUE(context.WriteXml(host, &table)) << Log();
        // For the repeating root the first file holds invoice 1001 only.
        const std::string first = ReadBytes(out + "/" + OutputFiles().front());
        ParsedXml parsed(first);
        ASSERT_NE(parsed.Root(), nullptr) << first;
        EXPECT_EQ(ParsedXml::Name(parsed.Root()), c.root);
        EXPECT_EQ(first, Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
                               "<!-- Created by Tarnwick -->"}) +
                             c.expectedBody);
    }
    // Below the root a suppressed element still leaves out its own tags.
    auto tree = InvoiceTree();
    // The first child of the root is the first invoice.
    CVirtualTreeNode* invoice = tree->GetRoot()->GetChildren()->GetHead();
    invoice->GetElement()->RemoveAllDatums();
    invoice->GetElement()->AddDatum(FixedText("Invoice", "", true));
    // The same suppression one level down: the Invoice tags vanish and their children stay under
    // Invoices.
    CXMLContext context = Context(tree, "inner");
    CQuietStepHost host;
    ASSERT_TRUE(context.WriteXml(host, &table)) << Log();
    const std::string inner = ReadBytes(out + "/inner.XML");
    EXPECT_EQ(inner.find("<Invoice"), inner.find("<Invoices")) << inner;
    EXPECT_NE(inner.find("<Customer>Gamma</Customer>"), std::string::npos) << inner;
    // Still one root element, so the file parses.
    EXPECT_NE(ParsedXml(inner).Root(), nullptr);
}

// A line end inside a value or an instruction goes out as CR LF, as every
// line of the file ends; one already CR LF does not gain a second CR.
TEST_F(XmlExportTest, LineEndsInsideValuesGoOutAsCrLf)
{
    InvoiceReport();
    auto tree = InvoiceTree();
    CElementNode note("Note");
    // The bare LF and the CR LF both come out as a single CR LF inside the attribute value.
    note.AddDatum(FixedAttrDatum("a", "x\ny\r\nz"));
    // Every kind of line end, bare CR included, comes out as CR LF.
    note.AddDatum(FixedText("Note", "one\ntwo\r\nthree\rfour\n"));
    CVirtualTreeNode* leaf = nullptr;
    ASSERT_TRUE(tree->AddNode(&note, tree->GetRoot(), leaf));
    CXMLContext context = Context(tree);
    // The line end inside the first instruction splits it over two output lines.
    context.SetProcessingInstructions("<?app one\ntwo?>\r\n<?app three?>");
    ASSERT_TRUE(Export(context)) << Log();
    std::string body = kInvoiceBody;
    // The Note is the root's last child, so it goes just before the closing root tag.
    body.insert(body.rfind("</Invoices>"), "  <Note a=\"x\r\ny\r\nz\">one\r\ntwo\r\nthree\r\nfour\r\n</Note>\r\n");
    const std::string text = ReadBytes(out + "/orders.XML");
    EXPECT_EQ(text, Crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>", "<!-- Created by Tarnwick -->",
                          "<?app one", "two?>", "<?app three?>"}) +
                        body);
    // What a reader takes from the file is the value's text.
    ParsedXml parsed(text);
    const xmlNode* read = ParsedXml::Child(parsed.Root(), "Note");
    // A reader turns each CR LF back into LF.
    EXPECT_EQ(ParsedXml::Text(read), "one\ntwo\nthree\nfour\n");
    // Attribute value normalization turns each line end into a single space.
    EXPECT_EQ(ParsedXml::Attribute(read, "a"), "x y z");
}
