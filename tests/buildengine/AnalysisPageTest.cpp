// The mapping analysis page of an empty mapping and of a sample one: its
// texts, its links and the escaping of names and paths.

#include "WorkDbFixture.h"

#include "buildengine/HtmlBuilder.h"
#include "buildengine/MappingAnalysis.h"
#include "core/WorkFiles.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"
#include "support/PathTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// A plain substring test, so the expected texts must match the page byte for byte, CRLF line ends
// included.
bool Has(const std::string& page, const std::string& text)
{
    return page.find(text) != std::string::npos;
}

// What the XML writer's checks answer, as the test sets it; counts the calls.
struct FakeWriterAnswers {
    // Returned by PrepareForAnalysis; true unless a test says otherwise.
    bool prepared = true;
    // Names handed back by ListZeroRecordTables; the page lists them under the zero-records
    // heading when the tables are built.
    std::vector<std::string> zero;
    // When true the page would say all root templates have zero records; one test checks that this
    // line is absent while it stays false.
    bool allRootsEmpty = false;
    // One list per check; each is copied whole into the matching output argument, replacing what
    // the caller passed in.
    std::vector<std::string> fewer, templatesTwice, fieldsTwice, wrongTemplates, wrongFields, missing, oneToOne;
    bool allOnce = false;
    // Counted by the factory lambda a test installs, not by FakeWriter, so it shows how many
    // writers one page asks for.
    int made = 0;
};

class FakeWriter : public IMappingAnalysis {
public:
    explicit FakeWriter(const FakeWriterAnswers& answers) : m_a(answers) {}
    bool PrepareForAnalysis() override { return m_a.prepared; }
    bool ListZeroRecordTables(std::vector<std::string>& names, bool& allRootsEmpty) override
    {
        names = m_a.zero;
        allRootsEmpty = m_a.allRootsEmpty;
        // The listing always reports success, so only its lists decide what the page shows.
        return true;
    }
    void CheckRecordCounts(std::vector<std::string>& entries) override { entries = m_a.fewer; }
    void CheckRepetitions(std::vector<std::string>& templates, std::vector<std::string>& fields, bool& allOnce) override
    {
        templates = m_a.templatesTwice;
        fields = m_a.fieldsTwice;
        allOnce = m_a.allOnce;
    }
    void CheckMappings(std::vector<std::string>& templates, std::vector<std::string>& fields) override
    {
        templates = m_a.wrongTemplates;
        fields = m_a.wrongFields;
    }
    void CheckMissingRepetitions(std::vector<std::string>& elements) override { elements = m_a.missing; }
    void ListOneToOneRepetitions(std::vector<std::string>& entries) override { entries = m_a.oneToOne; }

private:
    // A reference: the answers must outlive the writer, as the fixture's m_answers does, and later
    // edits to them are seen by a writer already made.
    const FakeWriterAnswers& m_a;
};

class AnalysisPageTest : public WorkDbFixture {
protected:
    // Runs WriteAnalysis on the fixture's inputs and checks that its success matches expected; on
    // failure the returned path must be empty and no text is read.
    std::string Write(bool expected = true)
    {
        std::string path;
        EXPECT_EQ(WriteAnalysis(m_inputs, path), expected);
        if (!expected) {
            EXPECT_TRUE(path.empty());
            return {};
        }
        // The page file is written straight into the private work folder, not a subfolder.
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(m_work.path()));
        return testsupport::readFile(path);
    }

    // Fills one template record with a single sample line; parent, direction and relationship
    // default to -1. With parent 1, direction 1 and relationship 1 the page later calls Line one
    // to many and following; direction 0 makes it say Line precedes Invoice.
    void DefineTemplate(int level, const std::string& name, int parent = -1, int direction = -1,
                        int relationship = -1)
    {
        PlLevel& record = m_levels[level];
        record.SetName(name);
        record.SetNoOfLines(1);
        record.AddSampleLine("sample line of " + name);
        record.SetParent(parent);
        record.SetDirection(direction);
        record.SetRelationship(relationship);
    }

    // Adds a character field read from the given template level; ASSERT_TRUE inside this void
    // helper only returns from the helper, so the test goes on after a failed add.
    void AddReportField(const std::string& name, int level)
    {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, 10, 0, true, level, 0, 0, 10, nullptr, false, nullptr, false);
        ASSERT_TRUE(m_fields.AddField(field));
    }

    // Keeps a raw pointer before ownership moves into m_fields, then compiles the formula against
    // a context over that same table, so "Qty" refers to the report field added earlier.
    void AddFormulaField(const std::string& name, const std::string& formula)
    {
        auto field = std::make_unique<CFormulaField>(name, kFieldCharacter, 20, 0, true);
        CFormulaField* raw = field.get();
        std::unique_ptr<CTableField> owned = std::move(field);
        ASSERT_TRUE(m_fields.AddField(owned));
        CParseContext context(&m_fields);
        ASSERT_TRUE(raw->Compile(formula, &context));
    }

    // A datum of the given kind bound to a field of the given template.
    static CDatum Mapped(const std::string& name, int kind, int level, const std::string& field)
    {
        CDatum datum(name, kind);
        datum.SetLevel(level);
        datum.SetFieldName(field);
        return datum;
    }

    // Templates Invoice (1) and Line (2, one to many, follows), fields of
    // both, and an output tree using some of them:
    //   invoices
    //     invoice   (each Invoice)  @number <- Invoice:Number, @note fixed ""
    //       line    (each Line)     text <- Line:Product, @ref <- Line:Missing
    //       remark  (unmapped)
    void MakeSampleMapping()
    {
        DefineTemplate(1, "Invoice");
        DefineTemplate(2, "Line", 1, 1, 1);
        AddReportField("Number", 1);
        AddReportField("Product", 2);
        AddReportField("Qty", 2);
        AddReportField("Spare", 2);
        // The formula is what makes Qty count as used on the page.
        AddFormulaField("Doubled", "Qty + Qty");

        CElementTreeItem* root = m_tree.InsertElement(CElementNode("invoices"), nullptr);
        CElementNode invoice("invoice");
        invoice.SetTrigger(kTriggerPerTemplate, 1);
        invoice.AddDatum(Mapped("number", kDatumAttribute, 1, "Number"));
        // An attribute with neither a field nor a value: the page lists it as empty fixed text and
        // links to its element, invoices/invoice.
        CDatum note("note", kDatumAttribute);
        invoice.AddDatum(note);
        CElementTreeItem* invoiceItem = m_tree.InsertElement(invoice, root);
        CElementNode line("line");
        line.SetTrigger(kTriggerPerTemplate, 2);
        line.AddDatum(Mapped("line", kDatumText, 2, "Product"));
        // "Missing" is never added as a field, so this datum becomes a bad data item.
        line.AddDatum(Mapped("ref", kDatumAttribute, 2, "Missing"));
        m_tree.InsertElement(line, invoiceItem);
        CElementNode remark("remark");
        // An unmapped element is listed by path; the nodes under it are not visited.
        remark.SetTrigger(kTriggerUnmapped, -1);
        CElementTreeItem* remarkItem = m_tree.InsertElement(remark, invoiceItem);
        m_tree.InsertElement(CElementNode("inside"), remarkItem); // not walked

        // These give the page's "Report:" and "Profile:" lines.
        m_inputs.firstReport = "/reports/invoices.prn";
        m_inputs.document = CAnalysisDocument{};
        m_inputs.document->title = "invoices.pz";
    }

    // The inputs point at fixture members, which live as long as the test, so each test can fill
    // them after SetUp.
    void SetUp() override
    {
        WorkDbFixture::SetUp();
        m_inputs.levels = &m_levels;
        m_inputs.fields = &m_fields;
        m_inputs.tree = &m_tree;
    }

    // m_dir belongs to the base fixture, which is built before this member, so the folder already
    // exists here.
    PrivateWorkFolder m_work{m_dir.path().string()};
    CLevelArray m_levels;
    CReportDB m_fields;
    CElementTree m_tree;
    // mappingAnalysis stays unset unless a test installs a factory, and then the input/output
    // tests are not performed.
    CAnalysisInputs m_inputs;
    FakeWriterAnswers m_answers;
};

// With nothing defined and no document set, the page has no Profile or Validation line, the
// minimum tests fail and the later tests are skipped.
TEST_F(AnalysisPageTest, AnEmptyMappingFailsTheMinimumTests)
{
    const std::string page = Write();
    EXPECT_EQ(page.substr(0, 16), "<html>\r\n<head>\r\n");
    EXPECT_TRUE(Has(page, "<body>\r\n<p>No report is loaded.<br>\r\n</p>\r\n"));
    EXPECT_TRUE(Has(page, "<p>No templates are defined.</p>\r\n"));
    EXPECT_TRUE(Has(page, "<p>The output tree is empty.</p>\r\n"));
    EXPECT_FALSE(Has(page, "Profile:"));
    EXPECT_FALSE(Has(page, "Validation:"));
    EXPECT_TRUE(Has(page, "SUMMARY<ul>\r\n"
                          "<li>Minimum tests: Failed</li>\r\n"
                          "<li>Input/Output Tests: Not performed</li>\r\n"
                          "<li>Table Tests: Not performed</li>\r\n"
                          "</ul>\r\n</body>\r\n</html>\r\n"));
}

TEST_F(AnalysisPageTest, AnUntitledDocumentWithoutValidationOrStylesheet)
{
    // An empty document gives the title "Untitled" and switches off validation and the stylesheet.
    m_inputs.document = CAnalysisDocument{};
    const std::string page = Write();
    EXPECT_TRUE(Has(page, "<p>No report is loaded.<br>\r\nProfile: Untitled<br>\r\n</p>\r\n"));
    EXPECT_TRUE(Has(page, "<p>Validation: Not validating.</p>\r\n"));
    EXPECT_TRUE(Has(page, "<p>Stylesheet: Not including a stylesheet.</p>\r\n"));
}

TEST_F(AnalysisPageTest, FilesThatCannotBeLocatedAreReportedInThePage)
{
    const std::string schema = m_dir.write("orders.xsd", "<schema/>").string();
    // The schema file exists, while the stylesheet path names a file never written, with markup
    // characters in its name.
    CAnalysisDocument document{"p.pz", true, schema, true, (m_dir.path() / "gone<1>.xsl").string()};
    m_inputs.document = document;
    std::string page = Write();
    // Paths appear HTML-escaped and wrapped in &quot; entities, so the expected text escapes them
    // the same way.
    EXPECT_TRUE(Has(page, "<p>Validation: Validating with &quot;" + testsupport::htmlEscaped(schema) + "&quot;.</p>"));
    EXPECT_TRUE(Has(page, "<p>Stylesheet: Cannot access stylesheet &quot;" + testsupport::htmlEscaped(m_dir.path().string())
                              + "/gone&lt;1&gt;.xsl&quot;.</p>"));

    document.validationPath = "missing.dtd";
    document.stylesheetPath = schema;
    m_inputs.document = document;
    page = Write();
    EXPECT_TRUE(Has(page, "<p>Validation: Cannot access validation file or URL  &quot;missing.dtd&quot;.</p>"));
    EXPECT_TRUE(Has(page, "<p>Stylesheet: Including &quot;" + testsupport::htmlEscaped(schema) + "&quot;.</p>"));
    // Missing files are reported in the page only; no message box is raised.
    EXPECT_TRUE(m_messages->boxes().empty());
}

TEST_F(AnalysisPageTest, SampleMappingWithTablesNotBuilt)
{
    MakeSampleMapping();
    // Each call makes a new FakeWriter over the shared answers and counts itself in made.
    m_inputs.mappingAnalysis = [this](const CElementTree&) {
        ++m_answers.made;
        return std::make_unique<FakeWriter>(m_answers);
    };
    // An entry is a template, a dot, then element paths split by commas; a field entry writes
    // Template\Field before the dot.
    m_answers.templatesTwice = {"Invoice.invoices/invoice,invoices/invoice/line"};
    m_answers.fieldsTwice = {"Line\\Product.invoices/invoice/line"};
    // The tables keep their default out-of-date state here, so the table tests are reported as not
    // performed.
    const std::string page = Write();

    EXPECT_TRUE(Has(page, "<p>Report: /reports/invoices.prn<br>\r\nProfile: invoices.pz<br>\r\n</p>"));
    EXPECT_FALSE(Has(page, "No templates are defined."));
    // Minimum tests.
    EXPECT_TRUE(Has(page, "Unmapped content elements<ul>\r\n<li><a href=\"javascript:NotifyHost(175,&quot;"
                          "invoices/invoice/remark&quot;)\">invoices/invoice/remark</a>\r\n</li>\r\n</ul>"));
    EXPECT_FALSE(Has(page, "inside"));
    // The link goes to the attribute's element, while the text names the attribute and says it is
    // one.
    EXPECT_TRUE(Has(page, "Empty fixed text elements or attributes:<ul>\r\n<li><a href=\"javascript:NotifyHost(175,"
                          "&quot;invoices/invoice&quot;)\">invoices/invoice/note (attribute)</a>"));
    EXPECT_TRUE(Has(page, "Bad data items:<ul>\r\n<li>invoices/invoice/line/ref refers to unknown field "
                          "&quot;Missing&quot;</li>\r\n</ul>"));
    // Qty is used by a formula, Doubled and Spare by nothing.
    EXPECT_TRUE(Has(page, "Unused fields:<ul>\r\n<li>Spare</li>\r\n<li>Doubled</li>\r\n</ul>"));
    // Relationship against direction: Line is one to many and follows: fine.
    EXPECT_FALSE(Has(page, "Template Direction Warning"));
    // Tables not built: none of the table sections.
    for (const char* heading : {"The following tables have zero records:", "All root templates have zero records",
                                "Elements whose record count", "Template Relationships Warning",
                                "Test on Template Directions"})
        EXPECT_FALSE(Has(page, heading)) << heading;
    // Writing one page asks for exactly one writer.
    EXPECT_EQ(m_answers.made, 1);
    EXPECT_TRUE(Has(page, "Templates appearing more than once in &quot;Each Occurrence&quot; repetition settings:"
                          "<ul>\r\n<li><a href=\"javascript:NotifyHost(176,&quot;Invoice&quot;)\">Invoice</a> in "
                          "<a href=\"javascript:NotifyHost(175,&quot;invoices/invoice&quot;)\">invoices/invoice</a>, "
                          "<a href=\"javascript:NotifyHost(175,&quot;invoices/invoice/line&quot;)\">"
                          "invoices/invoice/line</a>\r\n</li>\r\n</ul>"));
    // Only the template part of a field entry becomes a link; "\Product" stays plain text.
    EXPECT_TRUE(Has(page, "<li><a href=\"javascript:NotifyHost(176,&quot;Line&quot;)\">Line</a>\\Product in "));
    EXPECT_TRUE(Has(page, "<li>Minimum tests: Warning(s) issued</li>\r\n"
                          "<li>Input/Output Tests: Warning(s) issued</li>\r\n"
                          "<li>Table Tests: Not performed - the tables have not yet been built.</li>"));
}

TEST_F(AnalysisPageTest, SampleMappingWithBuiltTablesRunsTheTableTests)
{
    MakeSampleMapping();
    // Line precedes its parent here, so the settings test warns too.
    m_levels[2].SetDirection(0);
    // With the tables marked built, the table sections appear and draw on the writer's
    // record-count answers.
    m_inputs.tablesOutOfDate = false;
    COleDbWrapper db;
    MakeTable(db, "L1", {"a", "b", "c"}); // lines 10, 20, 30
    MakeTable(db, "L2", {"x"});           // line 10: fewer than its parent, not after it
    m_inputs.mappingAnalysis = [this](const CElementTree&) { return std::make_unique<FakeWriter>(m_answers); };
    // One zero-record table and allRootsEmpty left false: the table is listed, the all-roots line
    // is absent.
    m_answers.zero = {"Note"};
    // A non-empty fewer list brings in the record-count section.
    m_answers.fewer = {"Invoice.invoices/invoice/line"};
    const std::string page = Write();

    EXPECT_TRUE(Has(page, "Template Direction Warning<ul>\r\n<li>The template, Line, has a relationship setting of "
                          "&quot;Many Line(s) for each Invoice&quot; yet its direction setting is &quot;Line precedes "
                          "Invoice in input&quot;.</li>"));
    EXPECT_TRUE(Has(page, "Template Relationships Warning<ul>\r\n<li>Template Line has fewer records than its parent"));
    EXPECT_FALSE(Has(page, "Test on Template Directions"));
    EXPECT_TRUE(Has(page, "The following tables have zero records:<ul>\r\n<li>Note</li>\r\n</ul>"));
    EXPECT_FALSE(Has(page, "All root templates have zero records."));
    EXPECT_TRUE(Has(page, "possibly indicating incorrect repetition settings for themselves or their parent:<ul>"));
    EXPECT_TRUE(Has(page, "<li>Minimum tests: Warning(s) issued</li>\r\n<li>Input/Output Tests: OK</li>\r\n"
                          "<li>Table Tests: Warning(s) issued</li>"));
}

TEST_F(AnalysisPageTest, WithoutTheWritersChecksTheirTestsAreNotPerformed)
{
    MakeSampleMapping();
    // No factory is installed, so the writer's checks never run.
    const std::string page = Write();
    EXPECT_TRUE(Has(page, "<li>Input/Output Tests: Not performed</li>"));
}

TEST_F(AnalysisPageTest, AFailedCopyOfTheTreeLeavesNoPage)
{
    MakeSampleMapping();
    // A factory that yields no writer makes WriteAnalysis fail, and nothing is left in the work
    // folder.
    m_inputs.mappingAnalysis = [](const CElementTree&) { return std::unique_ptr<IMappingAnalysis>(); };
    Write(false);
    EXPECT_TRUE(std::filesystem::is_empty(m_work.path()));
}

TEST_F(AnalysisPageTest, NamesThatLookLikeMarkupOrScriptAreEscaped)
{
    MakeSampleMapping();
    m_levels[1].SetName("Inv\"</a><script>");
    m_inputs.firstReport = "/r/<b>&'.prn";
    m_inputs.mappingAnalysis = [this](const CElementTree&) { return std::make_unique<FakeWriter>(m_answers); };
    // The comma splits the element part into "a\")" and "alert(1)//" before escaping, giving two
    // separate element links, each with its text kept inside one quoted argument.
    m_answers.templatesTwice = {"Inv\"</a><script>.a\"),alert(1)//"};
    m_answers.missing = {"<img src=x>"};
    const std::string page = Write();
    EXPECT_TRUE(Has(page, "<p>Report: /r/&lt;b&gt;&amp;&#39;.prn<br>"));
    EXPECT_TRUE(Has(page, "<li><a href=\"javascript:NotifyHost(176,&quot;Inv\\&quot;\\u003C/a\\u003E\\u003Cscript"
                          "\\u003E&quot;)\">Inv&quot;&lt;/a&gt;&lt;script&gt;</a> in <a href=\"javascript:NotifyHost("
                          "175,&quot;a\\&quot;)&quot;)\">a&quot;)</a>, <a href=\"javascript:NotifyHost(175,&quot;"
                          "alert(1)//&quot;)\">alert(1)//</a>"));
    // Missing-repetition entries are plain list items, HTML-escaped.
    EXPECT_TRUE(Has(page, "<li>&lt;img src=x&gt;</li>"));
    // The only script elements are the page's own.
    EXPECT_EQ(page.find("<script>"), page.rfind("<script>"));
}

// FormatAnalysisLinks rewrites the entry in place into template and element links.
TEST(FormatAnalysisLinks, EntriesBecomeTemplateAndElementLinks)
{
    struct Case {
        std::string entry;
        std::string html;
    } cases[] = {
        {"Invoice.orders/order,orders/item",
         "<a href=\"javascript:NotifyHost(176,&quot;Invoice&quot;)\">Invoice</a> in "
         "<a href=\"javascript:NotifyHost(175,&quot;orders/order&quot;)\">orders/order</a>, "
         "<a href=\"javascript:NotifyHost(175,&quot;orders/item&quot;)\">orders/item</a>"},
        {"Invoice\\Amount.orders/order",
         "<a href=\"javascript:NotifyHost(176,&quot;Invoice&quot;)\">Invoice</a>\\Amount in "
         "<a href=\"javascript:NotifyHost(175,&quot;orders/order&quot;)\">orders/order</a>"},
        {"orders/a , ,orders/b",
         "<a href=\"javascript:NotifyHost(175,&quot;orders/a&quot;)\">orders/a</a>, "
         "<a href=\"javascript:NotifyHost(175,&quot;orders/b&quot;)\">orders/b</a>"},
        {"T.", "<a href=\"javascript:NotifyHost(176,&quot;T&quot;)\">T</a> in "},
    };
    for (const Case& c : cases) {
        std::string entry = c.entry;
        FormatAnalysisLinks(entry);
        EXPECT_EQ(entry, c.html) << c.entry;
    }
}

} // namespace
