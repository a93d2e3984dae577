// The read of a file's start, up to its root element, before the check:
// what fails there is told as the file's fault or its DTD's, in libxml2's
// words; only a read that fails untold is taken as memory that ran out.

#include "buildengine/XmlValidation.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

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

} // namespace
