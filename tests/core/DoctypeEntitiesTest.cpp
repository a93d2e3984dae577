#include "core/DoctypeEntities.h"
#include "core/XmlTextDecode.h"

#include "support/Blanked.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace tarnwick;

namespace {

using testsupport::Blanked;

} // namespace

// Each entity declaration and the external identifier become blanks where
// they stand, their line ends kept; every other part of the declaration
// stays as written, also where a comment, a PI or a literal holds what
// looks like an entity declaration or the declaration's end.
TEST(BlankEntityDeclarations, BlanksEntitiesAndTheIdentifierAndKeepsTheRest)
{
    struct Case {
        const char* what;
        std::string declaration, kept;
        bool attributeLists, parameterReferences;
    };
    const Case cases[] = {
        {"entities general and parameter, over lines",
         "<!DOCTYPE r [\n<!ENTITY n 'v'>\n<!ENTITY\n % p\n \"<!ATTLIST r a CDATA 'x'>\">\r\n]>",
         "<!DOCTYPE r [\n" + Blanked("<!ENTITY n 'v'>") + "\n" +
             Blanked("<!ENTITY\n % p\n \"<!ATTLIST r a CDATA 'x'>\">") + "\r\n]>",
         false, false},
        {"literals holding > and ]>, external and unparsed entities",
         "<!DOCTYPE r[<!ENTITY a \"]>'>\"><!ENTITY b SYSTEM 'b>.txt'><!ENTITY c PUBLIC '-//c' 'c]>' NDATA n>]>",
         "<!DOCTYPE r[" +
             Blanked("<!ENTITY a \"]>'>\"><!ENTITY b SYSTEM 'b>.txt'><!ENTITY c PUBLIC '-//c' 'c]>' NDATA n>") +
             "]>",
         false, false},
        {"attribute lists, elements, notations, comments and PIs kept",
         "<!DOCTYPE xs:schema [\n<!-- <!ENTITY no 'x'> ]> -->\n<?pi <!ENTITY no 'x'> ]> ?>\n"
         "<!ATTLIST xs:schema xmlns:xs CDATA #FIXED 'urn:xs' note CDATA '>]><!ENTITY x \"y\">'>\n"
         "<!ELEMENT xs:schema ANY>\n<!NOTATION n SYSTEM 'n>'>\n<!ENTITY e 'v'>\n]>",
         "<!DOCTYPE xs:schema [\n<!-- <!ENTITY no 'x'> ]> -->\n<?pi <!ENTITY no 'x'> ]> ?>\n"
         "<!ATTLIST xs:schema xmlns:xs CDATA #FIXED 'urn:xs' note CDATA '>]><!ENTITY x \"y\">'>\n"
         "<!ELEMENT xs:schema ANY>\n<!NOTATION n SYSTEM 'n>'>\n" +
             Blanked("<!ENTITY e 'v'>") + "\n]>",
         true, false},
        {"a parameter-entity reference kept while its entity goes",
         "<!DOCTYPE r [<!ENTITY % p '<!ATTLIST r a CDATA \"1\">'>\n%p;\n]>",
         "<!DOCTYPE r [" + Blanked("<!ENTITY % p '<!ATTLIST r a CDATA \"1\">'>") + "\n%p;\n]>", false, true},
        {"a SYSTEM identifier with a subset", "<!DOCTYPE r SYSTEM 'r]>.dtd' [<!ATTLIST r a CDATA 'x'>]>",
         "<!DOCTYPE r " + Blanked("SYSTEM 'r]>.dtd'") + " [<!ATTLIST r a CDATA 'x'>]>", true, false},
        {"a PUBLIC identifier over lines, no subset", "<!DOCTYPE r\r\n  PUBLIC \"-//T//x\"\r\n  'r.dtd'\r\n>",
         "<!DOCTYPE r\r\n  " + Blanked("PUBLIC \"-//T//x\"\r\n  'r.dtd'") + "\r\n>", false, false},
        {"neither", "<!DOCTYPE r>", "<!DOCTYPE r>", false, false},
        {"an empty subset, blanks before its end", "<!DOCTYPE r [ ] \n >", "<!DOCTYPE r [ ] \n >", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Within a longer text: what lies around the declaration is not touched.
        const std::string before = "<?xml version='1.0'?>\n<!-- <!ENTITY x 'y'> -->\n";
        const std::string after = "\n<r a='<!ENTITY x \"y\">'/>\n";
        std::string text = before + c.declaration + after;
        const DoctypeKept kept = BlankEntityDeclarations(text, before.size(), before.size() + c.declaration.size());
        EXPECT_TRUE(kept.understood);
        EXPECT_EQ(text, before + c.kept + after);
        EXPECT_EQ(kept.attributeLists, c.attributeLists);
        EXPECT_EQ(kept.parameterReferences, c.parameterReferences);
    }
}

// A declaration it cannot read through to its ">" at end (unclosed pieces,
// text that is no markup, a span that is no declaration) is left as it is.
TEST(BlankEntityDeclarations, LeavesWhatItCannotReadUntouched)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t begin, end; // npos: the text's size
    };
    constexpr std::size_t all = std::string::npos;
    const std::string closesAfterEnd = "<!DOCTYPE r [<!ENTITY n 'v>]>'>]>";
    const Case cases[] = {
        {"a literal closed only past the end", closesAfterEnd, 0, closesAfterEnd.find(">]>") + 3},
        {"an unclosed comment", "<!DOCTYPE r [<!ENTITY n 'v'><!-- ]>", 0, all},
        {"an unclosed PI", "<!DOCTYPE r [<!ENTITY n 'v'><? ]>", 0, all},
        {"an unclosed declaration", "<!DOCTYPE r [<!ENTITY n 'v'", 0, all},
        {"an unclosed subset", "<!DOCTYPE r [<!ENTITY n 'v'>", 0, all},
        {"a parameter-entity reference without its ;", "<!DOCTYPE r [<!ENTITY n 'v'> %p ]>", 0, all},
        {"text in the subset", "<!DOCTYPE r [<!ENTITY n 'v'> x ]>", 0, all},
        {"a SYSTEM identifier without its literal", "<!DOCTYPE r SYSTEM [<!ENTITY n 'v'>]>", 0, all},
        {"a PUBLIC identifier with one literal", "<!DOCTYPE r PUBLIC 'p' [<!ENTITY n 'v'>]>", 0, all},
        {"no name", "<!DOCTYPE [<!ENTITY n 'v'>]>", 0, all},
        {"something after the subset", "<!DOCTYPE r [<!ENTITY n 'v'>] x>", 0, all},
        {"the end short of the >", "<!DOCTYPE r [<!ENTITY n 'v'>]>", 0, 29},
        {"the end past the >", "<!DOCTYPE r [<!ENTITY n 'v'>]> ", 0, all},
        {"no DOCTYPE at the beginning", " <!DOCTYPE r [<!ENTITY n 'v'>]>", 0, all},
        {"the end past the text", "<!DOCTYPE r [<!ENTITY n 'v'>]>", 0, 100},
        {"the beginning past the end", "<!DOCTYPE r [<!ENTITY n 'v'>]>", 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        const DoctypeKept kept = BlankEntityDeclarations(text, c.begin, c.end == all ? text.size() : c.end);
        EXPECT_FALSE(kept.understood);
        EXPECT_EQ(text, c.text);
    }
}

// Decoded by libxml2's own decoders: every line end (CR LF and CR too) and a
// byte-order mark kept, as UTF-8; bytes that do not decode and encodings
// libxml2 has no decoder for fail, with nothing half-decoded left.
TEST(DecodeXmlText, DecodesAsLibxml2ReadsKeepingLineEnds)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* encoding;
        std::string utf8;
    };
    std::string longLatin, longUtf8;
    for (int i = 0; i < 20000; ++i) {
        longLatin += "\xE9\xDF\r\n";
        longUtf8 += "\xC3\xA9\xC3\x9F\r\n";
    }
    const Case cases[] = {
        {"ISO-8859-1, CR LF and CR", "caf\xE9\r\nx\ry\n", "ISO-8859-1", "caf\xC3\xA9\r\nx\ry\n"},
        {"ISO-8859-1, 80,000 bytes", longLatin, "ISO-8859-1", longUtf8},
        {"windows-1252", "\x80\x9C\x8A", "windows-1252", "\xE2\x82\xAC\xC5\x93\xC5\xA0"},
        {"Shift_JIS, trail bytes ']' and '\\'", "\x93\xFA\x83\x5C\x81\x5D]", "Shift_JIS",
         "\xE6\x97\xA5\xE3\x82\xBD\xE2\x80\x90]"},
        {"UTF-16LE with its mark", std::string("\xFF\xFE<\0\xE9\0\r\0\n\0", 10), "UTF-16LE",
         "\xEF\xBB\xBF<\xC3\xA9\r\n"},
        {"UTF-16BE", std::string("\0<\x65\xE5\0\r", 6), "UTF-16BE", "<\xE6\x97\xA5\r"},
        {"nothing", "", "ISO-8859-1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string utf8 = "left over";
        EXPECT_TRUE(DecodeXmlText(c.bytes, c.encoding, utf8));
        EXPECT_TRUE(utf8 == c.utf8) << utf8.substr(0, 200);
    }

    const Case failing[] = {
        {"a byte windows-1252 leaves undefined", "ab\x81", "windows-1252", ""},
        {"a Shift_JIS lead byte without its trail", "ab\x93", "Shift_JIS", ""},
        {"UTF-16 cut in a unit", std::string("<\0a", 3), "UTF-16LE", ""},
        {"an encoding libxml2 has no decoder for", "abc", "x-no-such-encoding", ""},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(c.what);
        std::string utf8 = "left over";
        EXPECT_FALSE(DecodeXmlText(c.bytes, c.encoding, utf8));
        EXPECT_EQ(utf8, "");
    }
}

// Only the encoding declaration of the XML declaration that opens the text
// is blanked, in place: line ends within it stay, as does everything else.
TEST(BlankEncodingDeclaration, BlanksOnlyTheOpeningDeclarationsEncoding)
{
    struct Case {
        const char* what;
        std::string text, blanked;
    };
    const Case cases[] = {
        {"single quotes", "<?xml version='1.0' encoding='ISO-8859-1'?>\n<r/>",
         "<?xml version='1.0' " + Blanked("encoding='ISO-8859-1'") + "?>\n<r/>"},
        {"after a byte-order mark, standalone kept",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?><r/>",
         "\xEF\xBB\xBF<?xml version=\"1.0\" " + Blanked("encoding=\"UTF-16\"") + " standalone=\"yes\"?><r/>"},
        {"blanks around =, tabs and CR LF between", "<?xml\tversion = '1.0'\r\n\tencoding = 'Shift_JIS' ?>",
         "<?xml\tversion = '1.0'\r\n\t" + Blanked("encoding = 'Shift_JIS'") + " ?>"},
        {"line ends within it", "<?xml version='1.0' encoding\n=\r\n'ISO-8859-1'?>\n<r/>",
         "<?xml version='1.0' " + Blanked("encoding\n=\r\n'ISO-8859-1'") + "?>\n<r/>"},
        {"none declared, a later one in a comment", "<?xml version='1.0'?><!-- encoding='x' --><r/>",
         "<?xml version='1.0'?><!-- encoding='x' --><r/>"},
        {"no XML declaration", "<!-- <?xml version='1.0' encoding='x'?> --><r/>",
         "<!-- <?xml version='1.0' encoding='x'?> --><r/>"},
        {"a PI whose target begins with xml", "<?xml-model encoding='x'?><r/>", "<?xml-model encoding='x'?><r/>"},
        {"a value that says encoding", "<?xml version='encoding'?><r/>", "<?xml version='encoding'?><r/>"},
        {"a declaration not closed", "<?xml version='1.0' encoding='x'", "<?xml version='1.0' encoding='x'"},
        {"a value not closed", "<?xml version='1.0' encoding='x?>", "<?xml version='1.0' encoding='x?>"},
        {"a value without quotes", "<?xml version=1.0 encoding='x'?>", "<?xml version=1.0 encoding='x'?>"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        BlankEncodingDeclaration(text);
        EXPECT_EQ(text, c.blanked);
    }
}

// What an internal subset's attribute lists give only to look-ups through
// the declaration goes, each line end where it stood: a CDATA definition
// that declares no namespace becomes blanks (its declaration too, where it
// is left with none), the default of any other type becomes "#IMPLIED".
// Namespace declarations, types without a default and the rest of the
// subset stay; nothing changes where an attribute is declared twice or a
// declaration holds a parameter-entity reference.
TEST(KeepAttributesTheTreeSees, TakesOutWhatOnlyLookUpsRead)
{
    struct Case {
        const char* what;
        std::string subset, kept;
        bool left; // an ATTLIST declaration is left
    };
    const Case cases[] = {
        {"a CDATA default, its declaration whole", "<!ATTLIST r a CDATA 'v'>", Blanked("<!ATTLIST r a CDATA 'v'>"),
         false},
        {"CDATA beside a namespace declaration", "<!ATTLIST r xmlns:p CDATA 'urn:p'\n  a CDATA #IMPLIED>",
         "<!ATTLIST r xmlns:p CDATA 'urn:p'" + Blanked("\n  a CDATA #IMPLIED") + ">", true},
        {"a typed default, over lines", "<!ATTLIST r a NMTOKENS 'x\ny' b ID #IMPLIED>",
         "<!ATTLIST r a NMTOKENS #IMPLIED\n b ID #IMPLIED>", true},
        {"#FIXED, an enumeration, a short default grows", "<!ATTLIST r a (x|y) #FIXED 'x' b (p|q) 'p'>",
         "<!ATTLIST r a (x|y) #IMPLIED   b (p|q) #IMPLIED>", true},
        {"a namespace declaration's default stays", "<!ATTLIST r xmlns CDATA 'urn:d'>",
         "<!ATTLIST r xmlns CDATA 'urn:d'>", true},
        {"declared twice: nothing changes", "<!ATTLIST r a CDATA 'v'>\n<!ATTLIST r a NMTOKEN 'w'>",
         "<!ATTLIST r a CDATA 'v'>\n<!ATTLIST r a NMTOKEN 'w'>", true},
        {"a parameter-entity reference in a declaration: nothing changes", "<!ATTLIST r %p; CDATA 'v'>",
         "<!ATTLIST r %p; CDATA 'v'>", true},
        {"comments, PIs and other declarations stay",
         "<!-- <!ATTLIST r a CDATA 'v'> -->\n<?pi ]> ?>\n<!ELEMENT r ANY>\n<!ATTLIST r a CDATA 'v'>",
         "<!-- <!ATTLIST r a CDATA 'v'> -->\n<?pi ]> ?>\n<!ELEMENT r ANY>\n" + Blanked("<!ATTLIST r a CDATA 'v'>"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = "<?xml version='1.0'?>\n";
        const std::string after = "\n<r/>\n";
        std::string text = before + "<!DOCTYPE r [\n" + c.subset + "\n]>" + after;
        EXPECT_EQ(KeepAttributesTheTreeSees(text, before.size(), text.size() - after.size()), c.left);
        EXPECT_EQ(text, before + "<!DOCTYPE r [\n" + c.kept + "\n]>" + after);
    }
}

// A subset of 400,000 typed defaults, each growing as "#IMPLIED" replaces
// it, is rewritten in one pass over the text: the work grows with the
// subset, not with the subset times its lists.
TEST(KeepAttributesTheTreeSees, ASubsetOfAnyLengthIsRewrittenInOnePass)
{
    const auto rewrite = [](int count) {
        std::string text = "<!DOCTYPE r [\n";
        for (int n = 0; n < count; ++n)
            text += "<!ATTLIST e" + std::to_string(n) + " a NMTOKEN 'v'>\n";
        text += "]>";
        const std::size_t size = text.size();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(KeepAttributesTheTreeSees(text, 0, size));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(text.size(), size + 5u * static_cast<std::size_t>(count));
        EXPECT_EQ(text.substr(14, 32), "<!ATTLIST e0 a NMTOKEN #IMPLIED>");
        return took.count();
    };
    // Under a second here, beside other work; one that moved the rest of the
    // text at each list took 78 s.
    EXPECT_LT(rewrite(400000), 30.0);
}
