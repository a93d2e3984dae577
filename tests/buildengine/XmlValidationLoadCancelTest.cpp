// Cancel asked while the check loads the DTD or XML schema a file names, with
// the documents it includes: the load reads no further one, and the check
// ends cancelled, neither as the schema's failure nor as the budget's refusal.
// The probe says stop once the load has opened a given number of files, so
// where the load stands when Cancel comes is known, not timed.

#include "buildengine/XmlValidation.h"

#include "support/FolderOpenCount.h"
#include "support/SpelledIncludes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>


using namespace tarnwick;

namespace {

constexpr int kParts = 12;

// About size bytes of a schema's annotations, which declare nothing.
std::string Notes(std::size_t size)
{
    const std::string note = "<xs:annotation><xs:documentation>" + std::string(400, 'n') +
                             "</xs:documentation></xs:annotation>\n";
    std::string notes;
    notes.reserve(size + note.size());
    while (notes.size() < size)
        notes += note;
    return notes;
}

// Writes the schema folder s/: m.xsd including p1.xsd ... p12.xsd (4 MB each,
// an element of its own in each), or m.dtd taking p1.ent ... p12.ent as
// parameter entities; returns the file naming it.
std::string WriteSchemaOfParts(const testsupport::TempDir& dir, bool xsd)
{
    const std::string xs = "xmlns:xs='http://www.w3.org/2001/XMLSchema'";
    std::string main = xsd ? "<xs:schema " + xs + ">\n" : "<!ELEMENT r (#PCDATA)>\n";
    const std::string notes = Notes(4u << 20);
    for (int i = 1; i <= kParts; ++i) {
        const std::string n = std::to_string(i);
        if (xsd) {
            dir.write("s/p" + n + ".xsd", "<xs:schema " + xs + ">\n<xs:element name='e" + n +
                                              "' type='xs:string'/>\n" + notes + "</xs:schema>\n");
            main += "<xs:include schemaLocation='p" + n + ".xsd'/>\n";
        } else {
            dir.write("s/p" + n + ".ent", "<!ELEMENT e" + n + " (#PCDATA)>\n");
            main += "<!ENTITY % p" + n + " SYSTEM 'p" + n + ".ent'>\n%p" + n + ";\n";
        }
    }
    if (xsd) {
        dir.write("s/m.xsd", main + "<xs:element name='r' type='xs:string'/>\n</xs:schema>\n");
        return dir.write("out.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                    "xsi:noNamespaceSchemaLocation='s/m.xsd'>x</r>\n")
            .string();
    }
    dir.write("s/m.dtd", main);
    return dir.write("out.xml", "<!DOCTYPE r SYSTEM 's/m.dtd'>\n<r>x</r>\n").string();
}

} // namespace

// Cancel asked once the load has read the main document and two of the twelve
// it includes: not one more is opened, and the check ends cancelled. Unasked,
// the same check reads every one and finds the file valid.
TEST(XmlValidationLoadCancelTest, CancelDuringTheLoadReadsNoFurtherPartAndEndsCancelled)
{
    for (const bool xsd : {true, false}) {
        SCOPED_TRACE(xsd ? "XML schema including twelve documents" : "DTD taking twelve files as parameter entities");
        testsupport::TempDir dir;
        const std::string file = WriteSchemaOfParts(dir, xsd);
        {
            testsupport::FolderOpenCount opens(dir.file("s"));
            ASSERT_TRUE(opens.watching());
            CXmlValidator validator;
            EXPECT_TRUE(validator.ValidateFile(file)) << validator.GetParseError().reason;
            EXPECT_GE(opens.count(), kParts + 1);
        }
        testsupport::FolderOpenCount opens(dir.file("s"));
        ASSERT_TRUE(opens.watching());
        constexpr int kReadBeforeCancel = 3;
        CXmlValidator validator;
        validator.SetCancelProbe([&] { return opens.count() >= kReadBeforeCancel; });
        EXPECT_FALSE(validator.ValidateFile(file));
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Cancelled) << validator.GetParseError().reason;
        EXPECT_EQ(opens.count(), kReadBeforeCancel) << "files opened once Cancel was asked";
    }
}

// One 4 MB document included under 50 spellings of its path would pass the
// load's budget; Cancel asked once it was read ends the check as cancelled,
// not as the budget's refusal the load would have come to.
TEST(XmlValidationLoadCancelTest, CancelBeforeTheBudgetIsSpentEndsCancelledNotAsTheBudgetsRefusal)
{
    testsupport::TempDir dir;
    testsupport::WriteSpelledIncludes(dir, 50);
    // The checked file lies in a folder of its own: only the load's opens are counted.
    const std::string file = dir.write("o/out.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                                    "xsi:noNamespaceSchemaLocation='../m.xsd'><a>x</a></r>\n")
                                 .string();
    testsupport::FolderOpenCount opens(dir.path());
    ASSERT_TRUE(opens.watching());
    // m.xsd, then big.xsd under its first spelling: the others share its bytes.
    CXmlValidator validator;
    validator.SetCancelProbe([&] { return opens.count() >= 2; });
    EXPECT_FALSE(validator.ValidateFile(file));
    EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Cancelled) << validator.GetParseError().reason;
    EXPECT_EQ(opens.count(), 2);
}
