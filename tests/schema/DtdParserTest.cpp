/*
 * These tests run the DTD parser over text written to a temporary folder, over text held in memory
 * and over a local HTTP server. They check what it puts in the model, its error message, context,
 * code and line suffix, and the first text it reports outside Windows-1252. Each check builds a
 * fresh `CDTD` and a `CParser` bound to it, so one parse never sees another's declarations. Limits
 * go in through `SetLimits` before `Parse`. Relative system identifiers in a file resolve against
 * that file's folder, so entity files written beside it are found.
 */
#include "schema/Dtd.h"
#include "schema/DtdParser.h"

#include "support/LocalHttpServer.h"
#include "support/TempDir.h"
#include "tests/schema/WideText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>

using namespace tarnwick;

namespace {

// Parses text written to a file of the given name; the parser's message and
// context are kept for the checks.
struct ParseResult {
    // `ok` is what `Parse` returned; the remaining fields are read from the parser's getters after
    // the parse.
    bool ok = false;
    std::string message;
    std::string context;
    // The numeric error code, compared with constants such as `kDtdLimitExceeded`.
    int code = 0;
    std::string where;
    // The first text found outside Windows-1252, with its line and file; empty when every
    // character fits.
    std::optional<TextOutside1252> outside;
};

class DtdParserTest : public ::testing::Test {
protected:
    // Each call replaces `model`, so declarations from an earlier call in the same test never
    // count. For example, `FirstDeclarationWins` relies on the element's first declaration being
    // the one in this parse.
    ParseResult parse(const std::string& text, const std::string& name = "t.dtd")
    {
        const auto path = dir.write(name, text);
        model = std::make_unique<CDTD>();
        CParser parser(model.get());
        ParseResult r;
        r.ok = parser.Parse(path.string());
        r.message = parser.GetErrorMessage();
        r.context = parser.GetErrorContext();
        r.code = parser.GetErrorCode();
        r.where = parser.GetErrorWhere();
        r.outside = parser.GetTextOutside1252();
        // Kept outside the result because only `ReadsDeclarationsIntoTheModel` checks it.
        elementsFound = parser.ElementsFound();
        return r;
    }
    // The same for text held in memory, read as the document at path.
    ParseResult parseText(const std::string& text, bool asDocument, const std::string& path)
    {
        model = std::make_unique<CDTD>();
        CParser parser(model.get());
        parser.SetSourcePath(path);
        ParseResult r;
        r.ok = parser.ParseText(text, asDocument);
        r.message = parser.GetErrorMessage();
        r.code = parser.GetErrorCode();
        r.where = parser.GetErrorWhere();
        r.outside = parser.GetTextOutside1252();
        return r;
    }
    // Gives "(none)" for an undeclared element, the model text when there is one, or else "kind "
    // and the kind number. One string comparison therefore tells a missing element from each kind.
    std::string model_of(const char* element) const
    {
        const CElement* e = model->FindElement(element);
        if (!e)
            return "(none)";
        if (e->GetContentModel())
            return e->GetContentModel()->ToText();
        return "kind " + std::to_string(e->GetKind());
    }

    testsupport::TempDir dir;
    std::unique_ptr<CDTD> model;
    bool elementsFound = false;
};

} // namespace

// Comments and processing instructions are skipped. Whitespace inside models is not kept by
// `ToText`. Both "(#PCDATA)" and "(#PCDATA)*" give text kind. The second ATTLIST for line merges
// into the first: b keeps its first definition, and e is added. Names are listed sorted. The
// character reference &#169; becomes byte 0xA9 and &amp; becomes '&'.
TEST_F(DtdParserTest, ReadsDeclarationsIntoTheModel)
{
    const auto r = parse("<!-- a comment -->\n"
                         "<!ELEMENT order (head, line+, (note|remark)*, total?)>\n"
                         "<!ELEMENT head (#PCDATA)>\n"
                         "<!ELEMENT line (#PCDATA | b | i)*>\n"
                         "<!ELEMENT note (#PCDATA)*>\n"
                         "<!ELEMENT remark EMPTY>\n"
                         "<!ELEMENT total ANY>\n"
                         "<!ELEMENT a (b* , c+)?>\n"
                         "<!ATTLIST line b CDATA #FIXED \"x\" c (y|z) \"y\" d integer #IMPLIED\n"
                         "               f NOTATION (gif | png) #REQUIRED>\n"
                         "<!ATTLIST line b CDATA \"ignored\" e ID #IMPLIED>\n"
                         "<!NOTATION gif SYSTEM \"image/gif\">\n"
                         "<!NOTATION png PUBLIC \"-//png\" 'image/png'>\n"
                         "<!NOTATION jpg PUBLIC \"-//jpg\">\n"
                         "<!ENTITY copy \"&#169; 2005 &amp; on\">\n"
                         "<!ENTITY logo SYSTEM \"logo.gif\" NDATA gif>\n"
                         "<?pi ignored?>\n");
    ASSERT_TRUE(r.ok) << r.message << " @ " << r.context;
    EXPECT_TRUE(elementsFound);
    EXPECT_EQ(model_of("order"), "(head,line+,(note|remark)*,total?)");
    EXPECT_EQ(model->FindElement("head")->GetKind(), kContentText);
    EXPECT_EQ(model->FindElement("note")->GetKind(), kContentText);
    EXPECT_EQ(model->FindElement("line")->GetKind(), kContentMixed);
    EXPECT_EQ(model->FindElement("line")->GetChildNames(), (std::vector<std::string>{"b", "i"}));
    EXPECT_EQ(model->FindElement("remark")->GetKind(), kContentEmpty);
    EXPECT_EQ(model->FindElement("total")->GetKind(), kContentAny);
    EXPECT_EQ(model_of("a"), "(b*,c+)?");

    const CAttList* atts = model->FindAttList("line");
    ASSERT_TRUE(atts);
    EXPECT_EQ(atts->GetAttributeNames(), (std::vector<std::string>{"b", "c", "d", "e", "f"}));
    EXPECT_EQ(atts->FindAttribute("b")->defaultKind, kDefaultFixed);
    EXPECT_EQ(atts->FindAttribute("b")->defaultValue, "x"); // the first definition wins
    EXPECT_EQ(atts->FindAttribute("b")->type, kAttrCData);
    EXPECT_EQ(atts->FindAttribute("c")->type, kAttrEnumerated);
    EXPECT_EQ(atts->FindAttribute("c")->values, (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(atts->FindAttribute("c")->defaultKind, kDefaultValue);
    EXPECT_EQ(atts->FindAttribute("d")->type, AttributeTypeFromName("integer"));
    EXPECT_EQ(atts->FindAttribute("d")->defaultKind, kDefaultImplied);
    EXPECT_EQ(atts->FindAttribute("f")->type, kAttrNotation);
    EXPECT_EQ(atts->FindAttribute("f")->defaultKind, kDefaultRequired);
    EXPECT_EQ(atts->FindAttribute("e")->type, kAttrId);

    EXPECT_EQ(model->FindNotation("png")->publicId, "-//png");
    EXPECT_EQ(model->FindNotation("png")->system, "image/png");
    EXPECT_TRUE(model->FindNotation("jpg")->system.empty());
    EXPECT_EQ(model->FindGeneralEntity("copy")->replacementText, "\xA9 2005 & on");
    EXPECT_TRUE(model->FindGeneralEntity("logo")->unparsed);
    EXPECT_EQ(model->FindGeneralEntity("logo")->notation, "gif");
}

// A parameter entity's replacement text gets one space on each side, so the literal 'x' is stored
// as " x ".
TEST_F(DtdParserTest, FirstDeclarationWins)
{
    ASSERT_TRUE(parse("<!ELEMENT a ANY><!ELEMENT a EMPTY><!ENTITY % p 'x'><!ENTITY % p 'y'>").ok);
    EXPECT_EQ(model->FindElement("a")->GetKind(), kContentAny);
    EXPECT_EQ(model->FindParameterEntity("p")->replacementText, " x ");
}

// The message is compared as exact text. The context is the input from the start of the token
// where parsing stopped. A declaration cut off by the end of input gives an empty context.
TEST_F(DtdParserTest, ErrorMessagesAndContext)
{
    struct Case {
        const char* dtd;
        const char* message;
        const char* context;
    };
    const Case cases[] = {
        {"<!ELEMENT a (#PCDATA|b)>", "Expecting \"*\"", ">"},
        {"<!ELEMENT a (b, c | d)>", "Expecting \",\"", "| d)>"},
        {"<!ELEMENT a (b | c, d)>", "Expecting \"|\"", ", d)>"},
        {"<!ELEMENT a (b,)>", "Expecting a name or \"(\"", ")>"},
        {"<!ELEMENT a (b *)>", "Expecting \",\" or \"|\"", "*)>"},
        {"<!ELEMENT a FOO>", "Expecting keyword \"EMPTY\" or keyword \"ANY\"", "FOO>"},
        {"<!ELEMENT a 'x'>", "Expecting \"(\" or keyword \"EMPTY\" or keyword \"ANY\"", "'x'>"},
        {"<!ELEMENT a (#PCDATA b)>", "Expecting \")\" or \"|\"", "b)>"},
        {"<!ELEMENT a (|)>", "Expecting \"#PCDATA\" or a name or \"(\"", "|)>"},
        {"<!ELEMENT a EMPTY x>", "Expecting end of tag", "x>"},
        {"<!ENTITY % p'x'>", "Expecting whitespace", "'x'>"},
        {"<!ELEMENT a", "Incomplete ELEMENT declaration", ""},
        {"<!ATTLIST a b CDATA>", "Expecting whitespace", ">"},
        {"<!ATTLIST a b BOGUS #IMPLIED>", "Expecting \"(\" or keyword \"NOTATION\" or an attribute type "
                                          "(\"CDATA\", \"ID\", \"IDREF\", \"IDREFS\", \"ENTITY\", \"ENTITIES\", "
                                          "\"NMTOKEN\", or \"NMTOKENS\")",
         "BOGUS #IMPLIED>"},
        {"<!ATTLIST a b CDATA #FIXED>", "Expecting whitespace", ">"},
        {"<!ATTLIST a b CDATA x>",
         "Expecting an attribute value enclosed in quotes or apostrophes or keyword \"#REQUIRED\" or keyword "
         "\"#IMPLIED\" or keyword \"#FIXED\"",
         "x>"},
        {"<!ATTLIST a b (x|", "Incomplete ATTLIST declaration", ""},
        {"<!ENTITY a>", "Expecting whitespace", ">"},
        {"<!ENTITY 'a'>", "Expecting a name or \"%\"", "'a'>"},
        {"<!ENTITY a FOO>", "Expecting keyword \"SYSTEM\" or keyword \"PUBLIC\"", "FOO>"},
        {"<!ENTITY a (x)>", "Expecting a string enclosed in quotes or apostrophes or keyword \"SYSTEM\" or keyword "
                            "\"PUBLIC\"",
         "(x)>"},
        {"<!ENTITY a SYSTEM 'x' FOO y>", "Expecting keyword \"NDATA\" or end of tag", "FOO y>"},
        {"<!ENTITY a 'x &#xZ; y'>", "Bad or ill-formed character reference", ">"},
        {"<!ENTITY a 'x &#; y'>", "Bad or ill-formed character reference", ">"},
        {"<!ENTITY a 'x %q'>", "Missing the \";\" at the end of an entity reference", ">"},
        {"<!ENTITY a 'x &undeclared; y'>", "Bad entity literal. Unable to form replacement text.", ">"},
        {"<!ENTITY a 'x'", "Incomplete ENTITY declaration", ""},
        {"<!NOTATION n FOO>", "Expecting keyword \"SYSTEM\" or keyword \"PUBLIC\"", "FOO>"},
        {"<!NOTATION n PUBLIC 'p' x>", "Expecting a system literal or end of tag", "x>"},
        {"<!NOTATION n SYSTEM", "Incomplete NOTATION declaration", ""},
        {"<!ELEMENT a %q;>", "No definition for parameter entity 'q'", "%q;>"},
        {"<!-x>", "Bad comment: found \"<!-\" not followed by another \"-\"", "<!-x>"},
        {"<!ELEMENTS a>", "Bad declaration: found \"<!\" not followed by one of the known declaration types: "
                          "\"ELEMENT\", \"ENTITY\", \"ATTLIST\" or \"NOTATION\"",
         "<!ELEMENTS a>"},
        {"</ x>", "Bad end tag: found \"</\" not followed by a name", "</ x>"},
        {"<!ATTLIST a b CDATA #fixed 'x'>", "Bad reserved word: known reserved words are \"#PCDATA\", "
                                            "\"#IMPLIED\", \"#REQUIRED\", or \"#FIXED\"",
         "#fixed 'x'>"},
        {"<![CDATA[ open", "Missing the \"]]>\" at the end of a CDATA section", "<![CDATA[ open"},
        {"<!-- a -- b -->", "Missing the \"-->\" at the end of a comment, or encountered two consecutive dashes "
                            "before the end of a comment",
         "<!-- a -- b -->"},
        {"</a b>", "Found an end tag missing its closing \">\"", "</a b>"},
        {"<? open", "Missing the \"?>\" at the end of a processing instruction", "<? open"},
        {"<!ENTITY a 'open>", "Missing the closing string delimiter (either \" or ')", "'open>"},
        {"<!ELEMENT a & >", "Unrecognized token '&'", "& >"},
        {"]]>", "Invalid nesting of conditional sections.", "]]>"},
        {"<![ FOO [", "Expecting keyword \"INCLUDE\" or keyword \"IGNORE\"", "FOO ["},
        {"<![INCLUDE x", "Expecting \"[\"", "x"},
        {"<!DOCTYPE a>", "Syntax error", "<!DOCTYPE a>"},
        {"<x>", "Syntax error", "<x>"},
        // The context is the 40 characters from the start of the token at the error.
        {"<!ELEMENT a (b c 0123456789012345678901234567890123456789)>", "Expecting \",\" or \"|\"",
         "c 01234567890123456789012345678901234567"},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.dtd);
        EXPECT_FALSE(r.ok) << c.dtd;
        EXPECT_EQ(r.message, c.message) << c.dtd;
        EXPECT_EQ(r.context, c.context) << c.dtd;
    }
}

// A name without an extension has ".dtd" appended. An upper-case ".DTD" is still read as an
// external subset.
TEST_F(DtdParserTest, InputKinds)
{
    // A name without extension is read as name.dtd; ".DTD" is an external subset too.
    dir.write("x.dtd", "<!ELEMENT x (y)>");
    model = std::make_unique<CDTD>();
    CParser noExtension(model.get());
    ASSERT_TRUE(noExtension.Parse(dir.file("x").string()));
    EXPECT_EQ(model_of("x"), "(y)");

    ASSERT_TRUE(parse("<!ELEMENT u (v)>", "upper.DTD").ok);
    EXPECT_EQ(model_of("u"), "(v)");

    // A document: its tags and text are skipped, its DOCTYPE read with both subsets.
    dir.write("sub/ext.dtd", "<!ELEMENT ext (#PCDATA)><!ENTITY % more SYSTEM 'more.ent'>%more;");
    dir.write("sub/more.ent", "<!ELEMENT more EMPTY>");
    // The external subset's own reference 'more.ent' resolves against its folder, sub/, where
    // more.ent was written. The internal subset's %local; expands into a declaration that is read
    // like any other. The DOCTYPE name becomes the root element name.
    const auto r = parse("<?xml version='1.0'?>\n<!-- c -->\n"
                         "<!DOCTYPE doc SYSTEM \"sub/ext.dtd\" [\n"
                         "  <!ELEMENT doc (ext, more)>\n"
                         "  <!ENTITY % local '<!ELEMENT local EMPTY>'>\n"
                         "  %local;\n"
                         "]>\n"
                         "<doc a='1'><ext>text &amp; more</ext><more/></doc>\n",
                         "doc.xml");
    ASSERT_TRUE(r.ok) << r.message << " @ " << r.context;
    EXPECT_EQ(model->GetRootElementName(), "doc");
    EXPECT_EQ(model_of("doc"), "(ext,more)");
    EXPECT_EQ(model->FindElement("ext")->GetKind(), kContentText);
    EXPECT_EQ(model->FindElement("more")->GetKind(), kContentEmpty);
    EXPECT_EQ(model->FindElement("local")->GetKind(), kContentEmpty);

    // A DOCTYPE that names only an external subset reads it at once.
    ASSERT_TRUE(parse("<!DOCTYPE ext PUBLIC '-//x' 'sub/ext.dtd'><ext/>", "doc2.xml").ok);
    EXPECT_EQ(model->GetRootElementName(), "ext");
    EXPECT_TRUE(model->FindElement("more"));

    // A declaration after the document's content, and an IGNORE section inside an internal subset,
    // are both rejected as a plain syntax error.
    const auto outside = parse("<doc/><!ELEMENT a EMPTY>", "doc3.xml");
    EXPECT_EQ(outside.message, "Syntax error");
    const auto ignoreInSubset = parse("<!DOCTYPE d [ <![IGNORE[ <!ELEMENT a EMPTY> ]]> ]>", "doc4.xml");
    EXPECT_EQ(ignoreInSubset.message, "Syntax error");
}

// The message names the path as given and ends with a period; there is no context. A log stream
// passed to the constructor also receives the "Unable to process URL" line.
TEST_F(DtdParserTest, MissingInputNamesTheFile)
{
    model = std::make_unique<CDTD>();
    std::ostringstream log;
    CParser parser(model.get(), &log);
    const std::string missing = dir.file("missing.dtd").string();
    EXPECT_FALSE(parser.Parse(missing));
    EXPECT_EQ(parser.GetErrorMessage(), "Cannot open file " + missing + ".");
    EXPECT_EQ(parser.GetErrorContext(), "");
    EXPECT_NE(log.str().find("Unable to process URL '" + missing + "'"), std::string::npos);

    // An external entity that cannot be opened is 4321 with its system literal.
    const auto r = parse("<!ENTITY % e SYSTEM 'nowhere.ent'> %e;");
    EXPECT_EQ(r.message, "Cannot open external entity 'nowhere.ent'");
}

// A parameter entity may supply the INCLUDE or IGNORE keyword. An ignored section skips
// everything, nested INCLUDE sections too, up to its matching "]]>". Declarations after it are
// read again.
TEST_F(DtdParserTest, ConditionalSections)
{
    auto r = parse("<!ENTITY % draft 'INCLUDE'>\n<![%draft;[ <!ELEMENT x EMPTY> ]]>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(model->FindElement("x"));

    r = parse("<!ENTITY % draft 'IGNORE'>\n"
              "<![%draft;[ <!ELEMENT x EMPTY> <![INCLUDE[ <!ELEMENT y EMPTY> ]]> <!ELEMENT z EMPTY> ]]>\n"
              "<!ELEMENT after EMPTY>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(model->FindElement("x"));
    EXPECT_FALSE(model->FindElement("y"));
    EXPECT_FALSE(model->FindElement("z"));
    EXPECT_TRUE(model->FindElement("after"));

    // References are still expanded while skipping: an undefined one is an error.
    r = parse("<![IGNORE[ %nothing; ]]>");
    EXPECT_EQ(r.message, "No definition for parameter entity 'nothing'");
    // An unclosed section at the end is not reported.
    EXPECT_TRUE(parse("<![INCLUDE[ <!ELEMENT a EMPTY>").ok);
}

// A parameter reference inside an entity literal inserts the referenced text with its padding. b's
// literal '%a; two' becomes " one " + " two", and the padding of b makes "  one  two ". The
// general entity c takes b's text as stored, with no further padding, after the "<" from &lt;. An
// undefined reference inside a literal gives the literal error, not the "No definition" one.
TEST_F(DtdParserTest, ParameterEntitiesInDeclarations)
{
    auto r = parse("<!ENTITY % p '(a|b)'>\n<!ELEMENT e %p;>\n<!ENTITY % q 'x &#x41;'>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(model_of("e"), "(a|b)");
    EXPECT_EQ(model->FindParameterEntity("p")->replacementText, " (a|b) ");
    EXPECT_EQ(model->FindParameterEntity("q")->replacementText, " x A ");

    r = parse("<!ENTITY % a 'one'><!ENTITY % b '%a; two'><!ENTITY c '&lt;%b;'>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(model->FindParameterEntity("b")->replacementText, "  one  two ");
    EXPECT_EQ(model->FindGeneralEntity("c")->replacementText, "<  one  two ");
    EXPECT_EQ(parse("<!ENTITY % b '%nope;'>").message, "Bad entity literal. Unable to form replacement text.");
}

// An error says where it lies: its line in the file parsed, its line in a
// file that file includes, or, in an entity's text, the line that refers to
// the entity.
TEST_F(DtdParserTest, AnErrorGivesItsLine)
{
    dir.write("self.ent", "<!ELEMENT s EMPTY>\n\n%self;\n");
    dir.write("broken.ent", "<!ELEMENT s EMPTY>\n<!ELEMENT t (a,,b)>\n");
    const std::string inSelf = " (line 3 of \"" + dir.file("self.ent").string() + "\")";
    const std::string inBroken = " (line 2 of \"" + dir.file("broken.ent").string() + "\")";
    struct Case {
        std::string text;
        std::string message;
        std::string where;
    };
    const Case cases[] = {
        {"<!ELEMENT a EMPTY>\n<!ENTITY % self '&#37;self;'>\n\n%self;\n", "Entity 'self' refers to itself", " (line 4)"},
        {"<!ENTITY % a '&#37;b;'>\n<!ENTITY % b '&#37;a;'>\n%a;", "Entity 'a' refers to itself", " (line 3)"},
        {"<!ENTITY % self SYSTEM 'self.ent'>\n%self;", "Entity 'self' refers to itself", inSelf},
        {"<!ENTITY % broken SYSTEM 'broken.ent'>\n\n%broken;", "", inBroken},
        // A fault in an entity's text: the line of the reference.
        {"<!ENTITY % model '(a,,b)'>\n<!ELEMENT x\n  %model;>", "", " (line 3)"},
        {"<!ELEMENT a (b,\r\n\r\n c d)>", "", " (line 3)"},
        {"<!ELEMENT a EMPTY>\n<!ELEMENT b", "", " (line 2)"},
        {"<!ELEMENT a EMPTY>\n\n%nothing;", "No definition for parameter entity 'nothing'", " (line 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = parse(c.text);
        ASSERT_FALSE(r.ok);
        // An empty message means only the location is checked for that case.
        if (!c.message.empty()) {
            EXPECT_EQ(r.message, c.message);
        }
        EXPECT_EQ(r.where, c.where) << r.message;
    }
    // No input, no line.
    const auto none = parse("<!ELEMENT a EMPTY>").where;
    EXPECT_EQ(none, "");
}

// Expansion is bounded in three ways: by total expanded bytes, by repeated expansion of the same
// reference, and by nesting depth. Each ends with `kDtdLimitExceeded` rather than a hang or a
// crash.
TEST_F(DtdParserTest, EntityExpansionIsBounded)
{
    // An entity that refers to itself through a character reference is refused.
    auto r = parse("<!ENTITY % a '&#37;a;'>\n%a;");
    EXPECT_EQ(r.message, "Entity 'a' refers to itself");
    r = parse("<!ENTITY % a '&#37;b;'><!ENTITY % b '&#37;a;'>\n%a;");
    EXPECT_EQ(r.message, "Entity 'a' refers to itself");

    // An external entity that includes itself.
    dir.write("self.ent", "<!ELEMENT s EMPTY> %self;");
    r = parse("<!ENTITY % self SYSTEM 'self.ent'> %self;");
    EXPECT_EQ(r.message, "Entity 'self' refers to itself");
    EXPECT_TRUE(model->FindElement("s"));

    // Doubling texts stop at the total bound instead of growing without end.
    std::string laughs = "<!ENTITY % l0 'lollollollollollollollollollol'>\n";
    for (int i = 1; i < 30; ++i)
        laughs += "<!ENTITY % l" + std::to_string(i) + " '%l" + std::to_string(i - 1) + ";%l" +
                  std::to_string(i - 1) + ";%l" + std::to_string(i - 1) + ";'>\n";
    r = parse(laughs);
    EXPECT_EQ(r.code, kDtdLimitExceeded);
    EXPECT_NE(r.message.find("Limit exceeded: entity text beyond"), std::string::npos) << r.message;

    // So do references that are expanded over and over.
    std::string many = "<!ENTITY % big '" + std::string(100000, ' ') + "'>\n";
    for (int i = 0; i < 400; ++i)
        many += "%big;";
    r = parse(many);
    EXPECT_EQ(r.code, kDtdLimitExceeded);

    // Entities nested deeper than the bound.
    std::string deep = "<!ENTITY % d0 ' '>\n";
    for (int i = 1; i < 40; ++i)
        deep += "<!ENTITY % d" + std::to_string(i) + " '&#37;d" + std::to_string(i - 1) + ";'>\n";
    deep += "%d39;";
    r = parse(deep);
    EXPECT_EQ(r.code, kDtdLimitExceeded);
    EXPECT_NE(r.message.find("deeper than 32"), std::string::npos) << r.message;

    // Content models nested deeper than the bound end with an error, not a crash.
    r = parse("<!ELEMENT a " + std::string(100000, '(') + "b" + std::string(100000, ')') + ">");
    EXPECT_EQ(r.code, kDtdLimitExceeded);
}

// Relative system identifiers in a fetched DTD resolve against its URL, so 'sub.ent' is fetched
// from /dtd/. A "file:" identifier in a remote document is refused. A plain absolute path is asked
// of the same server, as the request log shows, and fails there because the server has no such
// route.
TEST_F(DtdParserTest, RemoteDocumentsReachOnlyRemoteResources)
{
    testsupport::LocalHttpServer server({
        {"/dtd/main.dtd", {"200 OK", "<!ELEMENT main (sub)><!ENTITY % sub SYSTEM 'sub.ent'>%sub;"}},
        {"/dtd/sub.ent", {"200 OK", "<!ELEMENT sub EMPTY>"}},
        {"/dtd/local.dtd", {"200 OK", "<!ENTITY % leak SYSTEM 'file:///etc/hostname'>%leak;"}},
        {"/dtd/abs.dtd", {"200 OK", "<!ENTITY % leak SYSTEM '/etc/hostname'>%leak;"}},
    });
    model = std::make_unique<CDTD>();
    CParser parser(model.get());
    ASSERT_TRUE(parser.Parse(server.url("/dtd/main.dtd"))) << parser.GetErrorMessage();
    EXPECT_TRUE(model->FindElement("sub"));

    model = std::make_unique<CDTD>();
    CParser leak(model.get());
    EXPECT_FALSE(leak.Parse(server.url("/dtd/local.dtd")));
    EXPECT_EQ(leak.GetErrorMessage(), "Cannot open external entity 'file:///etc/hostname'");

    // A plain absolute path from a remote document stays on its server.
    model = std::make_unique<CDTD>();
    CParser absolute(model.get());
    EXPECT_FALSE(absolute.Parse(server.url("/dtd/abs.dtd")));
    EXPECT_EQ(absolute.GetErrorMessage(), "Cannot open external entity '/etc/hostname'");
    const auto asked = server.requests();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "/etc/hostname"), asked.end());

    // No other scheme is read.
    model = std::make_unique<CDTD>();
    CParser ftp(model.get());
    // Only file paths and HTTP URLs are opened; an ftp URL fails like a missing file.
    EXPECT_FALSE(ftp.Parse("ftp://127.0.0.1/x.dtd"));
    EXPECT_EQ(ftp.GetErrorMessage(), "Cannot open file ftp://127.0.0.1/x.dtd.");
}

// The 2000 references read the entity text fetched the first time, so the server sees exactly one
// request for each document.
TEST_F(DtdParserTest, ExternalParameterEntityIsFetchedOncePerLoad)
{
    std::string main = "<!ENTITY % e SYSTEM 'e.ent'>\n";
    for (int i = 0; i < 2000; ++i)
        main += "%e;";
    testsupport::LocalHttpServer server({
        {"/dtd/main.dtd", {"200 OK", main}},
        {"/dtd/e.ent", {"200 OK", "<!ELEMENT e EMPTY>"}},
    });
    model = std::make_unique<CDTD>();
    CParser parser(model.get());
    ASSERT_TRUE(parser.Parse(server.url("/dtd/main.dtd"))) << parser.GetErrorMessage();
    EXPECT_TRUE(model->FindElement("e"));
    EXPECT_EQ(server.requests(), (std::vector<std::string>{"/dtd/main.dtd", "/dtd/e.ent"}));
}

TEST_F(DtdParserTest, OneLoadStopsAtItsBudget)
{
    struct Case {
        const char* what;
        int entities;
        std::size_t entityBytes;
        const char* word;
        std::size_t requests; // the DTD, the entities that fit and the one that did not
    };
    // 24 entities of 3 MB pass the 64 MB of one load at the 22nd (read until
    // the bound, never kept); 300 small ones its 256 documents, and the 256th
    // entity is not even asked for.
    const Case cases[] = {{"bytes", 24, 3u << 20, "bytes in all", 23}, {"documents", 300, 10, "documents", 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, testsupport::HttpReply> routes;
        std::string main;
        for (int i = 0; i < c.entities; ++i) {
            const std::string name = "e" + std::to_string(i);
            main += "<!ENTITY % " + name + " SYSTEM '" + name + ".ent'>%" + name + ";\n";
            routes["/dtd/" + name + ".ent"] = {"200 OK", "<!--" + std::string(c.entityBytes, 'x') + "-->"};
        }
        routes["/dtd/main.dtd"] = {"200 OK", main};
        testsupport::LocalHttpServer server(routes);
        model = std::make_unique<CDTD>();
        CParser parser(model.get());
        DtdLimits limits;
        // Raised to 1 GiB so that the expansion bound cannot fire before the per-load budget.
        limits.maxExpandedBytes = std::size_t{1} << 30; // the load's budget is what stops it
        parser.SetLimits(limits);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(parser.Parse(server.url("/dtd/main.dtd")));
        // Well before the load's 120 s: the bytes or documents stopped it, not the
        // clock (a loaded machine under the sanitizers needs more than a few seconds).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
        EXPECT_EQ(parser.GetErrorCode(), kDtdLimitExceeded);
        EXPECT_NE(parser.GetErrorMessage().find(c.word), std::string::npos) << parser.GetErrorMessage();
        EXPECT_EQ(server.requests().size(), c.requests);
    }
}

// The external entity's XML declaration is not part of its text, and its text is padded like any
// parameter entity. '(x,%choice;)' therefore stores " (x, (y|z) ) ", and the element model reads
// as "(x,(y|z))".
TEST_F(DtdParserTest, ExternalParameterEntityInALiteralGivesItsText)
{
    dir.write("choice.ent", "<?xml version='1.0' encoding='UTF-8'?>(y|z)");
    dir.write("self.ent", "a%self;");
    auto r = parse("<!ENTITY % choice SYSTEM 'choice.ent'>\n"
                   "<!ENTITY % model '(x,%choice;)'>\n"
                   "<!ELEMENT e %model;>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(model->FindParameterEntity("model")->replacementText, " (x, (y|z) ) ");
    EXPECT_EQ(model_of("e"), "(x,(y|z))");

    // Its own references and character references are read as in any literal.
    dir.write("inner.ent", "&#x41;%choice;");
    // inner.ent gives "A" from &#x41; followed by " (y|z) ", which is padded to " A (y|z)  ". g's
    // literal 'v%inner;' therefore stores "v A (y|z)  ".
    r = parse("<!ENTITY % choice SYSTEM 'choice.ent'><!ENTITY % inner SYSTEM 'inner.ent'><!ENTITY g 'v%inner;'>");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(model->FindGeneralEntity("g")->replacementText, "v A (y|z)  ");

    // A file that includes itself while a literal is being read gives `kDtdRecursiveEntity`; a
    // file that cannot be opened is named by its system literal.
    EXPECT_EQ(parse("<!ENTITY % self SYSTEM 'self.ent'><!ENTITY % s '%self;'>").code, kDtdRecursiveEntity);
    EXPECT_EQ(parse("<!ENTITY % gone SYSTEM 'gone.ent'><!ENTITY % s '%gone;'>").message,
              "Cannot open external entity 'gone.ent'");

    // Bounded like every other entity text.
    dir.write("big.ent", std::string(3000, 'b'));
    model = std::make_unique<CDTD>();
    CParser bounded(model.get());
    DtdLimits limits;
    limits.maxExpandedBytes = 2000;
    bounded.SetLimits(limits);
    ASSERT_FALSE(bounded.Parse(dir.write("b.dtd", "<!ENTITY % big SYSTEM 'big.ent'><!ENTITY % s '%big;'>").string()));
    EXPECT_EQ(bounded.GetErrorCode(), kDtdLimitExceeded);

    // A remote entity's literal reaches no local file.
    testsupport::LocalHttpServer server({{"/r.dtd", {"200 OK", "<!ENTITY % f SYSTEM 'file://" +
                                                                  dir.file("choice.ent").string() +
                                                                  "'><!ENTITY % s '%f;'>"}}});
    model = std::make_unique<CDTD>();
    CParser remote(model.get());
    EXPECT_FALSE(remote.Parse(server.url("/r.dtd")));
    EXPECT_EQ(remote.GetErrorCode(), kDtdCannotOpenEntity);
}

// With the token log on, the log holds a TOKENS table. On an error it also holds an ERROR line
// whose context is cut short with "...". The model dump follows even after a failed parse.
TEST_F(DtdParserTest, LogShowsTokensErrorAndModel)
{
    const auto path = dir.write("log.dtd", "<!ELEMENT a (b)>\n<!ELEMENT b\t(#PCDATA)> junk&");
    model = std::make_unique<CDTD>();
    std::ostringstream log;
    CParser parser(model.get(), &log);
    parser.SetTokenLog(true);
    EXPECT_FALSE(parser.Parse(path.string()));
    const std::string text = log.str();
    EXPECT_NE(text.find("\nTOKENS:\nType              SubType"), std::string::npos);
    EXPECT_NE(text.find("DECLARATION       DTD_ELEMENT"), std::string::npos);
    EXPECT_NE(text.find("ERROR: Unrecognized token '&'; CONTEXT: &..."), std::string::npos) << text;
    EXPECT_NE(text.find("ELEMENTS:"), std::string::npos);
}

// The reader takes a character of several bytes whole: a UTF-8 letter is one
// letter of a name, a sign that is no name character is told whole, and the
// model holds Windows-1252 with '?' for what it cannot show; a byte that
// begins no UTF-8 character in a text that claims UTF-8 makes it Windows-1252.
TEST_F(DtdParserTest, CharactersOfSeveralBytesAreReadWhole)
{
    // Each row gives the input, an element name in Windows-1252 expected in the model, and the
    // expected start of the error message.
    struct Case {
        const char* what;
        std::string text;
        std::string element;  // found in the model, Windows-1252
        std::string message;  // empty: the parse succeeds
    };
    const Case cases[] = {
        {"UTF-8 letter", "<!ELEMENT b\xC3\xA4r EMPTY>", "b\xE4r", ""},
        {"beyond Windows-1252", "<!ELEMENT \xCE\xA3 EMPTY>", "?", ""},
        {"declared UTF-8, yet no UTF-8", "<?xml version='1.0' encoding='UTF-8'?><!ELEMENT b\xE4r EMPTY>", "b\xE4r", ""},
        {"a sign is no name", "<!ELEMENT a\xC3\x97" "b EMPTY>", "", "Unrecognized token '\xD7'"},
        {"a reference beyond Windows-1252", "<!ENTITY % n 'b&#x3A3;'><!ELEMENT %n; EMPTY>", "b?", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult r = parse(c.text);
        // Only the start of the message is compared, since the message may go on past the
        // character it names.
        EXPECT_EQ(r.message.substr(0, c.message.size()), c.message);
        // A case succeeds exactly when it expects no message.
        EXPECT_EQ(r.ok, c.message.empty());
        // The failing case names no element, so no lookup is made for it.
        if (!c.element.empty()) {
            EXPECT_NE(model->FindElement(c.element), nullptr) << model->DumpText();
        }
    }
}

// A DTD, an entity it includes and a document whose DTD is read are taken in
// the encoding they declare: Greek and Cyrillic letters are read as such (and
// named as outside Windows-1252), ISO-8859-15's euro and S-caron become the
// program's own, UTF-16 with its byte-order mark is read; an encoding not
// known, or bytes that are no characters of it, stop the read with the file
// and line, and the lines of a converted text are the file's.
TEST_F(DtdParserTest, ADeclaredEncodingIsHonoured)
{
    const std::string greek = "<?xml version='1.0' encoding='ISO-8859-7'?>\n";
    dir.write("greek.ent", greek + "<!ELEMENT x EMPTY>\n<!ATTLIST x \xEB\xEF EMPTY>\n"); // "λο", no enumeration
    dir.write("greek2.ent", greek + "<!ELEMENT x EMPTY>\n<!ATTLIST x \xEB\xEF CDATA #IMPLIED>\n");
    dir.write("unknown.ent", "<?xml encoding='x-no-such-encoding'?>\n<!ELEMENT y EMPTY>\n");
    // Starts with the little-endian byte-order mark, then follows each byte with a zero byte. Each
    // byte of the text thus becomes one UTF-16LE code unit of the same value.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<?xml version='1.0' encoding='UTF-16'?>\n<!ELEMENT Gr\xF6\xDF" "e EMPTY>\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    struct Case {
        const char* what;
        std::string text;
        std::string element; // found in the model (Windows-1252); empty: none
        std::string outside; // the first text outside Windows-1252 (UTF-8); empty: none
        int outsideLine;
        const char* outsideIn; // the file that holds it
        std::string message;   // empty: not checked
        std::string where;     // empty: the parse succeeds
    };
    // The location suffix for faults in t.dtd itself, the file `parse` writes.
    const std::string inThis = " of \"" + dir.file("t.dtd").string() + "\")";
    const Case cases[] = {
        {"ISO-8859-7", greek + "<!ELEMENT \xD3\xFD\xED\xEF\xEB\xEF EMPTY>\n", "??????", "Σύνολο", 2, "t.dtd", "", ""},
        {"KOI8-R", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n\n<!ELEMENT \xD3\xDE\xA3\xD4 EMPTY>\n", "????",
         "счёт", 3, "t.dtd", "", ""},
        {"ISO-8859-15", "<?xml version='1.0' encoding='iso-8859-15'?>\n<!ELEMENT Summe\xA4 (\xA6koda)>\n", "Summe\x80",
         "", 0, "", "", ""},
        {"UTF-16 with its mark", utf16, "Gr\xF6\xDF" "e", "", 0, "", "", ""},
        // An entity in its own encoding: its own file and line.
        {"entity in ISO-8859-7", "<!ENTITY % g SYSTEM 'greek2.ent'>\n%g;\n", "x", "λο", 3, "greek2.ent", "", ""},
        // A fault after conversion: the line as the file has it.
        {"fault after conversion",
         "<?xml version='1.0' encoding='KOI8-R'?>\n<!ELEMENT \xD3 EMPTY>\n<!ELEMENT b (a,,c)>\n", "", "с", 2, "t.dtd",
         "", " (line 3)"},
        {"entity fault after conversion", "<!ENTITY % g SYSTEM 'greek.ent'>\n%g;\n", "", "", 0, "", "",
         " (line 3 of \"" + dir.file("greek.ent").string() + "\")"},
        {"unknown encoding", "<?xml version='1.0' encoding='x-no-such-encoding'?>\n<!ELEMENT a EMPTY>\n", "", "", 0,
         "", "Cannot read the text: unsupported encoding \"x-no-such-encoding\"", " (line 1" + inThis},
        {"entity in an unknown encoding", "<!ENTITY % u SYSTEM 'unknown.ent'>\n%u;\n", "", "", 0, "",
         "Cannot read the text: unsupported encoding \"x-no-such-encoding\"",
         " (line 1 of \"" + dir.file("unknown.ent").string() + "\")"},
        {"bytes that are no ISO-8859-7", greek + "<!ELEMENT a EMPTY>\n<!ELEMENT b\xD2 EMPTY>\n", "", "", 0, "",
         "Cannot read the text: bytes 0xD2 0x20 0x45 0x4D are not \"ISO-8859-7\"", " (line 3" + inThis},
        {"a character cut off", "<?xml version='1.0' encoding='Shift_JIS'?>\n<!ELEMENT a EMPTY>\x82", "", "", 0, "",
         "Cannot read the text: bytes 0x82 are not \"Shift_JIS\"", " (line 2" + inThis},
        {"UTF-16 cut off", utf16.substr(0, 11), "", "", 0, "", "Cannot read the text: bytes 0x6C are not \"UTF-16LE\"",
         " (line 1" + inThis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult r = parse(c.text);
        EXPECT_EQ(r.ok, c.where.empty()) << r.message;
        EXPECT_EQ(r.where, c.where) << r.message;
        if (!c.message.empty()) {
            EXPECT_EQ(r.message, c.message);
        }
        if (!c.element.empty()) {
            EXPECT_NE(model->FindElement(c.element), nullptr) << model->DumpText();
        }
        // A refusal to read the text leaves the model without elements.
        if (c.message.rfind("Cannot read", 0) == 0) {
            EXPECT_TRUE(model->GetElements().empty()) << model->DumpText();
        }
        // A case with no expected outside text requires that none is reported.
        if (c.outside.empty()) {
            EXPECT_FALSE(r.outside) << r.outside->text;
            continue;
        }
        if (!r.outside) {
            ADD_FAILURE() << "no text outside Windows-1252 found in\n" << model->DumpText();
            continue;
        }
        EXPECT_EQ(r.outside->text, c.outside);
        EXPECT_EQ(r.outside->line, c.outsideLine);
        EXPECT_EQ(r.outside->location, dir.file(c.outsideIn).string());
    }

    // A document held in memory whose DTD is read: the same.
    const std::string doc = dir.file("doc.xml").string();
    auto r = parseText(greek + "<!DOCTYPE \xD3 [\n<!ELEMENT \xD3 EMPTY>\n]>\n<\xD3/>\n", true, doc);
    EXPECT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(r.outside);
    EXPECT_EQ(r.outside->text, "Σ");
    // For text held in memory the location gives only the line, with no file name.
    r = parseText("<?xml version='1.0' encoding='x-no-such-encoding'?>\n<!DOCTYPE a [<!ELEMENT a EMPTY>]><a/>", true,
                  doc);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Cannot read the text: unsupported encoding \"x-no-such-encoding\"");
    EXPECT_EQ(r.where, " (line 1)");
    EXPECT_TRUE(model->GetElements().empty()) << model->DumpText();
}

// A DTD in UTF-16 or UTF-32 is read where its first bytes show the encoding
// (a byte-order mark, or "<?" of a declaration), as libxml2 reads it when it
// checks an exported file; where they show it only by their zeros, or libxml2
// cannot convert it, the refusal names the encoding. A declaration that names
// another encoding than the bytes are in is refused as libxml2 refuses it.
TEST_F(DtdParserTest, SixteenAndThirtyTwoBitTextIsReadWhereItsBytesShowIt)
{
    using testsupport::WideText;
    // Every successful case must yield a with model "(b)", and b.
    const std::string body = "<!ELEMENT a (b)>\n<!ELEMENT b EMPTY>\n";
    const auto declared = [&](const char* encoding) {
        return "<?xml version='1.0' encoding='" + std::string(encoding) + "'?>\n" + body;
    };
    const auto marked = [](std::string mark, std::string text) { return mark + text; };
    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // empty: read, with both elements
    };
    // Every refusal starts with this prefix, followed by the reason.
    const std::string cannot = "Cannot read the text: ";
    const Case cases[] = {
        {"UTF-16LE declared", WideText(declared("UTF-16LE"), 2, false), ""},
        {"UTF-16BE declared", WideText(declared("UTF-16BE"), 2, true), ""},
        {"UTF-16 declared in little-endian bytes", WideText(declared("UTF-16"), 2, false), ""},
        {"UTF-16LE declaring UTF-8", WideText(declared("UTF-8"), 2, false), ""},
        {"UTF-32BE declared", WideText(declared("UCS-4"), 4, true), ""},
        {"UTF-32BE undeclared", WideText(body, 4, true), ""},
        {"UTF-16LE with its mark", marked("\xFF\xFE", WideText(body, 2, false)), ""},
        {"UTF-16LE undeclared", WideText(body, 2, false),
         cannot + "it is in UTF-16LE without a byte-order mark or an XML declaration; save it with one of them"},
        {"UTF-16BE undeclared", WideText(body, 2, true),
         cannot + "it is in UTF-16BE without a byte-order mark or an XML declaration; save it with one of them"},
        {"UTF-16LE undeclared, a blank first", WideText(" " + body, 2, false),
         cannot + "it is in UTF-16LE without a byte-order mark or an XML declaration; save it with one of them"},
        {"UTF-32LE declared", WideText(declared("UTF-32LE"), 4, false),
         cannot + "it is in UTF-32LE; save it in UTF-8 or UTF-16"},
        {"UTF-32LE undeclared", WideText(body, 4, false), cannot + "it is in UTF-32LE; save it in UTF-8 or UTF-16"},
        {"UTF-32LE with its mark", marked(std::string("\xFF\xFE\0\0", 4), WideText(body, 4, false)),
         cannot + "it is in UTF-32LE with a byte-order mark; save it in UTF-8 or UTF-16"},
        {"UTF-32BE with its mark", marked(std::string("\0\0\xFE\xFF", 4), WideText(body, 4, true)),
         cannot + "it is in UTF-32BE with a byte-order mark; save it in UTF-8 or UTF-16"},
        {"UCS-4 in the byte order 2143", std::string("\0\0<\0\0\0!\0", 8) + WideText(body.substr(2), 4, true),
         cannot + "it is in UCS-4 in the byte order 2143; save it in UTF-8 or UTF-16"},
        {"UCS-4 in the byte order 3412", std::string("\0<\0\0\0!\0\0", 8) + WideText(body.substr(2), 4, true),
         cannot + "it is in UCS-4 in the byte order 3412; save it in UTF-8 or UTF-16"},
        {"UTF-16LE declaring ISO-8859-1", WideText(declared("ISO-8859-1"), 2, false),
         cannot + "it is in UTF-16LE but declares \"ISO-8859-1\""},
        {"UTF-16BE declaring UTF-16LE", WideText(declared("UTF-16LE"), 2, true),
         cannot + "it is in UTF-16BE but declares \"UTF-16LE\""},
        {"UTF-16LE with its mark declaring UTF-16BE", marked("\xFF\xFE", WideText(declared("UTF-16BE"), 2, false)),
         cannot + "it is in UTF-16LE but declares \"UTF-16BE\""},
    };
    const std::string where = " (line 1 of \"" + dir.file("t.dtd").string() + "\")";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParseResult r = parse(c.bytes);
        if (c.message.empty()) {
            EXPECT_TRUE(r.ok) << r.message << r.where;
            EXPECT_EQ(model_of("a"), "(b)") << r.message;
            EXPECT_NE(model->FindElement("b"), nullptr) << model->DumpText();
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.where, where) << r.message;
        // A refused encoding leaves the model empty.
        EXPECT_TRUE(model->GetElements().empty()) << model->DumpText();
    }
}

// A file over the size one file may have is told as such, with its name and
// the limit: the DTD chosen, and an external entity at its reference's line.
TEST_F(DtdParserTest, AFileOverTheSizeLimitIsToldAsSuch)
{
    // Limits the bytes of one file to 64. big.dtd and big.ent are 127 bytes each, and small.dtd is
    // 54, so only the first two exceed it.
    DtdLimits limits;
    limits.budget.perDocument.maxBytes = 64;
    const std::string big = dir.write("big.dtd", "<!ELEMENT a EMPTY>\n<!--" + std::string(100, 'x') + "-->\n").string();
    dir.write("big.ent", "<!ELEMENT b EMPTY>\n<!--" + std::string(100, 'x') + "-->\n");
    {
        model = std::make_unique<CDTD>();
        CParser parser(model.get());
        parser.SetLimits(limits);
        EXPECT_FALSE(parser.Parse(big));
        // For the DTD chosen, the message names the full path given to `Parse`.
        EXPECT_EQ(parser.GetErrorMessage(), "Limit exceeded: the file " + big + " is larger than 64 bytes");
    }
    {
        const std::string including =
            dir.write("small.dtd", "<!ELEMENT a EMPTY>\n<!ENTITY % b SYSTEM 'big.ent'>\n%b;\n").string();
        model = std::make_unique<CDTD>();
        CParser parser(model.get());
        parser.SetLimits(limits);
        EXPECT_FALSE(parser.Parse(including));
        // For an entity, the message names its system literal as written, and the location is the
        // line of its reference.
        EXPECT_EQ(parser.GetErrorMessage(), "Limit exceeded: the file big.ent is larger than 64 bytes");
        EXPECT_EQ(parser.GetErrorWhere(), " (line 3)");
    }
    // A file within the limit still reads.
    limits.budget.perDocument.maxBytes = 1024;
    model = std::make_unique<CDTD>();
    CParser parser(model.get());
    parser.SetLimits(limits);
    EXPECT_TRUE(parser.Parse(big)) << parser.GetErrorMessage();
}

// `CheckProcessingInstructions` is static. It accepts text made only of processing instructions,
// comments and whitespace, empty text included. It refuses an XML declaration in any letter case,
// a processing instruction with no target, element content, an unclosed instruction and
// references.
TEST(CheckProcessingInstructions, Cases)
{
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"<?a b?> <!-- c -->", true},
        {"", true},
        {"  \r\n<?mso-application progid=\"x\"?>", true},
        {"<?xml version='1.0'?>", false},
        {"<?XmL x?>", false},
        {"<? x?>", false},
        {"plain text", false},
        {"<a/>", false},
        {"<?open", false},
        {"&amp;", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CParser::CheckProcessingInstructions(c.text), c.ok) << c.text;
}
