// The check of an exported file against the XDR schema it names, for the
// schema shapes that cost most (each made in memory, written to a fresh
// folder and checked once, in a child process of its own so that its peak
// memory is its own):
//   default      an attribute type whose 1 MB default 1,000 element types use;
//   enumeration  an attribute type of 100,000 values that 50 element types
//                use, and a 300 KB file whose 10,000 elements each carry one;
//   enum-1000    the same with 1,000 values (the longest enumeration that is
//                checked value by value);
//   bare         300,000 element types with nothing in them;
//   refs         one content model naming 210,000 elements (over the bound
//                on the particles of the written schema, so refused);
//   unreadable   a schema whose XML schema libxml2 cannot read: a default of
//                two million quotes, written escaped (12 MB, over the
//                parser's bound on the input it looks ahead in).
//   nested-N     a closed element type holding N nested optional repeated
//                choices of an optional repeated and an optional element
//                (N = 20, 24, 28);
//   seq-60       60 nested optional repeated sequences, each starting with
//                an optional element, checked with a file of 60 elements;
//   odd-occurs   10,000 elements with occurrences XDR does not know in one
//                closed element type;
//   optional-2000  2,000 distinct optional elements in one closed sequence;
//   name-elements  a 1 MiB element type name holding 2,000 elements with
//                occurrences XDR does not know (each a note);
//   name-attributes  a 1 MiB element type name holding 2,000 attributes;
//   bare-1m      1,000,000 element types with nothing in them (29 MB);
//   xsd-nested-20  an XML schema (not XDR) of 20 nested optional repeated
//                choices.
// Prints wall time, peak memory and the outcome per shape; a shape still
// running after the cap (seconds, default 60) is stopped and shown as "> cap".
//
//   bench_xdrcheck [cap seconds] [shapes...]

#include "bench/BenchTiming.h"
#include "buildengine/XmlValidation.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

using namespace benchtiming;

std::string Xdr(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<Schema name=\"s\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
           "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">\n" +
           body + "\n</Schema>\n";
}

struct Shape {
    const char* name;
    std::string schema;
    std::string content; // the root element and what it holds, without the namespace
    bool xsd = false;    // an XML schema, named by noNamespaceSchemaLocation
};

Shape DefaultShape()
{
    std::string body = "<AttributeType name=\"k\" default=\"" + std::string(1000000, 'x') + "\"/>\n";
    for (int i = 0; i < 1000; ++i)
        body += "<ElementType name=\"e" + std::to_string(i) + "\" content=\"empty\"><attribute type=\"k\"/>"
                "</ElementType>\n";
    return {"default", Xdr(body), "<e0/>"};
}

Shape EnumerationShape(const char* name, int count)
{
    std::string values;
    for (int i = 0; i < count; ++i)
        values += (i ? " v" : "v") + std::to_string(i);
    std::string body = "<AttributeType name=\"k\" dt:type=\"enumeration\" dt:values=\"" + values + "\"/>\n";
    for (int i = 0; i < 50; ++i)
        body += "<ElementType name=\"e" + std::to_string(i) + "\" content=\"empty\"><attribute type=\"k\"/>"
                "</ElementType>\n";
    body += "<ElementType name=\"r\" content=\"eltOnly\"/>\n";
    std::string content = "<r>";
    for (int i = 0; i < 10000; ++i)
        content += "<e" + std::to_string(i % 50) + " k=\"v" + std::to_string(count - 1 - (i * 7919) % count) + "\"/>\n";
    return {name, Xdr(body), content + "</r>"};
}

Shape BareShape()
{
    std::string body;
    for (int i = 0; i < 300000; ++i)
        body += "<ElementType name=\"e" + std::to_string(i) + "\"/>\n";
    return {"bare", Xdr(body), "<e0/>"};
}

Shape RefsShape()
{
    std::string body = "<ElementType name=\"r\" content=\"eltOnly\" model=\"closed\">";
    for (int i = 0; i < 210000; ++i)
        body += "<element type=\"r\"/>";
    return {"refs", Xdr(body + "</ElementType>\n"), "<r/>"};
}

Shape UnreadableShape()
{
    // Two million quotes in one value: the schema reader's parser takes
    // them (one byte each), the XML schema written for it holds them
    // escaped, six bytes each.
    std::string body = "<AttributeType name=\"k\" default='" + std::string(2000000, '"') + "'/>\n"
                       "<ElementType name=\"e\" content=\"empty\"><attribute type=\"k\"/></ElementType>\n";
    return {"unreadable", Xdr(body), "<e/>"};
}

Shape NestedShape(const char* name, int depth)
{
    std::string groups;
    for (int i = 0; i < depth; ++i)
        groups += "<group order=\"one\" minOccurs=\"0\" maxOccurs=\"*\"><element type=\"a\" minOccurs=\"0\" "
                  "maxOccurs=\"*\"/><element type=\"b\" minOccurs=\"0\"/>";
    for (int i = 0; i < depth; ++i)
        groups += "</group>";
    return {name,
            Xdr("<ElementType name=\"a\" content=\"empty\"/><ElementType name=\"b\" content=\"empty\"/>\n"
                "<ElementType name=\"r\" content=\"eltOnly\" model=\"closed\">" +
                groups + "</ElementType>"),
            "<r><a/><b/><a/></r>"};
}

Shape SeqShape()
{
    std::string groups;
    for (int i = 0; i < 60; ++i)
        groups += "<group order=\"seq\" minOccurs=\"0\" maxOccurs=\"*\"><element type=\"e" + std::to_string(i) +
                  "\" minOccurs=\"0\"/>";
    for (int i = 0; i < 60; ++i)
        groups += "</group>";
    std::string content = "<r>";
    for (int i = 59; i >= 0; --i)
        content += "<e" + std::to_string(i) + "/>";
    return {"seq-60", Xdr("<ElementType name=\"r\" content=\"eltOnly\" model=\"closed\">" + groups + "</ElementType>"),
            content + "</r>"};
}

Shape OddOccursShape()
{
    std::string body = "<ElementType name=\"a\" content=\"empty\"/><ElementType name=\"r\" content=\"eltOnly\" "
                       "model=\"closed\">";
    for (int i = 0; i < 10000; ++i)
        body += "<element type=\"a\" minOccurs=\"99999999999999999999\" maxOccurs=\"4294967296\"/>\n";
    return {"odd-occurs", Xdr(body + "</ElementType>"), "<r><a/></r>"};
}

Shape OptionalShape()
{
    std::string body = "<ElementType name=\"r\" content=\"eltOnly\" model=\"closed\">";
    for (int i = 0; i < 2000; ++i)
        body += "<element type=\"e" + std::to_string(i) + "\" minOccurs=\"0\"/>\n";
    return {"optional-2000", Xdr(body + "</ElementType>"), "<r><e5/><e1999/></r>"};
}

Shape LongNameShape(const char* name, bool attributes)
{
    const std::string type(1024 * 1024, 'n');
    std::string body = "<ElementType name=\"" + type + "\" content=\"eltOnly\" model=\"closed\">";
    for (int i = 0; i < 2000; ++i)
        body += attributes ? "<attribute type=\"k" + std::to_string(i) + "\"/>"
                           : "<element type=\"e" + std::to_string(i) + "\" minOccurs=\"2\"/>";
    // A file cannot name such an element (libxml2 refuses names that long);
    // the schema is read and written all the same.
    return {name, Xdr(body + "</ElementType>"), "<r/>"};
}

Shape BareMillionShape()
{
    std::string body;
    body.reserve(30'000'000);
    for (int i = 0; i < 1000000; ++i)
        body += "<ElementType name=\"e" + std::to_string(i) + "\"/>\n";
    return {"bare-1m", Xdr(body), "<e0/>"};
}

Shape XsdNestedShape()
{
    std::string groups;
    for (int i = 0; i < 20; ++i)
        groups += "<xs:choice minOccurs=\"0\" maxOccurs=\"unbounded\"><xs:element ref=\"a\" minOccurs=\"0\" "
                  "maxOccurs=\"unbounded\"/><xs:element ref=\"b\" minOccurs=\"0\"/>";
    for (int i = 0; i < 20; ++i)
        groups += "</xs:choice>";
    const std::string schema = "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                               "<xs:element name=\"a\"/><xs:element name=\"b\"/>\n"
                               "<xs:element name=\"r\"><xs:complexType>" +
                               groups + "</xs:complexType></xs:element>\n</xs:schema>\n";
    return {"xsd-nested-20", schema, "<r><a/><b/><a/></r>", true};
}

std::string Naming(const std::string& schema, const std::string& content, bool xsd)
{
    const auto close = content.find_first_of("/>", content.find('<') + 1);
    const std::string naming =
        xsd ? " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"" + schema + "\""
            : " xmlns=\"x-schema:" + schema + "\"";
    return content.substr(0, close) + naming + content.substr(close);
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs in the child: checks the file and prints the outcome.
void CheckShape(const std::filesystem::path& folder, const Shape& shape)
{
    const char* schemaName = shape.xsd ? "s.xsd" : "s.xdr";
    WriteFile(folder / schemaName, shape.schema);
    WriteFile(folder / "out.xml", Naming(schemaName, shape.content, shape.xsd));
    CXmlValidator validator;
    const bool valid = validator.ValidateFile((folder / "out.xml").string());
    const char* outcome = valid ? "valid"
                          : validator.LastOutcome() == CXmlValidator::Outcome::Unavailable ? "unchecked"
                                                                                             : "invalid";
    std::string reason = validator.GetParseError().reason.substr(0, 110);
    if (validator.GetParseError().line > 0)
        reason += " (line " + std::to_string(validator.GetParseError().line) + ")";
    std::printf("%s: %s\n", outcome, reason.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const int cap = argc > 1 ? std::atoi(argv[1]) : 60;
    std::vector<std::string> wanted(argv + std::min(argc, 2), argv + argc);
    const std::vector<std::pair<const char*, std::function<Shape()>>> shapes = {
        {"default", DefaultShape},
        {"enumeration", [] { return EnumerationShape("enumeration", 100000); }},
        {"enum-1000", [] { return EnumerationShape("enum-1000", 1000); }},
        {"bare", BareShape},
        {"refs", RefsShape},
        {"unreadable", UnreadableShape},
        {"nested-20", [] { return NestedShape("nested-20", 20); }},
        {"nested-24", [] { return NestedShape("nested-24", 24); }},
        {"nested-28", [] { return NestedShape("nested-28", 28); }},
        {"seq-60", SeqShape},
        {"odd-occurs", OddOccursShape},
        {"optional-2000", OptionalShape},
        {"name-elements", [] { return LongNameShape("name-elements", false); }},
        {"name-attributes", [] { return LongNameShape("name-attributes", true); }},
        {"bare-1m", BareMillionShape},
        {"xsd-nested-20", XsdNestedShape},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("bench_xdrcheck." +
                                                                                   std::to_string(::getpid()));
    std::printf("%-16s %9s %9s  %s\n", "shape", "wall s", "peak MB", "outcome");
    std::fflush(stdout);
    for (const auto& [name, make] : shapes) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), name) == wanted.end())
            continue;
        std::filesystem::create_directories(folder);
        const Clock::time_point start = Clock::now();
        std::printf("%-16s ", name);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(static_cast<unsigned>(cap));
            // The line is finished by the parent; the outcome follows it.
            const Shape shape = make();
            CheckShape(folder, shape);
            std::_Exit(0);
        }
        // Output of the child goes to the same stdout; print times after it.
        int status = 0;
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        const double seconds = Seconds(start);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            std::printf("stopped\n%-16s %9s %9ld\n", "", ("> " + std::to_string(cap)).c_str(), usage.ru_maxrss / 1024);
        else
            std::printf("%-16s %9.2f %9ld\n", "", seconds, usage.ru_maxrss / 1024);
        std::fflush(stdout);
        std::filesystem::remove_all(folder);
    }
    return 0;
}
