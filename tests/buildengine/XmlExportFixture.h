#pragma once
// Export XML over a real report: the invoice report and its output tree, the
// XML build context, the overwrite question answered from the test, and the
// files and messages an export leaves.

#include "ExtractionFixture.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlExport.h"
#include "core/ShellServices.h"
#include "schema/ElementNode.h"
#include "schema/ElementTree.h"
#include "schema/VirtualTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines joined with CR LF, as the writer ends them.
inline std::string Crlf(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

inline CDatum TextDatum(const std::string& name, int level, const std::string& field, bool suppress = false)
{
    CDatum datum(name, kDatumText);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    datum.SetSuppressIfEmpty(suppress);
    return datum;
}

inline CDatum AttrDatum(const std::string& name, int level, const std::string& field, bool suppress = false)
{
    CDatum datum(name, kDatumAttribute);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    datum.SetSuppressIfEmpty(suppress);
    return datum;
}

inline CDatum FixedAttrDatum(const std::string& name, const std::string& value)
{
    CDatum datum(name, kDatumAttribute);
    datum.SetStaticValue(value);
    return datum;
}

// A shell that answers the overwrite question from a list and counts it; a
// hook runs at each question (tests use it to act just before a file opens).
class AnsweringShell final : public IShellUi {
public:
    std::unique_ptr<IProgressDialog> CreateProgressDialog(std::string_view) override { return nullptr; }
    int ConfirmOverwrite(std::string_view file) override
    {
        asked.emplace_back(file);
        if (onAsk)
            onAsk(std::string(file));
        return answer;
    }
    IBrowserWrapper& Browser() override { std::abort(); }
    int answer = kOverwriteNo;
    std::vector<std::string> asked;
    std::function<void(const std::string&)> onAsk;
};

class XmlExportFixture : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        engine->SetElementTree(&elements);
        shell = std::make_shared<AnsweringShell>();
        previousShell = InstallShellUi(shell);
        out = dir.file("out").string();
    }
    void TearDown() override
    {
        InstallShellUi(previousShell);
        ExtractionFixture::TearDown();
    }

    // Templates 1 (invoices) and 2 (their items, following them) with their fields.
    void InvoiceTemplates()
    {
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
        InvoiceTemplates();
    }

    // Invoices 1001 on, each with the given number of items, 50 lines a page.
    void LargeInvoiceReport(const std::vector<int>& itemsPerInvoice)
    {
        std::vector<std::vector<std::string>> pages(1);
        auto add = [&](std::string line) {
            if (pages.back().size() >= 50)
                pages.emplace_back();
            pages.back().push_back(std::move(line));
        };
        for (size_t i = 0; i < itemsPerInvoice.size(); ++i) {
            add("INVOICE " + std::to_string(1001 + i) + " Customer" + std::to_string(i % 7));
            for (int k = 0; k < itemsPerInvoice[i]; ++k)
                add("  ITEM Part" + std::to_string(k % 1000) + "      " + std::to_string(k % 9 + 1) + "     1.25");
        }
        UseReport(pages);
        InvoiceTemplates();
    }

    // Invoices > Invoice (each invoice) > Customer, Item (each item); with a
    // repeating root, Invoice > Customer, Item.
    static void InvoiceElements(CElementTree& elements, bool repeatingRoot = false)
    {
        CElementTreeItem* parent = nullptr;
        if (!repeatingRoot) {
            CElementNode top("Invoices");
            top.AddDatum(FixedAttrDatum("source", "report"));
            parent = elements.InsertElement(top, nullptr);
        }
        CElementNode invoice("Invoice");
        invoice.SetTrigger(kTriggerPerTemplate, 1);
        invoice.AddDatum(AttrDatum("number", 1, "InvNo"));
        CElementTreeItem* invoiceItem = elements.InsertElement(invoice, parent);
        CElementNode customer("Customer");
        customer.AddDatum(TextDatum("Customer", 1, "Customer"));
        elements.InsertElement(customer, invoiceItem);
        CElementNode item("Item");
        item.SetTrigger(kTriggerPerTemplate, 2);
        item.AddDatum(AttrDatum("qty", 2, "Qty"));
        item.AddDatum(AttrDatum("price", 2, "Price"));
        item.AddDatum(TextDatum("Item", 2, "Item"));
        elements.InsertElement(item, invoiceItem);
    }

    // The writer's own copy of the invoice elements.
    static std::shared_ptr<CVirtualTree> InvoiceTree(bool repeatingRoot = false)
    {
        CElementTree elements;
        InvoiceElements(elements, repeatingRoot);
        auto tree = std::make_shared<CVirtualTree>(true);
        EXPECT_TRUE(CopyElementTree(elements, *tree));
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

    // Extraction and knitting, done before the XML is written.
    bool BuildTables()
    {
        table.SetTablesOutOfDate(true);
        return engine->PopulateLevelTables(-1) && engine->KnitLevelTablesTogether();
    }

    bool Export(CXMLContext& context, IBuildStepHost* host = nullptr)
    {
        if (!BuildTables())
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
        const auto boxes = messages->boxes();
        for (size_t i = mark; i < boxes.size(); ++i)
            ids.push_back(boxes[i].stringId);
        return ids;
    }

    CElementTree elements; // the application's output tree, which export jobs copy
    std::string out;
    size_t mark = 0; // boxes before it are not counted
    std::shared_ptr<AnsweringShell> shell;
    std::shared_ptr<IShellUi> previousShell;
};
