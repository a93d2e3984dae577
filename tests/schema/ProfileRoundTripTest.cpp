// A profile with every kind of object is written, read back and written
// again byte for byte, and what is read back is the mapping that was written.

#include "ProfileTestSupport.h"

#include <fstream>

using namespace profiletest;

namespace {

// Gives the round-trip tests their own suite name while sharing ProfileFixture's reset globals and
// BuildFullMapping.
class ProfileRoundTrip : public ProfileFixture {};

// Counts occurrences of what in text, overlapping ones included, because each search resumes one
// byte past the previous hit.
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    // For example, Count("aaa", "aa") finds hits at 0 and 1 and returns 2.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Save, forget, load, save again: byte equality of the two files shows each written value is read
// back into a state that writes identically.
TEST_F(ProfileRoundTrip, EveryKindOfObjectIsWrittenReadAndWrittenAgainByteForByte)
{
    BuildFullMapping();
    const std::string firstPath = TempPath("profile-first.pz");
    const std::string secondPath = TempPath("profile-second.pz");
    // The temporary CProfile writes the objects BuildFullMapping set up into the first file.
    ASSERT_TRUE(CProfile(Targets()).Save(firstPath));
    // Clearing before the load makes the second save depend only on what was read from the first
    // file, not on leftovers from the build.
    ClearLive();
    {
        // The reader lives only inside this block; the second save uses a fresh CProfile over the
        // same targets.
        CProfile reader(Targets());
        // Open must report kProfileOpenOk before Load is tried; a failing Load prints its error
        // message.
        ASSERT_EQ(reader.Open(firstPath), kProfileOpenOk);
        ASSERT_TRUE(reader.Load()) << reader.GetErrorMessage();
    }
    ASSERT_TRUE(CProfile(Targets()).Save(secondPath));
    const std::string first = ReadFileBytes(firstPath);
    EXPECT_EQ(first, ReadFileBytes(secondPath));
    // Save, load and second save together put up no message box.
    EXPECT_TRUE(m_messages->boxes().empty());
    // Every kind made it into the text.
    for (const char* tag : {"<settings>", "<page_setup>", "<zip>", "<is_float>Y</is_float>", "<filter>",
                            "<suppress_repeated_rows>Y</suppress_repeated_rows>", "<address_block>",
                            "<variable_info>", "<float>", "<lookup_field>", "<address_field>", "<expression>",
                            "<memo>M</memo>", "<element_tree>", "<trigger>", "<key_field>", "<datum>",
                            "<stylesheet_type>css</stylesheet_type>", "<pi_text>"})
        EXPECT_NE(first.find(tag), std::string::npos) << tag;
}

// Checks the exact header and trailer, that every byte is below 127, that every LF follows a CR,
// and the indent of one space per nesting depth.
TEST_F(ProfileRoundTrip, TheFileIsSevenBitTextWithCrLfLinesOneBlankPerDepth)
{
    BuildFullMapping();
    CProfile profile(Targets());
    const std::string path = TempPath("profile-format.pz");
    ASSERT_TRUE(profile.Save(path));
    const std::string bytes = ReadFileBytes(path);
    // rfind(prefix, 0) returns 0 only when the file begins with prefix, so this pins the first
    // four lines, with their one- and two-space indents, exactly.
    EXPECT_EQ(bytes.rfind("<profile>\r\n <version>1.00</version>\r\n <settings>\r\n  <date_pattern>D/M/Y</date_pattern>\r\n", 0),
              0u);
    // "</profile>\r\n" is 12 bytes, so the file must end with the closing tag and CR LF.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), "</profile>\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Bytes are cast to unsigned char so that bytes of 128 and above are not taken as negative
        // values and passed.
        ASSERT_LT(static_cast<unsigned char>(bytes[i]), 127) << "at " << i;
        if (bytes[i] == '\n') {
            // The i > 0 test keeps bytes[i - 1] in range when the very first byte is a LF.
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    // Special characters as the five entities, bytes above 126 as references.
    EXPECT_NE(bytes.find("<null_value_string>n/a &lt;none&gt; &amp; &#233;t&#233;</null_value_string>"),
              std::string::npos);
    // A double quote inside a static value is written as &quot;.
    EXPECT_NE(bytes.find("<static_value>1.0 &quot;final&quot;</static_value>"), std::string::npos);
    // The sample line's CR LF: the CR is dropped and the line feed reaches the disk as CR LF.
    EXPECT_NE(bytes.find("<line>  12 Widgets      3.50\r\nx</line>"), std::string::npos);
    // A template's first child is its number, at depth two; the first template written is template
    // 0.
    EXPECT_NE(bytes.find(" <template>\r\n  <number>0</number>\r\n"), std::string::npos);
    // The zip block sits inside a template at depth two, so its children are at depth three.
    EXPECT_NE(bytes.find("  <zip>\r\n   <is_zip>Y</is_zip>\r\n"), std::string::npos);
}

// BuildFullMapping's tree holds Page Header at the root, Invoice below it, Item and Address below
// Invoice, then a template-less item holding Total; the file must follow that order.
TEST_F(ProfileRoundTrip, TemplatesAreWrittenInTreeOrderAndReadBackWithTheirSequence)
{
    BuildFullMapping();
    // WriteText removes each CR before a LF, so the searches here use LF-only text.
    const std::string text = WriteText();
    // Tree order 0, 1, 2, 3, then 4 below an item that has no template; the
    // visible but undefined template 5 is not written.
    std::vector<std::string> numbers;
    // Collects each <number> value in file order: 8 is the length of "<number>", and the value
    // runs up to the next '<'.
    for (size_t at = text.find("<number>"); at != std::string::npos; at = text.find("<number>", at + 1))
        numbers.push_back(text.substr(at + 8, text.find('<', at + 8) - at - 8));
    EXPECT_EQ(numbers, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    // Through the file this time: the reader takes its bytes as they stand.
    const std::string path = TempPath("profile-order.pz");
    {
        CProfile writer(Targets());
        // The writer goes out of scope before ClearLive and the reader are created.
        ASSERT_TRUE(writer.Save(path));
    }
    ClearLive();
    CProfile reader(Targets());
    ASSERT_EQ(reader.Open(path), kProfileOpenOk);
    ASSERT_TRUE(reader.Load()) << reader.GetErrorMessage();
    EXPECT_EQ(reader.GetVersion(), "1.00");
    const CLevelArray& levels = GetLevelArray();
    // BuildFullMapping gave template n the sequence n + 1, so the sequences must come back
    // unchanged and each template visible.
    for (int level = 0; level <= 4; ++level) {
        EXPECT_EQ(levels[level].GetSequence(), level + 1);
        EXPECT_TRUE(levels[level].IsVisible());
    }
    // Template 5 was visible but never defined, so it was not written; after ClearLive nothing
    // brings it back.
    EXPECT_FALSE(levels[5].IsUsed());
    // Item's parent is Invoice (1); Invoice was defined with parent -1.
    EXPECT_EQ(levels[2].GetParent(), 1);
    EXPECT_EQ(levels[1].GetParent(), -1);
    EXPECT_EQ(levels[2].GetDirectionName(), "up");
    EXPECT_EQ(levels[2].GetRelationshipName(), "1/*");
    EXPECT_TRUE(levels[3].IsPostal());
    EXPECT_EQ(levels[3].GetPostalStart(), 12);
    EXPECT_EQ(levels[3].GetPostalLength(), 20);
    EXPECT_EQ(levels[3].GetTrapLine(), 2);
    EXPECT_TRUE(levels[4].IsFloating());
    // The sample line comes back with the embedded CR LF it was defined with.
    EXPECT_EQ(levels[2].GetSampleLine(0), "  12 Widgets      3.50\r\nx");
}

// Goes through text rather than a file and checks the state the load's fix-ups leave behind.
TEST_F(ProfileRoundTrip, FieldsFiltersBlocksAndSettingsAreLiveAfterTheLoad)
{
    BuildFullMapping();
    const std::string text = WriteText();
    ClearLive();
    ASSERT_TRUE(LoadText(text));

    // The filter got a new name, and its hidden field exists and compiles.
    const PlLevel& item = GetLevelArray()[2];
    EXPECT_TRUE(item.IsFilterOn());
    EXPECT_EQ(item.GetCriteria().GetExpression(), "Qty > 0");
    // Only the length of the loaded filter name is checked: 8 characters.
    EXPECT_EQ(item.GetCriteria().GetName().size(), 8u);
    // The filter's hidden field is in the table again and the table accepts it as a usable filter.
    EXPECT_TRUE(fields.IsFilterUsable(item.GetCriteria().GetFilterFieldName()));

    // Formulas were parsed again against the whole list.
    for (const char* name : {"Amount", "Label", "Region", "City", "Zip"}) {
        // Each calculated field must exist and be valid, which requires its formula to be parsed
        // against the complete field list.
        const CTableField* field = fields.FindField(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_TRUE(field->IsValid()) << name;
    }
    // The static_cast relies on Region having been made as a CLookupField in BuildFullMapping.
    const auto* lookup = static_cast<const CLookupField*>(fields.FindField("Region"));
    // The table texts containing < and & come back unescaped.
    EXPECT_EQ(lookup->GetInputTexts(), (std::vector<std::string>{"ACME", "Globex <Inc>"}));
    EXPECT_EQ(lookup->GetOutputTexts(), (std::vector<std::string>{"North", "South & East"}));
    EXPECT_EQ(lookup->GetNotFoundBehavior(), kNotFoundDefault);
    EXPECT_TRUE(lookup->GetNullAsNotFound());

    // The address block links its outputs to the fields again.
    ASSERT_EQ(GetAddressBlockList().GetCount(), 1);
    // The single block is at index 0.
    CAddressBlock* block = GetAddressBlockList().GetAt(0);
    EXPECT_EQ(block->GetInputFieldNames(), (std::vector<std::string>{"Addr1", "Addr2", "Addr3"}));
    // Output slot 6 names City, as set by SetOutputFieldName(6, "City") in BuildFullMapping.
    EXPECT_EQ(block->GetOutputFieldName(6), "City");
    EXPECT_EQ(block->GetState(), kBlockUsable);
    // Zip's block id must equal the loaded block's id, so the field is linked to this block again.
    EXPECT_EQ(static_cast<const CAddressField*>(fields.FindField("Zip"))->GetBlockId(), block->GetId());

    // Variable rules are on their template's list again; floating anchors recomputed.
    const auto* notes = static_cast<const CRealField*>(fields.FindField("Notes"));
    // Notes was the only field built with variable rules: start after "Notes:", stop after 2 blank
    // fields.
    ASSERT_NE(notes->GetVariableInfo(), nullptr);
    EXPECT_EQ(notes->GetVariableInfo()->GetStartString(), "Notes:");
    EXPECT_EQ(notes->GetVariableInfo()->GetBlankFieldCount(), 2);
    // Item's variable-field list holds exactly one entry, Notes.
    EXPECT_EQ(item.GetVariableFields().size(), 1u);
    // Total belongs to template 4, which is floating, so the field is floating again after the
    // load.
    EXPECT_TRUE(static_cast<const CRealField*>(fields.FindField("Total"))->IsFloating());
    // Price was added with hidden = true; its display column stays hidden.
    EXPECT_TRUE(fields.FindDisplayField("Price")->IsHidden());
    // Customer was added with ditto = true.
    EXPECT_TRUE(static_cast<const CRealField*>(fields.FindField("Customer"))->GetDitto());

    // SetUp sets the main-table flag; ClearLive does not change it, and the load leaves it set.
    EXPECT_TRUE(fields.IsMainTable());
    // The internal fields come first, without display columns.
    EXPECT_EQ(fields.GetField(0)->GetName(), "S_YNC");
    // The second internal field; like the first it is in the field list but has no display field.
    EXPECT_EQ(fields.GetField(1)->GetName(), "count");
    EXPECT_EQ(fields.FindDisplayField("count"), nullptr);

    EXPECT_EQ(GetNumberDateSettings().datePattern, "D/M/Y");
    EXPECT_EQ(GetNumberDateSettings().startYearOffset, 30);
    EXPECT_EQ(GetInputSettings().pageBreakLine, 66);
    EXPECT_EQ(GetInputSettings().holePageLines, 60);
    EXPECT_EQ(GetInputSettings().leadingCharacters, 2);
    EXPECT_FALSE(GetInputSettings().caseSensitiveTraps);
    EXPECT_TRUE(GetInputDoc().suppressZeroes);
    // The bytes above 126, written as &#233;, come back as single bytes.
    EXPECT_EQ(GetInputDoc().nullValueText, "n/a <none> & \xE9t\xE9");
    EXPECT_EQ(output.validationFile, "schemas/orders.xsd");
    // The stylesheet type was given as "CSS" and is written as "css"; either way it reads back as
    // a CSS stylesheet.
    EXPECT_TRUE(output.stylesheetIsCss);
    EXPECT_EQ(output.processingInstructions, "<?app mode=\"batch\"?>");
    // An include flag of false is kept rather than being reset by the load.
    EXPECT_FALSE(output.includeProcessingInstructions);
}

// Writes and reloads the element tree, then walks it node by node.
TEST_F(ProfileRoundTrip, TheElementTreeKeepsItsFirstRootWithTriggersAndDatums)
{
    BuildFullMapping();
    const std::string text = WriteText();
    // The five stored nodes are Invoices, Invoice, Customer, Item and Extra.
    EXPECT_EQ(Count(text, "<element_node>"), 5u);   // the second top-level element is not stored
    ClearLive();
    ASSERT_TRUE(LoadText(text));
    // The second top-level element was not stored, so the loaded tree has a single root.
    ASSERT_EQ(elements.GetRootItems().size(), 1u);
    const CElementTreeItem* root = elements.GetRootItem();
    EXPECT_EQ(root->GetNode().GetName(), "Invoices");
    // The root's children are Invoice and Extra, in the order they were inserted.
    ASSERT_EQ(root->GetChildCount(), 2);
    const CElementTreeItem* invoice = root->GetChild(0);
    EXPECT_EQ(invoice->GetNode().GetTriggerMode(), kTriggerPerTemplate);
    EXPECT_EQ(invoice->GetNode().GetTriggerLevel(), 1);
    const CElementTreeItem* customer = invoice->GetChild(0);
    // The key fields keep the order in which they were given to SetTrigger.
    EXPECT_EQ(customer->GetNode().GetKeyFields(), (std::vector<std::string>{"Customer", "Region"}));
    // Customer's text datum makes the node report that it has text.
    EXPECT_TRUE(customer->GetNode().HasText());
    EXPECT_EQ(customer->GetImage(), 2);
    const CElementNode& item = invoice->GetChild(1)->GetNode();
    // Item holds the mapped Amount datum and the empty note attribute.
    ASSERT_EQ(item.GetDatumCount(), 2);
    EXPECT_EQ(item.GetDatum(0)->GetDatatype(), "decimal");
    // The note attribute was given neither a level nor a field, so it reads back as fixed with an
    // empty value.
    EXPECT_TRUE(item.GetDatum(1)->IsFixed());
    EXPECT_EQ(item.GetDatum(1)->GetStaticValue(), "");
    // Extra was given the unmapped trigger with level -1.
    EXPECT_EQ(root->GetChild(1)->GetNode().GetTriggerMode(), kTriggerUnmapped);
    // The quote written as &quot; reads back as a plain double quote.
    EXPECT_EQ(root->GetNode().GetDatum(0)->GetStaticValue(), "1.0 \"final\"");
}

// Loading a profile with no element_tree section must leave the existing element tree untouched.
TEST_F(ProfileRoundTrip, AProfileWithoutAnElementTreeLeavesTheTreeAsItWas)
{
    // A root element is put in place before the load, so it can be checked afterwards.
    elements.InsertElement(CElementNode("Kept"), nullptr);
    // The text uses LF line ends only and holds nothing but a version.
    const std::string text = "<profile>\n <version>1.00</version>\n</profile>\n";
    ASSERT_TRUE(LoadText(text));
    ASSERT_NE(elements.GetRootItem(), nullptr);
    EXPECT_EQ(elements.GetRootItem()->GetNode().GetName(), "Kept");
}

// Covers the two datum forms BuildFullMapping lacks: mapped to a level with no field, and fixed
// with nothing set.
TEST_F(ProfileRoundTrip, AMappedDatumWithoutFieldAndAFixedEmptyDatumKeepTheirForm)
{
    CElementNode node("E");
    CDatum mapped("m", kDatumAttribute);
    // A level with no field name makes this datum mapped but without a field.
    mapped.SetLevel(3);
    node.AddDatum(mapped);
    // Nothing set: a fixed attribute with an empty value.
    CDatum fixed("f", kDatumAttribute);
    node.AddDatum(fixed);
    elements.InsertElement(node, nullptr);
    const std::string text = WriteText();
    // The mapped datum writes its level and an empty field_name, both at depth four.
    EXPECT_NE(text.find("    <level>3</level>\n    <field_name></field_name>\n"), std::string::npos);
    // The fixed empty datum writes no static_value element at all.
    EXPECT_EQ(text.find("<static_value>"), std::string::npos);
    ClearLive();
    ASSERT_TRUE(LoadText(text));
    const CElementNode& read = elements.GetRootItem()->GetNode();
    EXPECT_EQ(read.GetDatum(0)->GetLevel(), 3);
    EXPECT_EQ(read.GetDatum(0)->GetFieldName(), "");
    // The fixed datum reads back with level -1 and an empty static value.
    EXPECT_EQ(read.GetDatum(1)->GetLevel(), -1);
    EXPECT_EQ(read.GetDatum(1)->GetStaticValue(), "");
}

// Only Item has filter text, so the file must hold exactly one is_filter_on element and Invoice
// must load with its filter off.
TEST_F(ProfileRoundTrip, ATemplateWithoutFilterTextWritesNoFilterAndReadsItOff)
{
    BuildFullMapping();
    const std::string text = WriteText();
    EXPECT_EQ(Count(text, "<is_filter_on>"), 1u);
    ClearLive();
    ASSERT_TRUE(LoadText(text));
    // Template 1, Invoice, was never given a filter.
    EXPECT_FALSE(GetLevelArray()[1].IsFilterOn());
    EXPECT_TRUE(GetLevelArray()[1].GetCriteria().GetExpression().empty());
}

} // namespace

// Fields added as the field editors add them keep the length they were made
// with (a new formula field has 20 whatever its type), while reading a profile
// gives every numeric, date and logical field its type's length. The first save
// writes the length the reader gives, so saving again without an edit, after a
// reopen, writes the same bytes.
TEST_F(ProfileRoundTrip, FieldsMadeWithAnotherLengthSaveTheSameBytesAfterAReopen)
{
    // Each entry is a formula field to add, with the size element the first save is expected to
    // write for it.
    struct Made {
        const char* name;
        int type;
        const char* expression;
        const char* size; // as the first save writes it
    };
    // The expected sizes: numeric 18, date 8, logical 1; the character field keeps the 20 it was
    // made with.
    const Made made[] = {{"WithTax", kFieldNumeric, "Qty * 1.2", "<size>18</size>"},
                         {"Due", kFieldDate, "ctod('01/02/2020')", "<size>8</size>"},
                         {"Big", kFieldLogical, "Qty > 100", "<size>1</size>"},
                         {"Note", kFieldCharacter, "'n'", "<size>20</size>"}};
    // Qty is the field the formulas refer to.
    AddReal("Qty", kFieldNumeric, 18, 0, 2, 0, 0, 6);
    for (const Made& m : made) {
        // Every formula is made with length 20 whatever its type, then added on template 2 with
        // display width 20.
        auto formula = std::make_unique<CFormulaField>(m.name, m.type, 20, 0, true);
        formula->Compile(m.expression, nullptr);
        AddCalc(std::move(formula), 2, 20);
    }
    const std::string firstPath = TempPath("profile-made-first.pz");
    const std::string secondPath = TempPath("profile-made-second.pz");
    ASSERT_TRUE(CProfile(Targets()).Save(firstPath));
    const std::string first = ReadFileBytes(firstPath);
    for (const Made& m : made) {
        // Finds the field's name element, then the first size element after it, and compares
        // exactly as many bytes as the expected tag has.
        const auto at = first.find(std::string("<name>") + m.name + "</name>");
        ASSERT_NE(at, std::string::npos) << m.name;
        EXPECT_EQ(first.substr(first.find("<size>", at), std::string(m.size).size()), m.size) << m.name;
    }
    ClearLive();
    {
        CProfile reader(Targets());
        ASSERT_EQ(reader.Open(firstPath), kProfileOpenOk);
        ASSERT_TRUE(reader.Load()) << reader.GetErrorMessage();
    }
    ASSERT_TRUE(CProfile(Targets()).Save(secondPath));
    // The second save, after a reopen, must repeat the first file byte for byte.
    EXPECT_EQ(ReadFileBytes(secondPath), first);
}
