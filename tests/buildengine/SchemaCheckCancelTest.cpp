// A check whose schema libxml2 would compile for hours (nested optional
// repeated choices in a hand-written XML schema) runs where it can be
// stopped: the validator's cancel probe ends it with the outcome Cancelled,
// and the process that ran it is gone. The XDR shapes whose stand-in would
// cost as much end with a verdict.

#include "buildengine/XmlValidation.h"

#include "support/TempDir.h"
#include "support/XdrSchemas.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>

using namespace tarnwick;

namespace {

std::string NestedChoices(int depth, const char* choice, const char* element)
{
    std::string groups;
    for (int i = 0; i < depth; ++i)
        groups += std::string("<") + choice + " minOccurs='0' maxOccurs='" +
                  (std::string(choice) == "xs:choice" ? "unbounded" : "*") + "'" +
                  (std::string(choice) == "group" ? " order='one'" : "") + "><" + element + "='a' minOccurs='0' maxOccurs='" +
                  (std::string(choice) == "xs:choice" ? "unbounded" : "*") + "'/><" + element + "='b' minOccurs='0'/>";
    for (int i = 0; i < depth; ++i)
        groups += std::string("</") + choice + ">";
    return groups;
}

} // namespace

TEST(SchemaCheckCancelTest, TheProbeEndsALongCheckAndItsProcess)
{
    testsupport::TempDir dir;
    dir.write("slow.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a'/>"
                          "<xs:element name='b'/><xs:element name='r'><xs:complexType>" +
                              NestedChoices(40, "xs:choice", "xs:element ref") + "</xs:complexType></xs:element>"
                              "</xs:schema>");
    const std::string file =
        dir.write("out.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                             "xsi:noNamespaceSchemaLocation='slow.xsd'><a/></r>")
            .string();
    CXmlValidator validator;
    int polls = 0;
    // Cancelled after a few looks, once the check is under way.
    validator.SetCancelProbe([&] { return ++polls > 5; });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(validator.ValidateFile(file));
    EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Cancelled);
    EXPECT_GT(polls, 5);
    // The check alone would take hours; a busy machine ends it in well under a second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // No process is left, not even one waiting to be reaped.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(SchemaCheckCancelTest, CostlyXdrModelsEndWithAVerdict)
{
    testsupport::TempDir dir;
    std::string optional;
    for (int i = 0; i < 2000; ++i)
        optional += "<element type='e" + std::to_string(i) + "' minOccurs='0'/>";
    std::string odd;
    for (int i = 0; i < 10000; ++i)
        odd += "<element type='a' minOccurs='99999999999999999999' maxOccurs='4294967296'/>";
    struct Shape {
        const char* what;
        std::string model;
        const char* content;
    };
    const std::vector<Shape> shapes = {
        {"nested", NestedChoices(28, "group", "element type"), "<r><a/><b/></r>"},
        {"optional", optional, "<r><e1/><e1999/></r>"},
        {"odd occurrences", odd, "<r><a/></r>"},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what);
        dir.write("s.xdr", Xdr("<ElementType name='r' content='eltOnly' model='closed'>" + shape.model +
                               "</ElementType><ElementType name='a' content='empty'/>"));
        std::string content = shape.content;
        content.insert(2, " xmlns='x-schema:s.xdr'");
        CXmlValidator validator;
        // Without the bounds of the written models, each would run for minutes.
        validator.SetCancelProbe([start = std::chrono::steady_clock::now()] {
            return std::chrono::steady_clock::now() - start > std::chrono::seconds(60);
        });
        EXPECT_TRUE(validator.ValidateFile(dir.write("out.xml", content).string()))
            << validator.GetParseError().reason;
        EXPECT_EQ(validator.LastOutcome(), CXmlValidator::Outcome::Valid);
    }
}

// Nested optional repeated one-of groups whose optional elements repeat their
// names at every level: no estimate of the closed models' cost sees the
// names repeat, yet libxml2's compile of them runs for minutes. The compile
// gives way to the open models after a short budget, and the check ends with
// the right verdict, never with the schema's fault.
TEST(SchemaCheckCancelTest, NamesRepeatedInNestedGroupsEndWithTheRightVerdict)
{
    const std::pair<int, int> shapes[] = {{8, 4}, {10, 32}, {10, 48}, {12, 64}}; // depth, names
    for (const auto& [depth, names] : shapes) {
        SCOPED_TRACE("depth " + std::to_string(depth) + ", " + std::to_string(names) + " names");
        std::string optional, types = "<ElementType name='a' content='empty' model='closed'/>"
                                      "<ElementType name='b' content='empty' model='closed'/>";
        for (int i = 0; i < names; ++i) {
            optional += "<element type='x" + std::to_string(i) + "' minOccurs='0'/>";
            types += "<ElementType name='x" + std::to_string(i) + "' content='empty' model='closed'/>";
        }
        std::string model;
        for (int i = 0; i < depth; ++i)
            model += "<group order='one' minOccurs='0' maxOccurs='*'><element type='a' minOccurs='0' "
                     "maxOccurs='*'/><element type='b' minOccurs='0'/>" + optional;
        for (int i = 0; i < depth; ++i)
            model += "</group>";
        testsupport::TempDir dir;
        dir.write("s.xdr", Xdr("<ElementType name='r' content='eltOnly' model='closed'>" + model + "</ElementType>" +
                               types));
        const std::pair<const char*, bool> files[] = {{"<r xmlns='x-schema:s.xdr'><a/><b/><x1/></r>", true},
                                                      {"<q xmlns='x-schema:s.xdr'/>", false}};
        for (const auto& [content, valid] : files) {
            CXmlValidator validator;
            // Past this the check is not ending (its compile alone ran minutes).
            validator.SetCancelProbe([start = std::chrono::steady_clock::now()] {
                return std::chrono::steady_clock::now() - start > std::chrono::seconds(60);
            });
            EXPECT_EQ(validator.ValidateFile(dir.write("out.xml", content).string()), valid)
                << content << ": " << validator.GetParseError().reason;
            EXPECT_EQ(validator.LastOutcome(), valid ? CXmlValidator::Outcome::Valid : CXmlValidator::Outcome::Invalid)
                << validator.GetParseError().reason;
            EXPECT_EQ(validator.GetParseError().reason.find("Cannot read the schema"), std::string::npos)
                << validator.GetParseError().reason;
        }
    }
}

// The checks of one export share what they learn: once a compile of the
// closed models gave way to the open ones, the next check (of the next file,
// or after the export's early load of its schema) takes them open at once
// instead of paying the compile's budget again.
TEST(SchemaCheckCancelTest, ChecksOfOneExportPayACostlyCompileOnce)
{
    std::string optional, types = "<ElementType name='a' content='empty' model='closed'/>"
                                  "<ElementType name='b' content='empty' model='closed'/>";
    for (int i = 0; i < 48; ++i) {
        optional += "<element type='x" + std::to_string(i) + "' minOccurs='0'/>";
        types += "<ElementType name='x" + std::to_string(i) + "' content='empty' model='closed'/>";
    }
    std::string model;
    for (int i = 0; i < 10; ++i)
        model += "<group order='one' minOccurs='0' maxOccurs='*'><element type='a' minOccurs='0' "
                 "maxOccurs='*'/><element type='b' minOccurs='0'/>" + optional;
    for (int i = 0; i < 10; ++i)
        model += "</group>";
    testsupport::TempDir dir;
    dir.write("s.xdr", Xdr("<ElementType name='r' content='eltOnly' model='closed'>" + model + "</ElementType>" +
                           types));
    const std::string file = dir.write("out.xml", "<r xmlns='x-schema:s.xdr'><a/><b/><x1/></r>").string();
    // Processor time of the check's processes (each waited for once it ends).
    auto childSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const auto verdicts = std::make_shared<SchemaVerdicts>();
    CXmlValidator first;
    first.ShareSchemaVerdicts(verdicts);
    EXPECT_TRUE(first.LoadSchemaOf(file, "<r xmlns='x-schema:s.xdr'/>")) << first.GetParseError().reason;
    const double before = childSeconds();
    CXmlValidator second;
    second.ShareSchemaVerdicts(verdicts);
    EXPECT_TRUE(second.ValidateFile(file)) << second.GetParseError().reason;
    // The open models compile in a few hundredths of a second; the closed
    // ones are given two seconds before they give way.
    EXPECT_LT(childSeconds() - before, 1.5);
}
