// Export XML end to end: a report read into the work file, knitted, and
// written through the XML build context, compared byte for byte.

#include "ExtractionFixture.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlExport.h"
#include "buildengine/XmlFileSeries.h"
#include "buildengine/XmlOutput.h"
#include "buildengine/XmlValidation.h"
#include "core/RecordingMessageService.h"
#include "core/ShellServices.h"
#include "schema/ElementNode.h"
#include "schema/VirtualTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines joined with CR LF, as the writer ends them.
std::string Crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// A shell that answers the overwrite question from a list and counts it.
class AnsweringShell final : public IShellUi {
public:
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view) override { return nullptr; }
    int ConfirmOverwrite(std::string_view file) override
    {
        asked.emplace_back(file);
        return answer;
    }
    IBrowserWrapper& Browser() override { std::abort(); }
    int answer = kOverwriteNo;
    std::vector<std::string> asked;
};

class CancelAfter final : public IBuildStepHost {
public:
    explicit CancelAfter(int checks) : m_limit(checks) {}
    bool IsCancelRequested() const override { return m_limit > 0 && ++m_checks > m_limit; }
    void PostProgressText(std::string) override {}
    void PostProgressRange(long long) override {}
    void PostProgressPos(long long) override {}

private:
    int m_limit;
    mutable int m_checks = 0;
};

CDatum Text(const std::string& name, int level, const std::string& field, bool suppress = false)
{
    CDatum datum(name, kDatumText);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    datum.SetSuppressIfEmpty(suppress);
    return datum;
}

CDatum Attr(const std::string& name, int level, const std::string& field, bool suppress = false)
{
    CDatum datum(name, kDatumAttribute);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    datum.SetSuppressIfEmpty(suppress);
    return datum;
}

CDatum FixedAttr(const std::string& name, const std::string& value)
{
    CDatum datum(name, kDatumAttribute);
    datum.SetStaticValue(value);
    return datum;
}

} // namespace

class XmlExportTest : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        messages = std::make_shared<RecordingMessageService>();
        previousMessages = SetMessageService(messages);
        shell = std::make_shared<AnsweringShell>();
        previousShell = InstallShellUi(shell);
        out = dir.file("out").string();
    }
    void TearDown() override
    {
        InstallShellUi(previousShell);
        SetMessageService(previousMessages);
        ExtractionFixture::TearDown();
    }

    // Invoices with their items, all on one page; items follow their invoice.
    void InvoiceReport(bool withControlCharacter = false)
    {
        UseReport({{
            "INVOICE 1001 ACME & Sons",
            std::string("  ITEM Widget       3    12.50") + (withControlCharacter ? "\x01" : ""),
            "  ITEM G<dget       1     7.25",
            "INVOICE 1002 Beta \xE9t\xE9",
            "  ITEM Sprocket     2     3.00",
            "INVOICE 1003 Gamma",
            "  ITEM Flange      10     1.10",
        }});
        Define(1, "INVOICE", 1);
        PlLevel& item = Define(2, "  ITEM", 1);
        item.SetParent(1);
        item.SetDirection(1);
        item.SetRelationship(1);
        AddField("InvNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Customer", kFieldCharacter, 1, 0, 13, 12);
        AddField("Item", kFieldCharacter, 2, 0, 7, 10);
        AddField("Qty", kFieldNumeric, 2, 0, 18, 3);
        AddField("Price", kFieldNumeric, 2, 0, 22, 8, 8, 2);
    }

    // Invoices > Invoice (each invoice) > Customer, Item (each item).
    std::shared_ptr<CVirtualTree> InvoiceTree(bool repeatingRoot = false)
    {
        auto tree = std::make_shared<CVirtualTree>(true);
        CVirtualTreeNode* root = nullptr;
        CVirtualTreeNode* invoice = nullptr;
        CVirtualTreeNode* leaf = nullptr;
        if (repeatingRoot) {
            CElementNode node("Invoice");
            node.SetTrigger(kTriggerPerTemplate, 1);
            node.AddDatum(Attr("number", 1, "InvNo"));
            EXPECT_TRUE(tree->AddNode(&node, nullptr, invoice));
        } else {
            CElementNode top("Invoices");
            top.AddDatum(FixedAttr("source", "report"));
            EXPECT_TRUE(tree->AddNode(&top, nullptr, root));
            CElementNode node("Invoice");
            node.SetTrigger(kTriggerPerTemplate, 1);
            node.AddDatum(Attr("number", 1, "InvNo"));
            EXPECT_TRUE(tree->AddNode(&node, root, invoice));
        }
        CElementNode customer("Customer");
        customer.AddDatum(Text("Customer", 1, "Customer"));
        EXPECT_TRUE(tree->AddNode(&customer, invoice, leaf));
        CElementNode item("Item");
        item.SetTrigger(kTriggerPerTemplate, 2);
        item.AddDatum(Attr("qty", 2, "Qty"));
        item.AddDatum(Attr("price", 2, "Price"));
        item.AddDatum(Text("Item", 2, "Item"));
        EXPECT_TRUE(tree->AddNode(&item, invoice, leaf));
        return tree;
    }

    CXMLContext Context(std::shared_ptr<CVirtualTree> tree, const std::string& base = "orders")
    {
        CXMLContext context;
        context.SetFolder(out);
        context.SetBaseName(base);
        context.SetTree(std::move(tree));
        return context;
    }

    bool Export(CXMLContext& context, IBuildStepHost* host = nullptr)
    {
        table.SetTablesOutOfDate(true);
        if (!engine->PopulateLevelTables(-1) || !engine->KnitLevelTablesTogether())
            return false;
        CQuietStepHost quiet;
        return context.WriteXml(host ? *host : quiet, &table);
    }

    std::vector<std::string> OutputFiles() const
    {
        std::vector<std::string> names;
        if (std::filesystem::exists(out))
            for (const auto& entry : std::filesystem::directory_iterator(out))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    std::string out;
    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<IMessageService> previousMessages;
    std::shared_ptr<AnsweringShell> shell;
    std::shared_ptr<IShellUi> previousShell;
};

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
    EXPECT_TRUE(messages->boxes().empty());
}
