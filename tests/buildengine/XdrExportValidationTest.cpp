// Export XML with validation against an XDR schema: the schemas the XDR
// reader is tested with, each with an export that matches it (written and
// kept) and one that does not (refused, no file left, the message shown).

#include "XmlExportFixture.h"
#include "support/PathTexts.h"
#include "support/XdrSchemas.h"

using namespace tarnwick;

namespace {

class XdrExportValidationTest : public XmlExportFixture {
protected:
    static CDatum FixedText(const std::string& name, const std::string& value)
    {
        CDatum datum(name, kDatumText);
        datum.SetStaticValue(value);
        return datum;
    }

    CElementTreeItem* Add(CElementTree& tree, const std::string& name, CElementTreeItem* parent,
                          std::initializer_list<CDatum> datums, int trigger = kTriggerOnce, int level = -1)
    {
        CElementNode node(name);
        for (const CDatum& datum : datums)
            node.AddDatum(datum);
        node.SetTrigger(trigger, level);
        CElementTreeItem* item = tree.InsertElement(node, parent);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }

    // Exports the tree with validation against the schema; true when the
    // export succeeded.
    bool ExportChecked(CElementTree& source, const std::string& schema, IBuildStepHost* host = nullptr)
    {
        mark = messages->boxes().size();
        auto tree = std::make_shared<CVirtualTree>(true);
        EXPECT_TRUE(CopyElementTree(source, *tree));
        CXMLContext context = Context(tree);
        context.SetSchema(schema, true);
        return Export(context, host);
    }

    void ExpectKept()
    {
        EXPECT_EQ(OutputFiles(), std::vector<std::string>{"orders.XML"});
        EXPECT_TRUE(MessageIds().empty());
    }
    void ExpectRefused()
    {
        EXPECT_TRUE(OutputFiles().empty());
        EXPECT_EQ(MessageIds(), std::vector<unsigned>{1440});
    }
};

TEST_F(XdrExportValidationTest, DeclarationsSchema)
{
    InvoiceReport();
    const std::string schema = dir.write("decl.xdr", Xdr(kXdrDeclarations)).string();
    // a > m (each invoice) > t, b (each item); the ID is fixed or the invoice number.
    auto build = [&](CElementTree& tree, const CDatum& id) {
        CElementTreeItem* root = Add(tree, "a", nullptr, {id});
        CElementTreeItem* invoice = Add(tree, "m", root, {}, kTriggerPerTemplate, 1);
        Add(tree, "t", invoice, {TextDatum("t", 1, "Customer")});
        Add(tree, "b", invoice, {AttrDatum("qty", 2, "Qty"), TextDatum("b", 2, "Item")}, kTriggerPerTemplate, 2);
    };

    CElementTree valid;
    build(valid, FixedAttrDatum("id", "invoices"));
    ASSERT_TRUE(ExportChecked(valid, schema)) << Log();
    ExpectKept();
    const std::string text = ReadBytes(out + "/orders.XML");
    EXPECT_NE(text.find("<a xmlns=\"x-schema:" + testsupport::xmlEscaped(testsupport::fileUrl(schema)) + "\" id=\"invoices\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<t>Gamma</t>"), std::string::npos) << text;
    // What the stand-in checks more loosely is named in the log.
    EXPECT_NE(Log().find("\"b\" is named but not declared"), std::string::npos) << Log();
    EXPECT_NE(Log().find("open content model"), std::string::npos) << Log();

    // An invoice number is no XML name, so no ID.
    std::filesystem::remove_all(out);
    CElementTree invalid;
    build(invalid, AttrDatum("id", 1, "InvNo"));
    EXPECT_FALSE(ExportChecked(invalid, schema));
    ExpectRefused();
    EXPECT_NE(Log().find("'1001' is not a valid value of the atomic type 'xs:ID'"), std::string::npos) << Log();
}

TEST_F(XdrExportValidationTest, OrdersSchema)
{
    InvoiceReport();
    const std::string schema = dir.write("orders.xdr", Xdr(kXdrOrders)).string();
    // order > customer, line > order (each invoice) > customer, line (each item); pay > card or
    // the given payment element.
    auto build = [&](CElementTree& tree, const std::string& payment) {
        CElementTreeItem* root = Add(tree, "order", nullptr, {FixedAttrDatum("no", "all")});
        Add(tree, "customer", root, {FixedText("customer", "everyone")});
        CElementTreeItem* line = Add(tree, "line", root, {});
        CElementTreeItem* order = Add(tree, "order", line, {AttrDatum("no", 1, "InvNo")}, kTriggerPerTemplate, 1);
        Add(tree, "customer", order, {TextDatum("customer", 1, "Customer")});
        Add(tree, "line", order, {AttrDatum("item", 2, "Item")}, kTriggerPerTemplate, 2);
        CElementTreeItem* pay = Add(tree, "pay", root, {});
        Add(tree, payment, pay, {FixedText(payment, "visa")});
    };

    CElementTree valid;
    build(valid, "card");
    ASSERT_TRUE(ExportChecked(valid, schema)) << Log();
    ExpectKept();
    const std::string text = ReadBytes(out + "/orders.XML");
    EXPECT_NE(text.find("<order no=\"1002\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<card>visa</card>"), std::string::npos) << text;

    // "cheque" is no element type of the schema.
    std::filesystem::remove_all(out);
    CElementTree invalid;
    build(invalid, "cheque");
    EXPECT_FALSE(ExportChecked(invalid, schema));
    ExpectRefused();
    EXPECT_NE(Log().find("cheque': No matching global element declaration"), std::string::npos) << Log();
}

} // namespace

namespace {

// A job cancelled once its file is written whole: only the file's check
// sees the cancel. Until the check passes, the file is written under another
// name beside its own, or under none (an open file of the folder); the
// writer looks once more before it hands the file to the check.
class CancelWhenOrdersWritten final : public IBuildStepHost {
public:
    explicit CancelWhenOrdersWritten(std::string path) : m_path(std::move(path)) {}
    bool IsCancelRequested() const override
    {
        if (!WrittenWhole())
            return false;
        return m_looksSinceWritten++ > 0;
    }
    void PostProgressText(std::string) override {}
    void PostProgressRange(long long) override {}
    void PostProgressPos(long long) override {}

private:
    bool WrittenWhole() const
    {
        // The system names an open file by its real path: a folder reached
        // through a link is compared as resolved.
        std::error_code error;
        const std::string folder =
            std::filesystem::weakly_canonical(std::filesystem::path(m_path).parent_path(), error).string() + "/";
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
            if (error || target.rfind(folder, 0) != 0)
                continue;
            const std::string text = testsupport::readFile(entry.path().string());
            const std::string end = "\n</order>\r\n";
            if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0)
                return true;
        }
        return false;
    }

    std::string m_path;
    mutable int m_looksSinceWritten = 0;
};

} // namespace

TEST_F(XdrExportValidationTest, CancellingTheJobStopsTheCheck)
{
    InvoiceReport();
    const std::string schema = dir.write("orders.xdr", Xdr(kXdrOrders)).string();
    // order > customer, line > order (each invoice) > customer; pay > cash.
    CElementTree tree;
    CElementTreeItem* root = Add(tree, "order", nullptr, {});
    Add(tree, "customer", root, {FixedText("customer", "everyone")});
    CElementTreeItem* line = Add(tree, "line", root, {});
    CElementTreeItem* order = Add(tree, "order", line, {AttrDatum("no", 1, "InvNo")}, kTriggerPerTemplate, 1);
    Add(tree, "customer", order, {TextDatum("customer", 1, "Customer")});
    Add(tree, "cash", Add(tree, "pay", root, {}), {});
    CancelWhenOrdersWritten host(out + "/orders.XML");
    EXPECT_FALSE(ExportChecked(tree, schema, &host));
    // The user knows why: no message.
    EXPECT_TRUE(MessageIds().empty()) << ::testing::PrintToString(MessageIds());
    EXPECT_NE(Log().find("Validation of " + out + "/orders.XML was cancelled"), std::string::npos) << Log();
}
