// The analysis page of a mapping over a real report whose tables were built
// into the work file: the XML writer's template-set, repetition and table
// checks report what they find, and a page that cannot be written gives way
// to the built-in one.

#include "XmlExportFixture.h"

#include "buildengine/XmlOutputAnalysis.h"
#include "core/WorkFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Looks for the fragment anywhere in the page, so a heading check holds wherever the text stands,
// and a match on a whole list item also checks the line breaks around it.
bool Has(const std::string& page, const std::string& text)
{
    return page.find(text) != std::string::npos;
}

// Builds the three summary verdict lines as the page writes them, joined by CRLF, so one match
// checks all three verdicts in their order.
std::string Summary(const char* minimum, const char* inputOutput, const char* tables)
{
    return std::string("<li>Minimum tests: ") + minimum + "</li>\r\n<li>Input/Output Tests: " + inputOutput +
           "</li>\r\n<li>Table Tests: " + tables + "</li>";
}

// The path is written twice: once inside the script call, quoted with &quot; because it sits
// inside an attribute, and once as the link's visible text. TemplateLink differs only in the
// number it passes.
std::string ElementLink(const std::string& path)
{
    return "<a href=\"javascript:NotifyHost(175,&quot;" + path + "&quot;)\">" + path + "</a>";
}

std::string TemplateLink(const std::string& name)
{
    return "<a href=\"javascript:NotifyHost(176,&quot;" + name + "&quot;)\">" + name + "</a>";
}

// Helpers that set up a report, its templates and an element tree, then write and read back the
// analysis page.
class XmlOutputAnalysisTest : public XmlExportFixture {
protected:
    // The invoice report (with any further lines) and its two templates,
    // named and with sample lines, so that templates count as defined.
    void Report(const std::vector<std::string>& lines = {}, const std::vector<std::string>& extra = {})
    {
        // An empty lines list takes the default report: three invoices holding four items in all.
        // The extra lines are added after it, so a test can keep the default and append one line,
        // such as "TOTAL 42.00".
        std::vector<std::string> page = lines;
        if (page.empty())
            page = {"INVOICE 1001 ACME & Sons",   "  ITEM Widget       3    12.50", "  ITEM Gadget       1     7.25",
                    "INVOICE 1002 Beta",          "  ITEM Sprocket     2     3.00", "INVOICE 1003 Gamma",
                    "  ITEM Flange      10     1.10"};
        page.insert(page.end(), extra.begin(), extra.end());
        // The lines go in as a single page. The path is kept so that Analyse can pass it as the
        // first report.
        reportPath = UseReport({page});
        InvoiceTemplates();
        Name(1, "Invoice");
        Name(2, "Item");
    }

    static void Name(int level, const std::string& name)
    {
        // Each named template also gets one sample line, "sample of " plus its name, which is what
        // lets it count as defined.
        PlLevel& record = GetLevelArray()[level];
        record.SetName(name);
        record.AddSampleLine("sample of " + name);
    }

    // A third template: a root one of its own, or a child of Invoice.
    void ThirdTemplate(const std::string& mask, const std::string& name, int parent = -1, int relationship = -1)
    {
        // A parent below zero gives direction -1 and a root template. A parent of zero or more
        // gives direction 1. For example, ThirdTemplate("  NOTE", "Note", 1, 1) makes Note a child
        // of Invoice, while ThirdTemplate("TOTAL", "Total") is a root.
        PlLevel& record = Define(3, mask, 1);
        record.SetParent(parent);
        record.SetDirection(parent >= 0 ? 1 : -1);
        record.SetRelationship(relationship);
        Name(3, name);
        AddField("Amount", kFieldNumeric, 3, 0, 6, 5, 5, 2);
    }

    CElementTreeItem* Find(const std::string& path) const { return elements.FindPath(path); }

    // By default an element repeats once, has no template level and has no keys. A null parent
    // puts it at the top. The inserted item is returned, so calls can nest, as Add(Add(nullptr,
    // "Invoices"), "Item", ...) does.
    CElementTreeItem* Add(CElementTreeItem* parent, const std::string& name, int trigger = kTriggerOnce,
                          int level = -1, std::vector<std::string> keys = {})
    {
        CElementNode node(name);
        node.SetTrigger(trigger, level, keys);
        return elements.InsertElement(node, parent);
    }

    std::string Analyse()
    {
        CAnalysisInputs inputs;
        inputs.firstReport = reportPath;
        inputs.document = CAnalysisDocument{};
        inputs.document->title = "invoices.pz";
        // The page must be written and must land in the work folder. If either check fails, the
        // test goes on and still reads whatever path came back.
        const std::string path = WriteAnalysisPage(*engine, inputs);
        EXPECT_NE(path, kNoAnalysisPage);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(GetWorkFolder()));
        return testsupport::readFile(path);
    }

    // Every element's name, trigger and data items with their sources, and
    // whether a writer's tree still points at it.
    std::string Mapping() const
    {
        // A text snapshot, one line per element. A datum "number" at level 1, on field InvNo, with
        // no static value, adds "number=1InvNo,". The snapshot is taken before and after Analyse
        // to show the page leaves the mapping as it was.
        std::string text;
        elements.ForEachItem([&](CElementTreeItem& item) {
            const CElementNode& node = item.GetNode();
            text += node.GetName() + "/" + std::to_string(node.GetTriggerMode()) +
                    (node.GetVirtualNode() ? "/linked" : "") + ":";
            for (const auto& datum : node.GetDatums())
                text += datum->GetName() + "=" + std::to_string(datum->GetLevel()) + datum->GetFieldName() +
                        datum->GetStaticValue() + ",";
            text += "\n";
        });
        return text;
    }

    // The tables built as a finished build job leaves them: up to date.
    bool Build()
    {
        // On success the tables are marked up to date. While they are marked out of date, the page
        // skips its table tests, as TablesNotBuiltLeaveOnlyTheTableTestsUndone shows.
        if (!BuildTables())
            return false;
        table.SetTablesOutOfDate(false);
        return true;
    }

    // Set by Report and read by Analyse and by APageThatCannotBeWrittenGivesTheBuiltInPage.
    std::string reportPath;
};

TEST_F(XmlOutputAnalysisTest, ASoundMappingWithBuiltTablesPassesEveryTest)
{
    Report();
    InvoiceElements(elements);
    ASSERT_TRUE(Build());
    const std::string page = Analyse();
    EXPECT_TRUE(Has(page, Summary("OK", "OK", "OK"))) << page;
    // None of the warning headings of the writer's or the table checks may appear on a passing
    // page.
    for (const char* heading : {"zero records", "Elements whose record count", "should not be mapped",
                                "more than once", "Additional repetitions", "one-to-one", "All repetitions"})
        EXPECT_FALSE(Has(page, heading)) << heading;
}

TEST_F(XmlOutputAnalysisTest, TheWritersChecksReadTheirResults)
{
    // Each case builds its own report and mapping. It lists page fragments that must appear, and
    // the two verdicts it expects. The minimum-tests verdict is not checked per case.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> expected; // fragments of the page
        const char* inputOutput;
        const char* tables;
    };
    const Case cases[] = {
        {"two elements repeating on one template",
         [this] {
             Report();
             InvoiceElements(elements);
             // Item already repeats once per Item record under Invoice, so a sibling Line on the
             // same template puts Item in two "Each Occurrence" settings.
             Add(Find("Invoices/Invoice"), "Line", kTriggerPerTemplate, 2);
         },
         {"Templates appearing more than once in &quot;Each Occurrence&quot; repetition settings:<ul>\r\n<li>" +
          TemplateLink("Item") + " in " + ElementLink("Invoices/Invoice/Item") + ", " +
          ElementLink("Invoices/Invoice/Line") + "\r\n</li>\r\n</ul>"},
         "Warning(s) issued", "OK"},
        {"two elements repeating on one key field",
         [this] {
             Report();
             InvoiceElements(elements);
             Add(Find("Invoices"), "ByCustomer", kTriggerPerKeyValue, 1, {"Customer"});
             // Two siblings repeat on the distinct values of Invoice's Customer field, so that
             // field is listed once with both elements.
             Add(Find("Invoices"), "Customers", kTriggerPerKeyValue, 1, {"Customer"});
         },
         {"Fields appearing more than once in &quot;Distinct Values&quot; repetition settings:<ul>\r\n<li>" +
          TemplateLink("Invoice") + "\\Customer in " + ElementLink("Invoices/ByCustomer") + ", " +
          ElementLink("Invoices/Customers") + "\r\n</li>"},
         "Warning(s) issued", "OK"},
        {"nothing repeats",
         [this] {
             Report();
             CElementNode top("Invoices");
             top.AddDatum(AttrDatum("first", 1, "InvNo"));
             // A single top element with a datum and no repetition of any kind: the page says so
             // and warns.
             elements.InsertElement(top, nullptr);
         },
         {"<p>All repetitions are set to once per parent or unmapped. Please change appropriate repetition "
          "settings.</p>"},
         "Warning(s) issued", "OK"},
        {"a template that no template set holds",
         [this] {
             Report({}, {"TOTAL 42.00"});
             // TOTAL is a root template of its own, beside Invoice. Both its repetition and its
             // Amount field are reported as not to be mapped to the Total element.
             ThirdTemplate("TOTAL", "Total");
             InvoiceElements(elements);
             CElementNode total("Total");
             total.SetTrigger(kTriggerPerTemplate, 3);
             total.AddDatum(TextDatum("Total", 3, "Amount"));
             elements.InsertElement(total, Find("Invoices"));
         },
         {"These templates should not be mapped to these elements&#39; repetitions:<ul>\r\n<li>Total to Total</li>",
          "These fields should not be mapped to these elements:<ul>\r\n<li>Total:Amount to Total</li>"},
         "Warning(s) issued", "OK"},
        {"a repetition whose template lies in two sets",
         [this] {
             Report();
             // Note is a one-to-many child of Invoice whose mask matches no line. Invoice is
             // mapped alone under Invoices, and both elements are listed as needing further
             // repetitions.
             ThirdTemplate("  NOTE", "Note", 1, 1);
             CElementTreeItem* top = Add(nullptr, "Invoices");
             CElementNode invoice("Invoice");
             invoice.SetTrigger(kTriggerPerTemplate, 1);
             invoice.AddDatum(AttrDatum("number", 1, "InvNo"));
             elements.InsertElement(invoice, top);
         },
         {"Additional repetitions needed beyond the ones set for the following elements:<ul>\r\n"
          "<li>Invoice</li>\r\n<li>Invoices</li>\r\n</ul>"},
         "Warning(s) issued", "Warning(s) issued"}, // Note has no records, fewer than Invoice
        {"a repetition on a one-to-one template",
         [this] {
             Report();
             // Relationship 0 makes Item one-to-one with Invoice. The per-record repetition that
             // InvoiceElements sets on Item is then reported.
             GetLevelArray()[2].SetRelationship(0);
             InvoiceElements(elements);
         },
         {"should not be used in the following elements&#39; repetition settings:<ul>\r\n<li>Item in Item</li>"},
         "Warning(s) issued", "Warning(s) issued"},
        {"an element with fewer records than the one above it",
         [this] {
             Report();
             // Invoice is nested under Item: three invoice records fall under an element with four
             // item records, so Invoice is listed as having fewer records than its parent.
             CElementTreeItem* item = Add(Add(nullptr, "Invoices"), "Item", kTriggerPerTemplate, 2);
             CElementNode invoice("Invoice");
             invoice.SetTrigger(kTriggerPerTemplate, 1);
             invoice.AddDatum(AttrDatum("number", 1, "InvNo"));
             elements.InsertElement(invoice, item);
         },
         {"possibly indicating incorrect repetition settings for themselves or their parent:<ul>\r\n<li>" +
          TemplateLink("Invoice") + " in " + ElementLink("Invoices/Item/Invoice") + "\r\n</li>\r\n</ul>"},
         "OK", "Warning(s) issued"},
        {"a template without records",
         [this] {
             Report();
             // No default report line starts with GRAND, so the Total table is built empty. It is
             // listed both as a zero-record table and as an element with fewer records than
             // Invoices.
             ThirdTemplate("GRAND", "Total");
             InvoiceElements(elements);
             CElementNode total("Total");
             total.SetTrigger(kTriggerPerTemplate, 3);
             total.AddDatum(TextDatum("Total", 3, "Amount"));
             elements.InsertElement(total, Find("Invoices"));
         },
         {"The following tables have zero records:<ul>\r\n<li>Total</li>\r\n</ul>",
          "possibly indicating incorrect repetition settings for themselves or their parent:<ul>\r\n<li>" +
              TemplateLink("Total") + " in " + ElementLink("Invoices/Total") + "\r\n</li>"},
         "Warning(s) issued", "Warning(s) issued"},
        {"no root template has records",
         [this] {
             // The one report line matches neither template, so the Invoice and Item tables are
             // both empty. Every root template then has no records, which the page reports
             // separately.
             Report({"NOTHING TO SEE"});
             InvoiceElements(elements);
         },
         {"The following tables have zero records:<ul>\r\n<li>Invoice</li>\r\n<li>Item</li>\r\n</ul>\r\n<p>All root "
          "templates have zero records. XML can not be generated when all the root templates have zero "
          "records.</p>"},
         "OK", "Warning(s) issued"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Elements, templates, fields and open files are all cleared before each case, so one
        // case's report or mapping cannot reach the next.
        elements.Clear();
        GetLevelArray().ClearAll();
        table.RemoveAllFields();
        files.CloseAll();
        c.arrange();
        ASSERT_TRUE(Build());
        const std::string before = Mapping();
        const std::string page = Analyse();
        // The analysis must work on a copy of the element tree: trigger modes, linked markers and
        // datum sources must read the same afterwards.
        EXPECT_EQ(Mapping(), before) << "the checks run on a copy";
        for (const std::string& fragment : c.expected)
            EXPECT_TRUE(Has(page, fragment)) << fragment << "\n---\n" << page;
        // Only the input/output and table verdicts are matched here, together and in their order.
        EXPECT_TRUE(Has(page, "<li>Input/Output Tests: " + std::string(c.inputOutput) + "</li>\r\n<li>Table Tests: " +
                                  c.tables + "</li>"))
            << page;
    }
}

TEST_F(XmlOutputAnalysisTest, TablesNotBuiltLeaveOnlyTheTableTestsUndone)
{
    Report();
    InvoiceElements(elements);
    Add(Find("Invoices/Invoice"), "Line", kTriggerPerTemplate, 2);
    ASSERT_TRUE(Build());
    // The flag is set after a successful build, so the table checks see tables that exist but are
    // marked stale.
    table.SetTablesOutOfDate(true); // a template changed since
    const std::string page = Analyse();
    EXPECT_TRUE(Has(page, "Templates appearing more than once in &quot;Each Occurrence&quot;"));
    // With the table tests not run, no zero-record heading may appear, even though the repetition
    // check still runs.
    EXPECT_FALSE(Has(page, "zero records"));
    EXPECT_TRUE(Has(page, Summary("OK", "Warning(s) issued", "Not performed - the tables have not yet been built.")));
}

TEST_F(XmlOutputAnalysisTest, APageThatCannotBeWrittenGivesTheBuiltInPage)
{
    Report();
    InvoiceElements(elements);
    ASSERT_TRUE(Build());
    CAnalysisInputs inputs;
    inputs.firstReport = reportPath;

    // The output tree cannot be copied: the page begun is not left behind.
    CAnalysisInputs noCopy = inputs;
    // The factory returns an empty pointer, so the analysis has no copy of the mapping to check.
    noCopy.mappingAnalysis = [](const CElementTree&) { return std::unique_ptr<IMappingAnalysis>(); };
    EXPECT_EQ(WriteAnalysisPage(*engine, noCopy), kNoAnalysisPage);
    // No .HTM file may be left in the work folder after the failed write.
    for (const auto& entry : std::filesystem::directory_iterator(GetWorkFolder()))
        EXPECT_NE(entry.path().extension(), ".HTM") << entry.path();

    // The work folder takes no new file.
    const std::filesystem::path folder = GetWorkFolder();
    const std::filesystem::path away = folder.string() + ".away";
    // With the folder renamed away, the page cannot be created. The folder is renamed back even if
    // the expectation before that fails, because EXPECT does not end the test.
    std::filesystem::rename(folder, away);
    EXPECT_EQ(WriteAnalysisPage(*engine, inputs), kNoAnalysisPage);
    std::filesystem::rename(away, folder);
    // After both failures the engine must be left idle.
    EXPECT_TRUE(engine->IsIdle());
}

} // namespace
