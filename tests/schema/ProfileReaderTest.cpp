// Reading profiles: opening, what the reader passes over, the rules of each
// value, and damaged input, which stops the load with a message and leaves
// the live mapping exactly as it was.

#include "ProfileTestSupport.h"

#include <fstream>
#include <vector>

#include <QString>

using namespace profiletest;

namespace {

// The static builders assemble profile text from fragments that end in a newline, and callers
// patch them with std::string::replace. BuildLive and ExpectLiveUntouched form a pair: the first
// sets a known mapping, and the second checks each piece of it after a load that should fail.
class ProfileReader : public ProfileFixture {
protected:
    // Wraps the body between the profile root and a version element. The body goes after the
    // version line and before the closing tag, so every fragment below can be concatenated into
    // it.
    static std::string Profile(const std::string& body) { return "<profile>\n <version>1.00</version>\n" + body + "</profile>\n"; }

    static std::string Template(const std::string& extra, const char* number = "1", const char* name = "Inv")
    {
        return std::string(" <template>\n  <number>") + number + "</number>\n  <mask>INV</mask>\n"
               "  <no_of_lines>2</no_of_lines>\n  <sample>\n   <line>INV 1</line>\n   <line>x</line>\n  </sample>\n"
               "  <trap_line>0</trap_line>\n  <name>" + name + "</name>\n  <parent></parent>\n" + extra +
               " </template>\n";
    }

    // A table field with size 5, display length 7 and type C. The cls argument picks the class:
    // class 1 cases carry an input block, and class 2 cases here carry expressions, address fields
    // or lookups. Extra text is placed last.
    static std::string Field(const std::string& name, const std::string& extra, const char* cls = "1")
    {
        return " <table_field>\n  <name>" + name + "</name>\n  <size>5</size>\n  <class>" + cls +
               "</class>\n  <type>C</type>\n  <display_length>7</display_length>\n" + extra + " </table_field>\n";
    }

    static std::string RealField(const std::string& name, const char* level = "1", const char* line = "0",
                                 const char* offset = "4", const char* length = "5")
    {
        return Field(name, std::string("  <input>\n   <length>") + length + "</length>\n   <level>" + level +
                               "</level>\n   <line>" + line + "</line>\n   <offset>" + offset +
                               "</offset>\n  </input>\n  <ditto>N</ditto>\n  <format_type>0</format_type>\n");
    }

    // Wraps element nodes in the element_tree section.
    static std::string Tree(const std::string& node) { return " <element_tree>\n" + node + " </element_tree>\n"; }

    // The live mapping that a failed load must leave untouched.
    void BuildLive()
    {
        // Template record 7 becomes the "Old" template. Record 1 is left unused, because the
        // Template builder writes number 1 by default and a failed load must not fill it.
        PlLevel& record = GetLevelArray()[7];
        record.SetVisible(true);
        ASSERT_TRUE(record.SetDefinition(7, "Old", "OLD", 1, {"OLD"}, 0, false, 0, 0));
        AddReal("OldField", kFieldCharacter, 3, 0, 7, 0, 0, 3);
        elements.InsertElement(CElementNode("OldRoot"), nullptr);
        output.validationFile = "old.dtd";
        GetInputDoc().nullValueText = "old";
    }
    // Each check mirrors one value from BuildLive. Record 1 unused and no field "A" prove nothing
    // from the damaged text arrived. The date pattern is not set by BuildLive, so it is checked
    // against the value the fixture leaves, M/D/Y.
    void ExpectLiveUntouched()
    {
        EXPECT_EQ(GetLevelArray()[7].GetName(), "Old");
        EXPECT_FALSE(GetLevelArray()[1].IsUsed());
        EXPECT_NE(fields.FindField("OldField"), nullptr);
        EXPECT_EQ(fields.FindField("A"), nullptr);
        ASSERT_NE(elements.GetRootItem(), nullptr);
        EXPECT_EQ(elements.GetRootItem()->GetNode().GetName(), "OldRoot");
        EXPECT_EQ(output.validationFile, "old.dtd");
        EXPECT_EQ(GetInputDoc().nullValueText, "old");
        EXPECT_EQ(GetNumberDateSettings().datePattern, "M/D/Y");
    }

    // Writes in binary mode so bytes such as \r\n reach the reader unchanged. The ofstream
    // temporary is flushed and closed at the end of its statement, before the path is returned.
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = TempPath(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// Shows that whitespace, CR LF, an XML declaration or a comment may come before the root, and that
// attributes on the root are accepted. Text before the root, an empty file, a lone end tag or a
// self-closing root read as not a profile. A root of another name, even "Profile" with a capital
// letter, reads as the wrong root.
TEST_F(ProfileReader, OpenTellsProfilesFromOtherFiles)
{
    struct Case {
        const char* bytes;
        int expected;
    } cases[] = {
        {"  \r\n<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<profile>\n</profile>\n", kProfileOpenOk},
        {"<profile version=\"1.00\" other='x'>\n</profile>\n", kProfileOpenOk},
        {"PAGE 1\n<profile>\n", kProfileNotAProfile},
        {"", kProfileNotAProfile},
        {"</profile>", kProfileNotAProfile},
        {"<profile/>", kProfileNotAProfile},
        {"<Profile>\n</Profile>\n", kProfileWrongRoot},
        {"<element_node>\n</element_node>\n", kProfileWrongRoot},
    };
    // Every case reuses the same temporary file name, and WriteFile overwrites it each time.
    for (const Case& c : cases) {
        CProfile profile(Targets());
        EXPECT_EQ(profile.Open(WriteFile("open.pz", c.bytes)), c.expected) << c.bytes;
    }
    // Telling file kinds apart shows no message box. Only the path that cannot be opened, below,
    // shows one.
    EXPECT_TRUE(m_messages->boxes().empty());

    CProfile missing(Targets());
    // The folder does not exist, so the open fails. The box shown must carry string id 1407 and
    // the full path in its text.
    const std::string path = TempPath("no such folder/x.pz");
    EXPECT_EQ(missing.Open(path), kProfileCannotOpen);
    ASSERT_EQ(m_messages->boxes().size(), 1u);
    EXPECT_EQ(m_messages->boxes()[0].stringId, 1407u);
    EXPECT_EQ(ShownText(m_messages->boxes()[0]).toStdString(), "Cannot open profile " + path);
}

// The reader passes over comments, processing instructions, stray text, empty elements, attributes
// and unknown children inside settings. It also passes over unknown elements as a whole, including
// a settings element nested in them, which is why the pattern read is Y/M/D and not X.
TEST_F(ProfileReader, PassesOverWhatItDoesNotKnow)
{
    const std::string text = Profile(
        " <!-- a comment -->\n <?pi x?>\n <unknown><unknown>\n  <settings><date_pattern>X</date_pattern></settings>\n"
        " </unknown></unknown>\n stray text\n <empty/>\n"
        " <settings a=\"1\">\n  <date_pattern b='2'>Y/M/D</date_pattern>\n  <default_date_format>1</default_date_format>\n"
        "  <leading_chars/>\n  <future_setting><x>1</x></future_setting>\n </settings>\n" +
        Template("") + RealField("A"));
    std::string error;
    ASSERT_TRUE(LoadText(text, &error)) << error;
    EXPECT_EQ(GetNumberDateSettings().datePattern, "Y/M/D");
    EXPECT_EQ(GetLevelArray()[1].GetName(), "Inv");
    EXPECT_NE(fields.FindField("A"), nullptr);
}

// Stray end tags such as </x> and empty elements such as <y/> are placed inside every section and
// every nested list. The load must still keep each value around them: both sample lines, the block
// input and the lookup pair.
TEST_F(ProfileReader, InsideEverySectionStrayEndTagsAndEmptyChildrenArePassedOver)
{
    const std::string text = Profile(
        " <settings></x><y/><date_pattern>Y/M/D</date_pattern></z></settings>\n"
        " <template><number>1</number></x><mask>INV</mask><no_of_lines>2</no_of_lines><sample></x><line>INV 1</line>"
        "<y/><line>x</line></sample><trap_line>0</trap_line><name>Inv</name></template>\n"
        " <address_block></x><name>B</name><y/><postal_code_format>1</postal_code_format>"
        "<input_field>A</input_field></address_block>\n"
        " <table_field><name>A</name></x><size>5</size><class>1</class><type>C</type><display_length>7</display_length>"
        "<input></x><length>5</length><level>1</level><line>0</line><offset>4</offset><y/></input></table_field>\n"
        " <table_field><name>L</name><size>5</size><class>2</class><type>C</type><display_length>7</display_length>"
        "<lookup_field></x><input_field>A</input_field><match_behavior>0</match_behavior><input_not_found_behavior>0"
        "</input_not_found_behavior><lookup_table></x><iv>1</iv><y/><ov>one</ov></lookup_table></lookup_field>"
        "</table_field>\n" +
        Tree("  </x><element_node><name>R</name></x><datum></x><name>a</name><type>a</type><level>1</level>"
             "<field_name>A</field_name></datum></element_node>\n"));
    std::string error;
    ASSERT_TRUE(LoadText(text, &error)) << error;
    const PlLevel& record = GetLevelArray()[1];
    EXPECT_EQ(record.GetName(), "Inv");
    ASSERT_EQ(record.GetSampleCount(), 2);
    EXPECT_EQ(record.GetSampleLine(0), "INV 1");
    EXPECT_EQ(record.GetSampleLine(1), "x");
    // The written text is checked for the kept values with the writer's indentation of one space
    // per depth; for example lookup_table sits at three spaces and its iv at four.
    const std::string written = WriteText();
    for (const char* part :
         {"<date_pattern>Y/M/D</date_pattern>", "<name>B</name>", "<input_field>A</input_field>\n </address_block>", "<offset>4</offset>",
          "<lookup_table>\n    <iv>1</iv>\n    <ov>one</ov>\n   </lookup_table>",
          "<name>R</name>\n   <datum>\n    <name>a</name>"})
        EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
}

// The "level" element is read as a template, and the datum types "attribute" and "element" are
// read as attribute and text. The suppress flag " Y " is still read as yes despite its spaces.
TEST_F(ProfileReader, AcceptsTheOlderSpellings)
{
    // "level" for a template, and the long datum kinds.
    const std::string text = Profile(
        " <level>\n  <number>2</number>\n  <mask>M</mask>\n  <no_of_lines>1</no_of_lines>\n"
        "  <sample><line>M</line></sample>\n  <name>Two</name>\n </level>\n" +
        Tree("  <element_node>\n   <name>R</name>\n   <datum><name>id</name><type>attribute</type></datum>\n"
             "   <datum><name>R</name><type>element</type><level>2</level><field_name>F</field_name>"
             "<suppress_if_empty> Y </suppress_if_empty></datum>\n  </element_node>\n"));
    std::string error;
    ASSERT_TRUE(LoadText(text, &error)) << error;
    EXPECT_EQ(GetLevelArray()[2].GetName(), "Two");
    const CElementNode& root = elements.GetRootItem()->GetNode();
    EXPECT_TRUE(root.GetDatum(0)->IsAttribute());
    EXPECT_TRUE(root.GetDatum(1)->IsText());
    EXPECT_TRUE(root.GetDatum(1)->GetSuppressIfEmpty());
}

// The cases show the rule. With a maximum m in 0..256, a hole h with 0 <= h <= m - 10 gives hole
// lines m - h, for example 60 and 10 give 50. Any other h gives m. A maximum outside 0..256 leaves
// both values at their defaults, 100 and 90.
TEST_F(ProfileReader, PageSetupTakesOnlyValuesWithinItsRange)
{
    struct Case {
        const char* max;
        const char* hole;
        int pageBreak;
        int holeLines;
    } cases[] = {
        {"60", "10", 60, 50},
        {"60", "55", 60, 60},   // more than m - 10: no look-ahead
        {"60", "-3", 60, 60},
        {"300", "10", 100, 90}, // outside 0..256: both ignored
        {"-1", "10", 100, 90},
        {"256", "0", 256, 256},
    };
    for (const Case& c : cases) {
        // Each case starts from default settings, so the ignored values can be checked against 100
        // and 90.
        GetInputSettings() = CInputSettings{};
        ASSERT_TRUE(LoadText(Profile(std::string(" <page_setup>\n  <max_page_lines>") + c.max +
                                     "</max_page_lines>\n  <hole_page_lines>" + c.hole +
                                     "</hole_page_lines>\n </page_setup>\n")));
        EXPECT_EQ(GetInputSettings().pageBreakLine, c.pageBreak) << c.max << "/" << c.hole;
        EXPECT_EQ(GetInputSettings().holePageLines, c.holeLines) << c.max << "/" << c.hole;
    }
}

// A two-digit value is the offset itself. A year from 1900 to 1999 becomes its last two digits,
// for example 1930 gives 30. Zero or an empty value keeps the offset already set, 77. The damaged
// cases show that 2050 and 150 are refused.
TEST_F(ProfileReader, FirstYearOfCenturyIsTheOffsetAndAYearBecomesOne)
{
    struct Case {
        const char* value;
        int offset;
    } cases[] = {{"50", 50}, {"1930", 30}, {"1999", 99}, {"1900", 0}, {"0", 77}, {"", 77}};
    for (const Case& c : cases) {
        NumberDateSettings numbers;
        numbers.startYearOffset = 77;
        SetNumberDateSettings(numbers);
        ASSERT_TRUE(LoadText(Profile(std::string(" <settings>\n  <first_year_of_century>") + c.value +
                                     "</first_year_of_century>\n </settings>\n")));
        EXPECT_EQ(GetNumberDateSettings().startYearOffset, c.offset) << c.value;
    }
    // The writer writes the offset.
    NumberDateSettings numbers;
    // The offset 30 is written back as 30, not as a year, so reading it again gives the same
    // offset.
    numbers.startYearOffset = 30;
    SetNumberDateSettings(numbers);
    EXPECT_NE(WriteText().find("<first_year_of_century>30</first_year_of_century>"), std::string::npos);
}

// A settings section without date_pattern leaves the pattern empty. The decimal character " , " is
// read with its spaces dropped. The trap flag set to true beforehand reads as no when the element
// is absent.
TEST_F(ProfileReader, SettingsWithoutDatePatternEmptyItAndMissingFlagsReadNo)
{
    GetInputSettings().caseSensitiveTraps = true;
    ASSERT_TRUE(LoadText(Profile(" <settings>\n  <decimal_char> , </decimal_char>\n </settings>\n")));
    EXPECT_EQ(GetNumberDateSettings().datePattern, "");
    EXPECT_EQ(GetNumberDateSettings().decimal, ',');
    EXPECT_FALSE(GetInputSettings().caseSensitiveTraps);
}

// Each reference becomes one byte, not a UTF-8 sequence: &#xe9; yields byte E9, and the named,
// decimal and hex forms all resolve. The tab inside the value is kept as it stands.
TEST_F(ProfileReader, ValuesDecodeEveryReferenceForm)
{
    ASSERT_TRUE(LoadText(Profile(" <settings>\n  <null_value_string>&lt;&gt;&amp;&apos;&quot; &#65;&#x42;&#xe9;&#8364;"
                                 " a\tb</null_value_string>\n </settings>\n")));
    EXPECT_EQ(GetInputDoc().nullValueText, "<>&'\" AB\xE9\x80 a\tb");
}

// Each case fails twice. LoadText supplies the message text, and a separate Open and Load supplies
// the error id. The context, when given, must follow "; CONTEXT: " in the message.
TEST_F(ProfileReader, DamagedInputStopsWithItsMessageAndLeavesTheMappingAsItWas)
{
    struct Case {
        std::string body;
        unsigned id;
        const char* context;   // the start of the context, or null
    };
    // A valid template and field A come first, so each field case fails on the added field alone.
    const std::string good = Template("") + RealField("A");
    // Template numbers 50, -1 and an overflowing number are refused, as are a parent of 50 or the
    // template itself and a trap line past the two samples. Fewer lines than samples fails at
    // <sample>, and a duplicate number fails too. A name equal to another apart from case gives
    // 1284, and a dotted name gives 1292. A repeated field name or "count" gives 1207. Address
    // block names "B" and "b" collide the same way.
    const std::vector<Case> cases = {
        // References and markup inside values.
        {" <settings><null_value_string>a &bogus; b</null_value_string></settings>\n", 1421, "&bogus;"},
        {" <settings><null_value_string>a &#; b</null_value_string></settings>\n", 1421, nullptr},
        {" <settings><null_value_string>a <b>x</b></null_value_string></settings>\n", 4302, nullptr},
        {" <settings><null_value_string>a <!-- c --></null_value_string></settings>\n", 4302, nullptr},
        {" <settings><null_value_string>a</other></settings>\n", 4302, nullptr},
        {" <settings><null_value_string>a <!- x</null_value_string></settings>\n", 4303, nullptr},
        {" <settings><null_value_string>a &amp b</null_value_string></settings>\n", 4310, nullptr},
        // Template values that index or size the records.
        {Template("", "50"), 4053, "<number>50"},
        {Template("", "-1"), 4053, "<number>-1"},
        {Template("", "99999999999999999999"), 4053, "<number>"},
        {Template("").replace(Template("").find("<parent></parent>"), 17, "<parent>50</parent>"), 4053, "<parent>50"},
        {Template("").replace(Template("").find("<parent></parent>"), 17, "<parent>1</parent>"), 4053, "<parent>1"},
        {Template("").replace(Template("").find("<trap_line>0"), 12, "<trap_line>2"), 4053, "<trap_line>2"},
        {Template("").replace(Template("").find("<no_of_lines>2"), 14, "<no_of_lines>1"), 4053, "<sample>"},
        {Template("").replace(Template("").find("<no_of_lines>2"), 14, "<no_of_lines>1000"), 4053, nullptr},
        {Template("").replace(Template("").find("<mask>INV"), 9, "<mask>" + std::string(1000, 'X')), 4053, "<mask>XXX"},
        {Template("  <zip><is_zip>Y</is_zip><start>990</start><length>20</length></zip>\n"), 4053, "<length>20"},
        {Template("", "1") + Template("", "1", "Other"), 4053, "<number>1"},
        {Template("", "1") + Template("", "2", "INV"), 1284, "<name>INV"},
        {Template("", "1", "a.b"), 1292, "<name>a.b"},
        // Field values.
        {good + RealField("B", "50"), 4053, "<level>50"},
        {good + RealField("B", "1", "999"), 4053, "<line>999"},
        {good + RealField("B", "1", "0", "1000"), 4053, "<offset>1000"},
        {good + RealField("B", "1", "0", "4", "255"), 4053, "<length>255"},
        {good + RealField("B", "1", "0", "990", "20"), 4053, "<length>20"},
        {good + Field("B", "  <input><length>5</length><level>1</level></input>\n").replace(
                    Field("B", "").find("<size>5"), 7, "<size>256"),
         4053, "<size>256"},
        {good + RealField("A"), 1207, "<name>A"},
        {good + RealField("count"), 1207, "<name>count"},
        {good + RealField("a[1]"), 4044, "<name>a[1]"},
        {good + Field("B", "  <expression>1</expression>\n", "2").replace(Field("B", "", "2").find("<type>C"), 7,
                                                                          "<type>X"),
         4045, "<type>X"},
        {good + Field("B", "  <decimal>16</decimal>\n  <expression>1</expression>\n", "2"), 4053, "<decimal>16"},
        {good + Field("B", "  <level>50</level>\n  <expression>1</expression>\n", "2"), 4053, "<level>50"},
        {good + Field("B", "  <address_field><block_name>X</block_name><output_field_index>11</output_field_index>"
                           "</address_field>\n", "2"),
         4053, "<output_field_index>11"},
        {good + Field("B", "  <lookup_field><input_field>A</input_field><match_behavior>5</match_behavior>"
                           "<input_not_found_behavior>0</input_not_found_behavior></lookup_field>\n", "2"),
         4053, "<match_behavior>5"},
        {good + Field("B", "  <lookup_field><input_field>A</input_field><match_behavior>0</match_behavior>"
                           "<input_not_found_behavior>0</input_not_found_behavior><lookup_table><iv>1</iv><ov>a</ov>"
                           "<iv>2</iv></lookup_table></lookup_field>\n", "2"),
         4053, "<lookup_field>"},
        {good + Field("B", "  <lookup_field><input_field>A</input_field></lookup_field>\n  <input><length>5</length>"
                           "<level>1</level></input>\n", "1"),
         4053, "<class>1"},
        {good + Field("B", "  <input><length>5</length><level>1</level></input>\n  <variable_info><start_type>9"
                           "</start_type><stop_type>0</stop_type><stop_number>1</stop_number></variable_info>\n"),
         4053, "<start_type>9"},
        // Address blocks.
        {" <address_block><name>B</name><postal_code_format>4096</postal_code_format><level>1</level></address_block>\n",
         4053, "<postal_code_format>4096"},
        {" <address_block><name>B</name><postal_code_format>1</postal_code_format><level>50</level></address_block>\n",
         4053, "<level>50"},
        {" <address_block><name>B</name><level>1</level>" + [] {
             // Builds thirteen input_field entries, F0 to F12. The context shows the load stops at
             // the thirteenth, F12.
             std::string inputs;
             for (int i = 0; i < 13; ++i)
                 inputs += "<input_field>F" + std::to_string(i) + "</input_field>";
             return inputs;
         }() + "</address_block>\n",
         4053, "<input_field>F12"},
        {" <address_block><name>B</name><level>1</level></address_block>\n"
         " <address_block><name>b</name><level>1</level></address_block>\n",
         1207, "<name>b"},
        // Settings.
        {" <settings><date_pattern>DD/MM/YYYY</date_pattern></settings>\n", 4053, "<date_pattern>DD/MM/YYYY"},
        {" <settings><first_year_of_century>2050</first_year_of_century></settings>\n", 4053,
         "<first_year_of_century>2050"},
        {" <settings><first_year_of_century>150</first_year_of_century></settings>\n", 4053, nullptr},
        {" <settings><decimal_char>,,</decimal_char></settings>\n", 4053, "<decimal_char>"},
        {" <settings><leading_chars>1000</leading_chars></settings>\n", 4053, "<leading_chars>1000"},
        {" <settings><pi_text>&lt;?xml version=\"1.0\"?&gt;</pi_text></settings>\n", 1454, "<pi_text>"},
        {" <settings><pi_text>plain text</pi_text></settings>\n", 1454, "<pi_text>plain"},
        // The element tree.
        {Tree("  <element_node><name>1abc</name></element_node>\n"), 1410, "<name>1abc"},
        {Tree("  <element_node><name>R</name><datum><name>a b</name><type>a</type></datum></element_node>\n"), 1411,
         "<name>a b"},
        {Tree("  <element_node><name>R</name><datum><name>R</name><type>e</type></datum>"
              "<datum><name>R</name><type>e</type></datum></element_node>\n"),
         4053, "<type>e"},
        {Tree("  <element_node><name>R</name><datum><name>R</name><level>50</level></datum></element_node>\n"), 4053,
         "<level>50"},
        {Tree("  <element_node><name>R</name><trigger><type>7</type></trigger></element_node>\n"), 4053, "<type>7"},
        {Tree("  <element_node><name>R</name><trigger><type>1</type><level>60</level></trigger></element_node>\n"),
         4053, "<level>60"},
        {Tree("  <element_node><datum><name>x</name></datum><name>R</name></element_node>\n"), 4302, "<datum>"},
        {Tree("  <element_node><name>R</name><name>S</name></element_node>\n"), 4302, "<name>S"},
    };
    // Each case needs a fresh fixture. SetUp and TearDown are called by hand around it, and
    // BuildLive rebuilds the old mapping.
    for (const Case& c : cases) {
        SetUp();
        BuildLive();
        std::string error;
        EXPECT_FALSE(LoadText(Profile(c.body), &error)) << c.body;
        CProfile profile(Targets());
        ASSERT_EQ(profile.OpenText(Profile(c.body), "profile"), kProfileOpenOk);
        EXPECT_FALSE(profile.Load());
        // The expected ids are unsigned in the table, so the int from GetErrorId is cast to
        // compare them.
        EXPECT_EQ(static_cast<unsigned>(profile.GetErrorId()), c.id) << c.body << "\n" << error;
        if (c.context) {
            EXPECT_NE(error.find(std::string("; CONTEXT: ") + c.context), std::string::npos) << error;
        }
        ExpectLiveUntouched();
        TearDown();
    }
}

// The context starts at the bad reference and holds forty characters: "&nope; and then a long tail
// of text" is 35, the newline is the 36th, and "on t" brings it to 40. The newline is shown as the
// two characters \n, and "..." follows.
TEST_F(ProfileReader, TheErrorMessageNamesTheReferenceAndShowsFortyCharacters)
{
    std::string error;
    ASSERT_FALSE(LoadText(Profile(" <settings><null_value_string>x &nope; and then a long tail of text\n"
                                  "on two lines</null_value_string></settings>\n"),
                          &error));
    EXPECT_EQ(error, "Invalid entity reference nope.; CONTEXT: &nope; and then a long tail of text\\non t...");
}

// The cuts fall just before the end of "</profile>", thirty characters into the field, and just
// before "</template>". None of them loads, and the old mapping stays after each.
TEST_F(ProfileReader, AProfileCutShortIsNotLoaded)
{
    BuildLive();
    const std::string whole = Profile(Template("") + RealField("A"));
    for (size_t cut : {whole.size() - 3, whole.find("<table_field>") + 30, whole.find("</template>")}) {
        std::string error;
        EXPECT_FALSE(LoadText(whole.substr(0, cut), &error)) << cut;
        ExpectLiveUntouched();
    }
}

// Valid settings are read first and field B fails later on length 300. The old null value text,
// validation file and date pattern must still stand, so nothing read before the failure is kept.
TEST_F(ProfileReader, ALoadThatFailsHalfWayLeavesEveryLiveObject)
{
    BuildLive();
    const std::string text = Profile(" <settings><date_pattern>Y/M/D</date_pattern><null_value_string>new"
                                     "</null_value_string><validate>Y</validate><validation_file>new.xsd"
                                     "</validation_file></settings>\n" +
                                     Template("") + RealField("A") + RealField("B", "1", "0", "4", "300"));
    CProfile profile(Targets());
    ASSERT_EQ(profile.OpenText(text, "profile"), kProfileOpenOk);
    EXPECT_FALSE(profile.Load());
    ExpectLiveUntouched();
    EXPECT_FALSE(profile.GetErrorMessage().empty());
}

// Five thousand unclosed element nodes end with an "Invalid value" message. One hundred thousand
// nested unknown elements load, because passing over unknown content does not recurse.
TEST_F(ProfileReader, DeepNestingEndsWithAMessageNotACrash)
{
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "<element_node><name>e</name>";
    std::string error;
    EXPECT_FALSE(LoadText(Profile(Tree(nested)), &error));
    EXPECT_NE(error.find("Invalid value"), std::string::npos);
    // Deep unknown content is skipped without recursion.
    std::string unknown;
    for (int i = 0; i < 100000; ++i)
        unknown += "<x>";
    for (int i = 0; i < 100000; ++i)
        unknown += "</x>";
    EXPECT_TRUE(LoadText(Profile(unknown)));
}

// The memo field takes its width, 200, from the input length, and its nonblank width, 3, from
// stop_number. Anchor 999 is kept but unused because the template does not float. The second load
// shows that a hide value of "Yes" does not hide and that a formula field has no level.
TEST_F(ProfileReader, ReportFieldsTakeTheirTemplateWidthAndMemoRules)
{
    const std::string memo = Field("Notes", "  <memo>M</memo>\n  <input><length>200</length><level>1</level><line>1"
                                            "</line><offset>0</offset></input>\n  <variable_info><start_type>1"
                                            "</start_type><start_string>N:</start_string><stop_type>1</stop_type>"
                                            "<stop_number>3</stop_number></variable_info>\n"
                                            "  <float><is_float>Y</is_float><anchor>999</anchor></float>\n  <hide>Y"
                                            "</hide>\n");
    std::string error;
    ASSERT_TRUE(LoadText(Profile(Template("") + memo), &error)) << error;
    const auto* field = static_cast<const CRealField*>(fields.FindField("Notes"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetWidth(), 200);
    EXPECT_EQ(field->GetLine(), 1);
    ASSERT_NE(field->GetVariableInfo(), nullptr);
    EXPECT_EQ(field->GetVariableInfo()->GetStartString(), "N:");
    EXPECT_EQ(field->GetVariableInfo()->GetNonblankWidth(), 3);
    EXPECT_FALSE(field->IsFloating());   // the template does not float; the stored anchor is not used
    EXPECT_TRUE(fields.FindDisplayField("Notes")->IsHidden());
    // A hide value other than exactly "Y" does not hide.
    ASSERT_TRUE(LoadText(Profile(Template("") + RealField("A") + Field("B", "  <hide>Yes</hide>\n  <expression>1"
                                                                           "</expression>\n", "2"))));
    EXPECT_FALSE(fields.FindDisplayField("B")->IsHidden());
    EXPECT_EQ(fields.FindField("B")->GetLevel(), kNoLevel);
}

// Each inner list gives number and parent pairs in the order written. Cycles of one, two and three
// templates are covered, in two orders, and one includes template 0. The message must name the
// parent of the last pair; for {3,1},{1,2},{2,3} that is "<parent>3".
TEST_F(ProfileReader, TemplateParentCyclesOfAnyLengthAreRefused)
{
    // number -> parent, one template each, in the order written.
    const std::vector<std::vector<std::pair<int, int>>> cycles = {
        {{1, 1}},
        {{1, 2}, {2, 1}},
        {{1, 2}, {2, 3}, {3, 1}},
        {{3, 1}, {1, 2}, {2, 3}},
        {{0, 4}, {4, 0}},
    };
    for (const auto& cycle : cycles) {
        SetUp();
        BuildLive();
        std::string body;
        for (const auto& [number, parent] : cycle) {
            const std::string n = std::to_string(number);
            std::string text = Template("", n.c_str(), ("T" + n).c_str());
            text.replace(text.find("<parent></parent>"), 17, "<parent>" + std::to_string(parent) + "</parent>");
            body += text;
        }
        CProfile profile(Targets());
        ASSERT_EQ(profile.OpenText(Profile(body), "profile"), kProfileOpenOk);
        EXPECT_FALSE(profile.Load()) << body;
        EXPECT_EQ(profile.GetErrorId(), 4053) << body;
        // The parent that closes the cycle is named.
        const std::string closing = "<parent>" + std::to_string(cycle.back().second);
        EXPECT_NE(profile.GetErrorMessage().find("; CONTEXT: " + closing), std::string::npos)
            << profile.GetErrorMessage();
        ExpectLiveUntouched();
        TearDown();
    }
    // A chain without a cycle loads, in any order of the templates.
    std::string chain;
    // Parent -1 leaves the parent element empty. Template 3 comes before its parent 2, so parents
    // are resolved only after every template is read, and an empty parent reads back as -1.
    for (const auto& [number, parent] : std::vector<std::pair<int, int>>{{3, 2}, {1, -1}, {2, 1}}) {
        const std::string n = std::to_string(number);
        std::string text = Template("", n.c_str(), ("T" + n).c_str());
        if (parent >= 0)
            text.replace(text.find("<parent></parent>"), 17, "<parent>" + std::to_string(parent) + "</parent>");
        chain += text;
    }
    std::string error;
    ASSERT_TRUE(LoadText(Profile(chain), &error)) << error;
    EXPECT_EQ(GetLevelArray()[3].GetParent(), 2);
    EXPECT_EQ(GetLevelArray()[2].GetParent(), 1);
    EXPECT_EQ(GetLevelArray()[1].GetParent(), -1);
}

// Each name is refused with id 4044 for both classes, whatever its case or digits: the _line and
// _filter forms, _L<digits>line, _line_2, __tw_rowid and rowid. The context names the refused
// field.
TEST_F(ProfileReader, FieldsNamedLikeWorkTableColumnsAreRefused)
{
    for (const char* name : {"_line", "_LINE", "_filter", "_FILTER", "_Filter", "_L3line", "_l12LINE", "_line_2",
                             "__tw_rowid", "rowid", "ROWID"}) {
        for (const char* cls : {"1", "2"}) {
            SetUp();
            BuildLive();
            const std::string field = std::string(cls) == "1" ? RealField(name)
                                                              : Field(name, "  <expression>1</expression>\n", "2");
            CProfile profile(Targets());
            ASSERT_EQ(profile.OpenText(Profile(Template("") + field), "profile"), kProfileOpenOk);
            EXPECT_FALSE(profile.Load()) << name;
            EXPECT_EQ(profile.GetErrorId(), 4044) << name;
            EXPECT_NE(profile.GetErrorMessage().find(std::string("; CONTEXT: <name>") + name), std::string::npos)
                << profile.GetErrorMessage();
            ExpectLiveUntouched();
            TearDown();
        }
    }
    // Names that only look alike are fields like any other.
    std::string error;
    // Each lookalike is given its own offset. All five must load as ordinary fields.
    ASSERT_TRUE(LoadText(Profile(Template("") + RealField("_lines") + RealField("_L3", "1", "0", "10") +
                                 RealField("_Lxline", "1", "0", "20") + RealField("rowids", "1", "0", "30") +
                                 RealField("line", "1", "0", "40")),
                         &error))
        << error;
    EXPECT_NE(fields.FindField("_lines"), nullptr);
}

// A missing sequence and a sequence of 0 both take the running count: A becomes column 1 and B
// column 2. A sequence of 9 is used as given.
TEST_F(ProfileReader, AFieldWithoutSequenceTakesTheRunningCount)
{
    ASSERT_TRUE(LoadText(Profile(Template("") + RealField("A") +
                                 Field("B", "  <sequence>0</sequence>\n  <expression>1</expression>\n", "2") +
                                 Field("C", "  <sequence>9</sequence>\n  <expression>2</expression>\n", "2"))));
    EXPECT_EQ(fields.FindDisplayField("A")->GetColumn(), 1);
    EXPECT_EQ(fields.FindDisplayField("B")->GetColumn(), 2);
    EXPECT_EQ(fields.FindDisplayField("C")->GetColumn(), 9);
}

} // namespace

namespace {

// A formula keeps its text whatever it names: a field the profile lists after
// it compiles once every field is read, and one the profile lacks leaves the
// formula not valid with its text, to be mended or to work again when a
// field of that name comes back.
TEST_F(ProfileReader, AFormulaKeepsItsTextWhateverItNames)
{
    // Builds a class 2 numeric field of size 18 with the given expression.
    auto formula = [](const std::string& name, const std::string& expression) {
        return " <table_field>\n  <name>" + name + "</name>\n  <size>18</size>\n  <class>2</class>\n"
               "  <type>N</type>\n  <display_length>10</display_length>\n  <expression>" + expression +
               "</expression>\n </table_field>\n";
    };
    std::string error;
    // F2 names F1, which is listed after it, and F3 names a field that is absent. The load still
    // succeeds.
    ASSERT_TRUE(LoadText(Profile(Template("") + formula("F2", "F1 + 1") + formula("F1", "2 * 3") +
                                 formula("F3", "Gone + 1")),
                         &error))
        << error;
    for (const char* name : {"F1", "F2", "F3"}) {
        const auto* calc = dynamic_cast<const CCalcField*>(fields.FindField(name));
        ASSERT_NE(calc, nullptr) << name;
        // F1 and F2 must compile, and only F3 stays not valid. Both texts are kept unchanged.
        EXPECT_EQ(calc->IsValid(), std::string(name) != "F3") << name;
    }
    EXPECT_EQ(static_cast<const CCalcField*>(fields.FindField("F2"))->GetExpression(), "F1 + 1");
    EXPECT_EQ(static_cast<const CCalcField*>(fields.FindField("F3"))->GetExpression(), "Gone + 1");
}

} // namespace

namespace {

// Formulas that name each other in a ring, or themselves, load and end: the
// compile once every field is read takes none of a ring as valid with every
// other, and each keeps its text. A formula beside them that names a valid
// field is untouched.
TEST_F(ProfileReader, FormulasNamingEachOtherInARingLoadAndStayNotAllValid)
{
    // The same numeric formula builder as in the previous test.
    auto formula = [](const std::string& name, const std::string& expression) {
        return " <table_field>\n  <name>" + name + "</name>\n  <size>18</size>\n  <class>2</class>\n"
               "  <type>N</type>\n  <display_length>10</display_length>\n  <expression>" + expression +
               "</expression>\n </table_field>\n";
    };
    std::string error;
    ASSERT_TRUE(LoadText(Profile(Template("") + formula("R1", "R2 + 1") + formula("R2", "R1 + 1") +
                                 formula("S1", "S3 + 1") + formula("S2", "S1 + 1") + formula("S3", "S2 + 1") +
                                 formula("Self", "Self + 1") + formula("Plain", "2 * 3")),
                         &error))
        << error;
    // dynamic_cast gives null for any field that is not a formula, which the assert below catches
    // before IsValid is called.
    const auto calc = [&](const char* name) { return dynamic_cast<const CCalcField*>(fields.FindField(name)); };
    for (const auto& ring : std::vector<std::vector<const char*>>{{"R1", "R2"}, {"S1", "S2", "S3"}, {"Self"}}) {
        bool allValid = true;
        for (const char* name : ring) {
            ASSERT_NE(calc(name), nullptr) << name;
            allValid = allValid && calc(name)->IsValid();
            EXPECT_FALSE(calc(name)->GetExpression().empty()) << name;
        }
        // At least one member of each ring must be not valid, and every member must keep its
        // expression. Plain, which names nothing, must be valid.
        EXPECT_FALSE(allValid) << ring.front();
    }
    ASSERT_NE(calc("Plain"), nullptr);
    EXPECT_TRUE(calc("Plain")->IsValid());
}

} // namespace

namespace {

// A block's input that is a formula naming the block's own output, in
// either order in the profile: the load ends and the formula is not valid, so
// the block never reads a value made from its own output.
TEST_F(ProfileReader, AFormulaNamingTheOutputOfTheBlockItFeedsIsNotValidInEitherOrder)
{
    // Builds formula F, whose expression names ALine1, and the address output ALine1 of block B at
    // index 0, in either order. Block B takes F as its input.
    const auto fieldsText = [](bool outputFirst) {
        const std::string formula = " <table_field><name>F</name><size>20</size><class>2</class><type>C</type>"
                                    "<display_length>20</display_length><expression>ALine1</expression></table_field>\n";
        const std::string output = " <table_field><name>ALine1</name><size>20</size><class>2</class><type>C</type>"
                                   "<display_length>20</display_length><address_field><block_name>B</block_name>"
                                   "<output_field_index>0</output_field_index></address_field></table_field>\n";
        return outputFirst ? output + formula : formula + output;
    };
    for (const bool outputFirst : {true, false}) {
        SCOPED_TRACE(outputFirst ? "the output listed first" : "the formula listed first");
        std::string error;
        ASSERT_TRUE(LoadText(Profile(Template("") +
                                     " <address_block><name>B</name><postal_code_format>1</postal_code_format>"
                                     "<level>1</level><input_field>F</input_field></address_block>\n" +
                                     fieldsText(outputFirst)),
                             &error))
            << error;
        ASSERT_NE(GetAddressBlockList().FindByName("B"), nullptr);
        const CTableField* formula = fields.FindField("F");
        ASSERT_NE(formula, nullptr);
        // F names the output of the very block it feeds, so it must load as not valid while
        // keeping its text "ALine1".
        EXPECT_FALSE(formula->IsValid());
        EXPECT_EQ(static_cast<const CCalcField*>(formula)->GetExpression(), "ALine1");
    }
}

} // namespace
