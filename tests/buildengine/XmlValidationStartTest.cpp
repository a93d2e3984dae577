// The read of a file's start, up to its root element, before the check:
// what fails there is told as the file's fault or its DTD's, in libxml2's
// words; only a read that fails untold is taken as memory that ran out.

#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

const std::string kOutOfMemory = "There is not enough memory to check the file.";

TEST(XmlValidationStart, AFileWhoseStartFailsIsToldItsFaultNeverThatMemoryRanOut)
{
    testsupport::TempDir dir;
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no bytes", ""},
        {"blanks alone", " \n\n"},
        {"a byte order mark alone", "\xEF\xBB\xBF"},
        {"an XML declaration alone", "<?xml version=\"1.0\"?>\n"},
        {"a DOCTYPE without a root", "<!DOCTYPE r [\n<!ELEMENT r EMPTY>\n]>\n"},
        {"an internal subset cut short", "<!DOCTYPE r [\n<!ELEMENT r EMPTY>\n"},
        {"a declaration the internal subset cannot hold", "<!DOCTYPE r [\n<!ELEMENT r EMPT>\n]>\n<r/>"},
        {"bytes that are no markup", "\x01\x02junk"},
        {"an encoding libxml2 does not know", "<?xml version=\"1.0\" encoding=\"no-such\"?><r/>"},
        {"a root start tag cut short", "<r"},
        {"an attribute given twice on the root", "<r a='1' a='2'/>"},
        {"an end tag first", "</r>"},
        {"a default naming an entity not declared", "<!DOCTYPE r [<!ATTLIST r a CDATA \"&u;\">]><r/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlValidator validator;
        ASSERT_FALSE(validator.ValidateFile(dir.write("doc.xml", c.text).string()));
        const XmlParseError& error = validator.GetParseError();
        EXPECT_NE(error.reason, kOutOfMemory);
        EXPECT_FALSE(error.reason.empty());
        EXPECT_GT(error.line, 0) << error.reason;
    }
}

// A DTD the file holds itself has no name of its own: its fault is told as
// the file's DTD's, never as a DTD named "".
TEST(XmlValidationStart, AFaultOfTheFilesOwnDtdIsToldAsItsDtds)
{
    testsupport::TempDir dir;
    dir.write("bad.ent", "<!ELEMENT r EMPT>");
    dir.write("bad.dtd", "<!ELEMENT r EMPT>");
    const struct {
        const char* what;
        std::string text;
        const char* told;
    } cases[] = {
        {"a parameter entity whose file is not there", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"none.ent\"> %p;]><r/>",
         "Cannot read the DTD of the file: Cannot open external entity 'none.ent'"},
        {"a parameter entity whose text is no declaration", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"bad.ent\"> %p;]><r/>",
         "Cannot read the DTD of the file: "},
        {"an external subset beside it, named", "<!DOCTYPE r SYSTEM \"bad.dtd\" [<!ATTLIST r a CDATA #IMPLIED>]><r/>",
         "Cannot read the DTD \"bad.dtd\": "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlValidator validator;
        ASSERT_FALSE(validator.ValidateFile(dir.write("doc.xml", c.text).string()));
        const XmlParseError& error = validator.GetParseError();
        EXPECT_EQ(error.reason.rfind(c.told, 0), 0u) << error.reason;
        EXPECT_EQ(error.line, 0) << error.reason;
    }
}

// A fault of a checked file's DTD is told at its line: a line of the DTD
// the message names, or of the file named with it when the fault lies in a
// file the DTD includes. So it is whether the program's DTD reader or
// libxml2 finds the fault.
TEST(XmlValidationStart, AFaultOfTheDtdIsToldAtItsLineInTheFileThatHoldsIt)
{
    testsupport::TempDir dir;
    const std::string badWord = "<!ATTLIST r a CDATA #REQUIRD>\n";
    const std::string reason = "Bad reserved word: known reserved words are \"#PCDATA\", \"#IMPLIED\", "
                               "\"#REQUIRED\", or \"#FIXED\"";
    const std::string ent = dir.write("bad.ent", "<!ELEMENT r EMPTY>\n" + badWord).string();
    const std::string dtd = dir.write("bad.dtd", "<!ELEMENT r EMPTY>\n\n" + badWord).string();
    dir.write("including.dtd", "<!ENTITY % p SYSTEM \"bad.ent\">\n%p;\n");
    const std::string words = dir.write("words.ent", "<!ELEMENT r EMPTY>\n\nplain words\n").string();
    dir.write("words.dtd", "<!ELEMENT r EMPTY>\nplain words\n");
    dir.write("including-words.dtd", "<!ENTITY % p SYSTEM \"words.ent\">\n%p;\n");
    dir.write("gone-part.dtd", "<!ELEMENT r EMPTY>\n<!ENTITY % p SYSTEM \"gone.ent\">\n%p;\n");
    const std::filesystem::path big = dir.write("big.dtd", "<!ELEMENT r EMPTY>\n");
    std::filesystem::resize_file(big, std::uintmax_t{32} * 1024 * 1024 + 1);
    const struct {
        const char* what;
        std::string text;
        std::string told;
    } cases[] = {
        {"in the DTD, named as the file names it", "<!DOCTYPE r SYSTEM \"bad.dtd\">\n<r/>",
         "Cannot read the DTD \"bad.dtd\": " + reason + " (line 3)"},
        {"in the DTD, named by its URL", "<!DOCTYPE r SYSTEM \"" + XmlDocumentUrl(dtd) + "\">\n<r/>",
         "Cannot read the DTD \"" + dtd + "\": " + reason + " (line 3)"},
        {"in a file the DTD includes", "<!DOCTYPE r SYSTEM \"including.dtd\">\n<r/>",
         "Cannot read the DTD \"including.dtd\": " + reason + " (line 2 of \"" + ent + "\")"},
        {"in a file the file's own part includes", "<!DOCTYPE r [\n<!ENTITY % p SYSTEM \"bad.ent\">\n%p;\n]>\n<r/>",
         "Cannot read the DTD of the file: " + reason + " (line 2 of \"" + ent + "\")"},
        {"a file the DTD includes, missing", "<!DOCTYPE r SYSTEM \"gone-part.dtd\">\n<r/>",
         "Cannot read the DTD \"gone-part.dtd\": Cannot open external entity 'gone.ent' (line 3)"},
        // Where the checked file names it: the reason names the file.
        {"a DTD over the size limit", "<!DOCTYPE r SYSTEM \"big.dtd\">\n<r/>",
         "Cannot read the DTD \"big.dtd\": Limit exceeded: the file big.dtd is larger than 33554432 bytes (32 MB)"},
        // Read by the program's reader, refused by libxml2's.
        {"libxml2's in the DTD", "<!DOCTYPE r SYSTEM \"words.dtd\">\n<r/>",
         "Cannot read the DTD \"words.dtd\": Content error in the external subset (line 2)"},
        {"libxml2's in a file the DTD includes", "<!DOCTYPE r SYSTEM \"including-words.dtd\">\n<r/>",
         "Cannot read the DTD \"including-words.dtd\": Content error in the external subset (line 3 of \"" +
             words + "\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlValidator validator;
        ASSERT_FALSE(validator.ValidateFile(dir.write("doc.xml", c.text).string()));
        const XmlParseError& error = validator.GetParseError();
        EXPECT_EQ(error.reason, c.told);
        EXPECT_EQ(error.line, 0) << error.reason;
    }
}

} // namespace
