// What libxml2 pays to compile the XML schema written for an XDR schema lies
// in its closed content models: a model with too many particles, or too many
// optional or repeated groups nested in one another, or one past what the
// schema's models may spend together, is written open and named, never
// refused. The notes name long names cut short and are bounded in number.

#include "core/XmlParse.h"
#include "schema/XdrToXsd.h"

#include "support/XdrSchemas.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tarnwick;

namespace {

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string Numbered(const std::string& before, const std::string& after, int count, int from = 0)
{
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += before + std::to_string(i) + after;
    return out;
}

std::string Closed(const std::string& name, const std::string& model)
{
    return "<ElementType name='" + name + "' content='eltOnly' model='closed'>" + model + "</ElementType>";
}

// N nested choices, each of any number of a's and an optional b.
std::string NestedChoices(int depth)
{
    return Repeat("<group order='one' minOccurs='0' maxOccurs='*'><element type='a' minOccurs='0' maxOccurs='*'/>"
                  "<element type='b' minOccurs='0'/>",
                  depth) +
           Repeat("</group>", depth);
}

std::string NestedSequences(int depth)
{
    return Numbered("<group order='seq' minOccurs='0' maxOccurs='*'><element type='e", "' minOccurs='0'/>", depth) +
           Repeat("</group>", depth);
}

XdrConversion Convert(const std::string& body)
{
    XmlDocOwner doc = ReadXmlBytes(Xdr(body), "s.xdr");
    EXPECT_NE(doc, nullptr);
    return ConvertXdrToXsd(doc.get(), "");
}

std::size_t CountOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

std::string Joined(const std::vector<std::string>& notes)
{
    return std::accumulate(notes.begin(), notes.end(), std::string(), [](std::string all, const std::string& note) {
        return std::move(all) + note + "\n";
    });
}

} // namespace

TEST(XdrContentCostTest, CostlyModelsAreWrittenOpenAndNamed)
{
    struct Shape {
        const char* what;
        std::string body;
        const char* note; // empty: the model is written as declared
        std::size_t maxRefs; // element references the schema may hold
    };
    const std::vector<Shape> shapes = {
        {"nested choices within the bound", Closed("r", NestedChoices(10)), "", 20},
        {"nested choices", Closed("r", NestedChoices(20)), "r\": its content model nests optional or repeated groups"
                                                           " more than 10 deep; it is checked as an open one", 0},
        {"nested sequences", Closed("r", NestedSequences(60)), "nests optional or repeated groups more than 10 deep", 0},
        {"occurrences XDR does not know",
         Closed("r", Repeat("<element type='a' minOccurs='99999999999999999999' maxOccurs='4294967296'/>", 10000)),
         "r\": its content model holds more than 512 particles; it is checked as an open one", 0},
        {"optional elements within the bound", Closed("r", Numbered("<element type='e", "' minOccurs='0'/>", 500)), "",
         500},
        {"optional elements", Closed("r", Numbered("<element type='e", "' minOccurs='0'/>", 2000)),
         "more than 512 particles", 0},
        {"models past the schema's budget",
         Numbered("<ElementType name='r", "' content='eltOnly' model='closed'>" +
                                              Numbered("<element type='e", "' minOccurs='0'/>", 400) + "</ElementType>",
                  40),
         "the content models before it take all the check may spend on them", 8 * 400},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        const XdrConversion conversion = Convert(shape.body);
        ASSERT_TRUE(conversion.tooLarge.empty()) << conversion.tooLarge;
        // The written schema is still one libxml2 reads.
        EXPECT_NE(ReadXmlBytes(conversion.xsd, "s.xsd"), nullptr);
        const std::string notes = Joined(conversion.unchecked);
        EXPECT_LE(CountOf(conversion.xsd, "<xs:element ref="), shape.maxRefs);
        if (*shape.note == '\0') {
            EXPECT_EQ(notes.find("checked as an open one"), std::string::npos) << notes;
            EXPECT_GE(CountOf(conversion.xsd, "<xs:element ref="), shape.maxRefs);
        } else {
            EXPECT_NE(notes.find(shape.note), std::string::npos) << notes.substr(0, 2000);
        }
    }
}

// A long name is cut short in each note, and the notes stop at a hundred
// (the rest are counted): 2,000 notes on a 1 MiB name copied it 2,000 times.
TEST(XdrContentCostTest, NotesAreBoundedInNumberAndLength)
{
    const std::string name(1024 * 1024, 'n');
    const XdrConversion conversion =
        Convert("<ElementType name='" + name + "' content='eltOnly' model='closed'>" +
                Numbered("<element type='e", "' minOccurs='2'/>", 2000) + "</ElementType>");
    ASSERT_TRUE(conversion.tooLarge.empty()) << conversion.tooLarge;
    ASSERT_FALSE(conversion.unchecked.empty());
    EXPECT_LE(conversion.unchecked.size(), 100u);
    EXPECT_GE(conversion.unchecked.size() + conversion.uncheckedMore, 2000u);
    std::size_t bytes = 0;
    for (const std::string& note : conversion.unchecked)
        bytes += note.size();
    EXPECT_LT(bytes, 100u * 1024);
    EXPECT_NE(conversion.unchecked.front().find("\"nnnn"), std::string::npos);
    EXPECT_NE(conversion.unchecked.front().find("...\" (1048576 bytes)"), std::string::npos)
        << conversion.unchecked.front();
}
