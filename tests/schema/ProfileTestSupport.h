#pragma once
// Profile tests: a template tree model, a fixture that gives every test the
// process-wide objects as a fresh program has them, and a mapping that holds
// every kind of object a profile stores.

#include "core/InputSettings.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/ReportServices.h"
#include "core/ShellServices.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressField.h"
#include "engine/DisplayField.h"
#include "engine/FieldReferences.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LookupField.h"
#include "engine/ReportDB.h"
#include "engine/SpecialFields.h"
#include "engine/TemplateFieldLists.h"
#include "engine/TemplateTree.h"
#include "engine/VariableInfo.h"
#include "schema/ElementTree.h"
#include "schema/Profile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace profiletest {

using namespace tarnwick;

// Items 1, 2, ... in the order added; each knows its template and children.
class TemplateTreeModel : public ITemplateTree {
public:
    // Appends a node and returns its 1-based id; a parent that tests false makes it a root, so
    // Add(0) gives 1 and Add(1, 1) gives 2 below item 1.
    TreeItem Add(int level, TreeItem parent = kNoTreeItem)
    {
        m_nodes.push_back({level, parent, {}});
        // After push_back the size equals the new node's 1-based id.
        const TreeItem item = m_nodes.size();
        (parent ? m_nodes[parent - 1].children : m_roots).push_back(item);
        return item;
    }
    // Only the first root is returned; later roots are reached through GetNextSiblingItem.
    TreeItem GetRootItem() const override { return m_roots.empty() ? kNoTreeItem : m_roots.front(); }
    // item must be an id returned by Add; it is used as an index without a check.
    TreeItem GetParentItem(TreeItem item) const override { return m_nodes[item - 1].parent; }
    TreeItem GetChildItem(TreeItem item) const override
    {
        const auto& children = m_nodes[item - 1].children;
        return children.empty() ? kNoTreeItem : children.front();
    }
    TreeItem GetNextSiblingItem(TreeItem item) const override
    {
        const TreeItem parent = m_nodes[item - 1].parent;
        const auto& siblings = parent ? m_nodes[parent - 1].children : m_roots;
        const auto at = std::find(siblings.begin(), siblings.end(), item);
        // Searches the parent's children, or the roots, for item; the last sibling or an id not
        // found gives kNoTreeItem.
        return at == siblings.end() || at + 1 == siblings.end() ? kNoTreeItem : *(at + 1);
    }
    // Returns the template number passed to Add, so an item added with -1 reads as having no
    // template, as does the null item.
    int GetItemData(TreeItem item) const override { return item ? m_nodes[item - 1].level : -1; }
    // This lookup and the three edits after it do nothing: find and copy return kNoTreeItem, move
    // returns item, delete ignores its argument.
    TreeItem FindItemByData(TreeItem, int) const override { return kNoTreeItem; }
    TreeItem CopyBranch(TreeItem, TreeItem) override { return kNoTreeItem; }
    TreeItem MoveTemplate(TreeItem item, TreeItem) override { return item; }
    void DeleteItem(TreeItem) override {}

private:
    // One tree item: its template number, its parent, and its children in the order added.
    struct Node {
        int level;
        TreeItem parent;
        std::vector<TreeItem> children;
    };
    // Indexed by item id minus one.
    std::vector<Node> m_nodes;
    // Top-level items in the order added.
    std::vector<TreeItem> m_roots;
};

// The process-wide objects as a fresh program has them, and a recording
// message service; the application's objects (field table, element tree,
// output options) belong to the fixture.
class ProfileFixture : public ::testing::Test {
protected:
    // Resets every global a profile touches, so each test starts as a freshly started program
    // would.
    void SetUp() override
    {
        m_messages = std::make_shared<RecordingMessageService>();
        // The previous service is kept so TearDown can put it back.
        m_savedMessages = SetMessageService(m_messages);
        GetLevelArray().ClearAll();
        GetAddressBlockList().DeleteAll();
        SetNumberDateSettings(NumberDateSettings{});
        GetInputSettings() = CInputSettings{};
        GetInputDoc() = CGInputDoc{};
        // Refills the table with its internal fields only.
        RecreateSpecialFields(fields);
        fields.SetMainTable(true);
        elements.Clear();
        output = ProfileOutputOptions{};
        // The provider captures this fixture; TearDown clears it, so it never outlives the
        // fixture's table.
        SetFieldTableInUseProvider([this] { return &fields; });
    }
    void TearDown() override
    {
        // The provider is cleared first, before anything else is torn down.
        SetFieldTableInUseProvider(nullptr);
        GetLevelArray().ClearAll();
        GetAddressBlockList().DeleteAll();
        SetMessageService(m_savedMessages);
    }

    // Pointers to this fixture's members, valid as long as the fixture lives.
    ProfileTargets Targets()
    {
        ProfileTargets targets;
        targets.fields = &fields;
        targets.templateTree = &templates;
        targets.elementTree = &elements;
        targets.output = &output;
        return targets;
    }

    // The profile text of the live objects (LF line ends).
    std::string WriteText()
    {
        CProfile profile(Targets());
        const std::string path = TempPath("profile-write.pz");
        // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(profile.Save(path));
        std::string text = ReadFileBytes(path);
        std::string plain;
        // Drops only a CR that is directly followed by a LF: "a\r\nb\r" becomes "a\nb\r".
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
                plain += text[i];
        return plain;
    }

    // Returns an empty string when the file cannot be opened, the same as for an empty file.
    static std::string ReadFileBytes(const std::string& path)
    {
        std::string bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            // Reads in 4096-byte blocks until fread returns 0, at end of file or on an error.
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.append(buffer, n);
            std::fclose(file);
        }
        return bytes;
    }

    // Loads a profile text into the live objects; the error message on failure.
    bool LoadText(const std::string& text, std::string* error = nullptr)
    {
        CProfile profile(Targets());
        // The text is opened under the name "profile"; any result other than kProfileOpenOk is
        // reported as not a profile.
        if (profile.OpenText(text, "profile") != kProfileOpenOk) {
            if (error)
                *error = "not a profile";
            return false;
        }
        const bool ok = profile.Load();
        // The error text is filled in after Load even when it succeeds.
        if (error)
            *error = profile.GetErrorMessage();
        return ok;
    }

    // Adds a CRealField laid out on a template by line, offset and width, with a display column
    // two characters wider than the field.
    void AddReal(const char* name, int type, int length, int decimals, int level, int line, int offset, int width,
                 std::unique_ptr<CVariableInfo> rules = nullptr, bool ditto = false, bool hidden = false)
    {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, type, length, decimals, true, level, line, offset, width, nullptr, ditto, std::move(rules), false);
        // An ASSERT here ends only this helper; the calling test keeps running.
        ASSERT_TRUE(fields.AddField(field, -1, width + 2, hidden));
    }
    void AddCalc(std::unique_ptr<CCalcField> calc, int level, int displayWidth, bool hidden = false)
    {
        // The level is set before the field is handed to the table.
        calc->SetLevel(level);
        std::unique_ptr<CTableField> field = std::move(calc);
        ASSERT_TRUE(fields.AddField(field, -1, displayWidth, hidden));
    }

    // Every kind of object a profile holds.
    void BuildFullMapping()
    {
        // Sets non-default values everywhere, so a value lost in the round trip shows as a
        // difference.
        NumberDateSettings numbers;
        numbers.datePattern = "D/M/Y";
        numbers.startYearOffset = 30;
        numbers.decimal = '.';
        SetNumberDateSettings(numbers);
        CInputSettings& input = GetInputSettings();
        input.leadingCharacters = 2;
        input.ignoreFormFeeds = true;
        input.ignoreLowAscii = false;
        input.oemInput = true;
        input.caseSensitiveTraps = false;
        input.pageBreakLine = 66;
        input.holePageLines = 60;
        GetInputDoc().suppressZeroes = true;
        // The \xE9 bytes are above 126, so the file must write them as character references.
        GetInputDoc().nullValueText = "n/a <none> & \xE9t\xE9";
        output.validationFile = "schemas/orders.xsd";
        output.validate = true;
        output.SetStylesheet("style/orders.css", "CSS");
        output.includeStylesheet = true;
        output.processingInstructions = "<?app mode=\"batch\"?>";
        output.includeProcessingInstructions = false;

        CLevelArray& levels = GetLevelArray();
        // Marks a template visible, defines it with its samples, then sets its parent and
        // sequence; an ASSERT inside ends only the lambda.
        auto define = [&](int level, const char* name, const char* mask, std::vector<std::string> samples,
                          int trapLine, int parent, int sequence) {
            PlLevel& record = levels[level];
            record.SetVisible(true);
            ASSERT_TRUE(record.SetDefinition(level, name, mask, static_cast<int>(samples.size()), samples, trapLine,
                                             false, 0, 0));
            record.SetParent(parent);
            record.SetSequence(sequence);
        };
        define(0, "Page Header", "PAGE", {"PAGE     1"}, 0, -1, 1);
        define(1, "Invoice", "INVOICE", {"INVOICE 1234  2024-03-01", "Customer: ACME & Co"}, 0, -1, 2);
        levels[1].SetDirectionName("down");
        levels[1].SetRelationshipName("1/1");
        // The sample holds an embedded CR LF, which the format and order tests follow through the
        // file.
        define(2, "Item", "  99", {"  12 Widgets      3.50\r\nx"}, 0, 1, 3);
        levels[2].SetDirectionName("up");
        levels[2].SetRelationshipName("1/*");
        levels[2].SetSuppressRepeatedRows(true);
        define(3, "Address", "<ZIP>", {"ACME Ltd", "1 Main St", "SPRINGFIELD IL 62701"}, 2, 1, 4);
        // Address is defined a second time, now with the postal flag on, start 12 and length 20.
        ASSERT_TRUE(levels[3].SetDefinition(3, "Address", "<ZIP>", 3,
                                            {"ACME Ltd", "1 Main St", "SPRINGFIELD IL 62701"}, 2, true, 12, 20));
        levels[3].SetRelationshipName("*/1");
        define(4, "Total", "TOTAL", {"   TOTAL  17.50"}, 0, 1, 5);
        levels[4].SetFloating(true);
        // Template 5 is visible but never defined.
        levels[5].SetVisible(true);   // visible but undefined: not written

        // Gives items 1 Page Header (root), 2 Invoice under 1, 3 Item and 4 Address under 2, 5 an
        // item without a template under 1, and 6 Total under 5.
        templates.Add(0);
        const TreeItem invoice = templates.Add(1, 1);
        templates.Add(2, invoice);
        templates.Add(3, invoice);
        templates.Add(-1, 1);            // an item without a template
        templates.Add(4, 5);

        // Notes' rules: start after the "Notes:" text, stop after 2 blank fields.
        std::unique_ptr<CVariableInfo> rules = std::make_unique<CVariableInfo>();
        rules->SetStartType(kStartPreceding);
        rules->SetStartString("Notes:");
        rules->SetStopType(kStopBlankFields);
        rules->SetStopNumber(2);
        // Arguments are name, type, length, decimals, template, line, offset and width.
        AddReal("InvoiceNo", kFieldCharacter, 4, 0, 1, 0, 8, 4);
        AddReal("Customer", kFieldCharacter, 8, 0, 1, 1, 10, 8, nullptr, true);
        AddReal("Qty", kFieldNumeric, 18, 0, 2, 0, 2, 2);
        AddReal("Price", kFieldNumeric, 18, 2, 2, 0, 18, 6, nullptr, false, true);
        AddReal("Notes", kFieldCharacter, 40, 0, 2, 0, 5, 40, std::move(rules));
        AddReal("Addr1", kFieldCharacter, 9, 0, 3, 0, 0, 9);
        AddReal("Addr2", kFieldCharacter, 9, 0, 3, 1, 0, 9);
        AddReal("Addr3", kFieldCharacter, 20, 0, 3, 2, 0, 20);
        AddReal("Total", kFieldNumeric, 18, 2, 4, 0, 10, 6);
        // Total sits on floating template 4, so the floating fields are updated after the real
        // fields exist.
        levels.UpdateFloatingFields(&fields);

        auto formula = std::make_unique<CFormulaField>("Amount", kFieldNumeric, 18, 2, true);
        formula->Compile("Qty * Price", nullptr);
        AddCalc(std::move(formula), 2, 12);
        auto label = std::make_unique<CFormulaField>("Label", kFieldCharacter, 30, 0, true);
        label->Compile("'No. ' + InvoiceNo", nullptr);
        // Label belongs to no template and its display column is hidden.
        AddCalc(std::move(label), kNoLevel, 30, true);
        auto lookup = std::make_unique<CLookupField>("Region", kFieldCharacter, 12, 0, true);
        lookup->SetInputFieldName("Customer");
        // The input and output texts contain < and &, so the writer must escape them.
        lookup->SetTable({"ACME", "Globex <Inc>"}, {"North", "South & East"});
        lookup->SetDefaultText("Unknown");
        lookup->SetCaseSensitive(true);
        lookup->SetMatchBehavior(kMatchPartial);
        lookup->SetNotFoundBehavior(kNotFoundDefault);
        lookup->SetNullAsNotFound(true);
        AddCalc(std::move(lookup), 1, 12);

        auto block = std::make_unique<CAddressBlock>();
        block->SetName("Ship To");
        block->SetFormatFlags(31);
        block->SetLevel(3);
        block->SetInputFieldNames({"Addr1", "Addr2", "Addr3"});
        // The list takes ownership of the block; the returned pointer supplies the id the address
        // fields link to.
        CAddressBlock* added = GetAddressBlockList().Add(std::move(block));
        // City reads output slot 6 of the block and Zip slot 8.
        auto city = std::make_unique<CAddressField>("City", kFieldCharacter, 32, 0, true, added->GetId(), 6);
        AddCalc(std::move(city), 3, 32);
        auto zip = std::make_unique<CAddressField>("Zip", kFieldCharacter, 10, 0, true, added->GetId(), 8);
        AddCalc(std::move(zip), 3, 10);
        added->SetOutputFieldName(6, "City");
        added->SetOutputFieldName(8, "Zip");

        CCriteriaObject criteria;
        criteria.SetExpression("Qty > 0");
        criteria.SetName(NewFilterName());
        // Changing from no filter to this one makes the table create the filter's hidden field.
        ASSERT_TRUE(fields.ApplyFilterChange(nullptr, &criteria));
        // The criteria are copied into Item, which then has its filter switched on.
        levels[2].GetCriteria() = criteria;
        levels[2].SetFilterOn(true);

        // The field table in its settled state, as after a load.
        for (int i = 0; i < fields.GetDisplayFieldCount(); ++i)
            SetDefaultDisplayWidth(fields.GetDisplayFieldAt(i));
        // Runs the fix-ups a load performs, so the built table matches a loaded one.
        RunFixUps();

        CElementNode root("Invoices");
        CElementTreeItem* rootItem = elements.InsertElement(root, nullptr);
        CDatum version("version", kDatumAttribute);
        version.SetStaticValue("1.0 \"final\"");
        version.SetDatatype("string");
        rootItem->GetNode().AddDatum(version);
        CElementNode invoiceNode("Invoice");
        invoiceNode.SetTrigger(kTriggerPerTemplate, 1);
        CDatum number("no", kDatumAttribute);
        number.SetLevel(1);
        number.SetFieldName("InvoiceNo");
        number.SetSuppressIfEmpty(true);
        invoiceNode.AddDatum(number);
        CElementTreeItem* invoiceItem = elements.InsertElement(invoiceNode, rootItem);
        CElementNode customer("Customer");
        customer.SetTrigger(kTriggerPerKeyValue, 1, {"Customer", "Region"});
        CDatum text("Customer", kDatumText);
        text.SetLevel(1);
        text.SetFieldName("Customer");
        customer.AddDatum(text);
        elements.InsertElement(customer, invoiceItem);
        CElementNode item("Item");
        item.SetTrigger(kTriggerPerTemplate, 2);
        CDatum amount("Item", kDatumText);
        amount.SetLevel(2);
        amount.SetFieldName("Amount");
        amount.SetDatatype("decimal");
        item.AddDatum(amount);
        // Given no level, field or value.
        CDatum empty("note", kDatumAttribute);   // a fixed attribute with no value
        item.AddDatum(empty);
        elements.InsertElement(item, invoiceItem);
        CElementNode unmapped("Extra");
        unmapped.SetTrigger(kTriggerUnmapped, -1);
        elements.InsertElement(unmapped, rootItem);
        // A second top-level element is not stored.
        elements.InsertElement(CElementNode("Second"), nullptr);
    }

    // A fixed 8-character name, so the saved text is the same on every run.
    static std::string NewFilterName() { return "0000ABCD"; }

    void RunFixUps()
    {
        // The steps run in this order: validate address blocks, reparse every formula, rebuild the
        // template field lists, then update floating fields.
        for (int i = 0; i < GetAddressBlockList().GetCount(); ++i)
            GetAddressBlockList().GetAt(i)->Validate(&fields);
        ReparseAllFormulas(fields);
        RebuildTemplateFieldLists(GetLevelArray(), &fields);
        GetLevelArray().UpdateFloatingFields(&fields);
    }

    // Forgets the live mapping as a new, empty profile would.
    void ClearLive()
    {
        // Unlike SetUp, this keeps the message service, the main-table flag, the provider and the
        // template tree model, so a later save walks the same tree.
        GetLevelArray().ClearAll();
        GetAddressBlockList().DeleteAll();
        RecreateSpecialFields(fields);
        elements.Clear();
        output = ProfileOutputOptions{};
        SetNumberDateSettings(NumberDateSettings{});
        GetInputSettings() = CInputSettings{};
        GetInputDoc() = CGInputDoc{};
    }

    // The field table the provider and Targets hand out.
    CReportDB fields;
    TemplateTreeModel templates;
    CElementTree elements;
    ProfileOutputOptions output;
    // Records each message box, so tests can check its string id and text.
    std::shared_ptr<RecordingMessageService> m_messages;
    std::shared_ptr<IMessageService> m_savedMessages;

    // A path in the test's own folder: test programs of several builds may
    // run at once on one machine.
    std::string TempPath(const std::string& name) const { return m_files.file(name).string(); }

private:
    // Each fixture instance gets its own folder, which TempPath builds its paths in.
    testsupport::TempDir m_files;
};

} // namespace profiletest
