// Arbitrary XDR schema text through the reader and the rewriting as an XML
// schema (as declared and with every content model open), under small bounds
// so that inputs of a few kilobytes reach them: the schema written is always
// well-formed and within the bounds, or refused as too large; the size check
// and libxml2 may refuse it; a schema libxml2 compiles checks a small document
// of its first element type. Nothing else may happen. An odd first byte gives
// a target namespace.
// As the program does, the schema with closed content models is compiled
// within the check's budget of processor time, in a process of its own
// (libxml2's compile cannot be stopped otherwise); past it, and for a schema
// that went past it before, the one with every model open stands in.

#include "buildengine/XmlValidation.h"
#include "core/XmlParse.h"
#include "schema/Dtd.h"
#include "schema/XdrSchema.h"
#include "schema/XdrToXsd.h"
#include "schema/XsdModel.h"
#include "tests/fuzz/TextOutsideCheck.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr const char* kLocation = "/nonexistent/fuzz.xdr";

void ignore(void*, xmlErrorPtr) {}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The name of the schema's first global element, or empty.
std::string firstElementName(xmlDoc* xsd)
{
    xmlNode* root = xmlDocGetRootElement(xsd);
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || std::string(reinterpret_cast<const char*>(child->name)) != "element")
            continue;
        xmlChar* name = xmlGetNoNsProp(child, reinterpret_cast<const xmlChar*>("name"));
        std::string text = name ? reinterpret_cast<const char*>(name) : "";
        xmlFree(name);
        return text;
    }
    return {};
}

// The size check the program makes before it hands the schema to libxml2.
bool passesSizeCheck(const std::string& xsd)
{
    XsdSchemaSet set;
    set.SetReadExternal(false);
    std::string error;
    return set.LoadText(xsd, "/nonexistent/fuzz.xsd", error);
}

// Whether libxml2 compiled the schema.
bool compileAndValidate(const std::string& xsd, const std::string& ns)
{
    XmlDocOwner doc = ReadXmlBytes(xsd, "/nonexistent/fuzz.xsd");
    check(doc != nullptr);
    // Nothing outside the schema itself may be read.
    XmlResourceGate gate(std::map<std::string, std::string>{});
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewDocParserCtxt(doc.get());
    if (!parser)
        return false;
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    if (schema) {
        const std::string name = firstElementName(doc.get());
        if (!name.empty()) {
            const std::string open = "<" + name + (ns.empty() ? "" : " xmlns=\"" + ns + "\"") + " a=\"1\">";
            for (const std::string& text : {open + "</" + name + ">", open + "x<" + name + "/></" + name + ">"}) {
                XmlDocOwner instance = ReadXmlBytes(text, "/nonexistent/fuzz.xml");
                check(instance != nullptr);
                if (xmlSchemaValidCtxtPtr valid = xmlSchemaNewValidCtxt(schema)) {
                    xmlSchemaValidateDoc(valid, instance.get());
                    xmlSchemaFreeValidCtxt(valid);
                }
            }
        }
        xmlSchemaFree(schema);
    }
    xmlSchemaFreeParserCtxt(parser);
    return schema != nullptr;
}

enum class Compile { Compiled, Refused, OverBudget };

// How the child tells that libxml2 refused the schema.
constexpr int kExitRefused = 3;

// Compiles and checks in a child process that SIGPROF ends once it has used
// the budget. A child that ends any other way is a fault found here too.
Compile compileWithinBudget(const std::string& xsd, const std::string& ns)
{
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        std::abort();
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(0);
        itimerval timer{};
        timer.it_value.tv_sec = static_cast<time_t>(kXdrCompileSeconds);
        ::setitimer(ITIMER_PROF, &timer, nullptr);
        ::_exit(compileAndValidate(xsd, ns) ? 0 : kExitRefused);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            std::abort();
        }
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPROF)
        return Compile::OverBudget;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return Compile::Compiled;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitRefused)
        return Compile::Refused;
    std::fprintf(stderr, "The compile of the schema with closed content models ended with %s %d\n",
                 WIFSIGNALED(status) ? "signal" : "exit status",
                 WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    std::abort();
}

} // namespace

// Each compile within the budget forks this process, which costs about as
// much as the memory it holds: ASan's quarantine of freed memory (256 MB by
// default) is most of that, so it is kept small.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

// An input whose compile goes past the budget spends all of it on every run
// of its mutations: inputs are picked less the longer they run, unless the
// command line says otherwise (the flags are read after this).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static std::string scaled = "-entropic_scale_per_exec_time=1";
    args.assign(*argv, *argv + *argc);
    for (char* arg : args)
        if (std::string(arg).rfind("-entropic_scale_per_exec_time=", 0) == 0)
            return 0;
    args.push_back(scaled.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size() - 1);
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // What the check learnt of schemas whose compile went past the budget,
    // as the program keeps it for the schemas it checks against.
    static SchemaVerdicts verdicts;
    if (size < 1)
        return 0;
    xmlSetStructuredErrorFunc(nullptr, &ignore);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CDTD model;
    CXdrSchema reader(&model);
    const bool read = reader.ReadText(text, kLocation);
    if (const auto& outside = reader.GetTextOutside1252())
        fuzz::CheckTextOutside1252(*outside, fuzz::LineEndBytesOf(text), {kLocation});
    if (!read || !reader.SchemaFound())
        return 0;
    const std::string ns = (data[0] & 1) ? "x-schema:fuzz.xdr" : "";
    XdrConversionLimits limits;
    limits.bytes = 32 * 1024;
    limits.particles = 400;
    limits.enumerationValues = 20;
    XdrConversion conversions[2];
    for (const bool allOpen : {false, true}) {
        XdrConversion& conversion = conversions[allOpen ? 1 : 0];
        conversion = ConvertXdrToXsd(reader.GetDocument(), ns, allOpen, limits);
        if (!conversion.tooLarge.empty()) {
            check(conversion.xsd.empty());
            continue;
        }
        // The bound holds for the declarations; the schema element around them is small.
        check(conversion.xsd.size() <= limits.bytes + 1024);
    }
    const XdrConversion& closed = conversions[0];
    const XdrConversion& open = conversions[1];
    // Only closed content models are written otherwise when written open.
    check(!closed.tooLarge.empty() || !open.tooLarge.empty() || closed.closedModels || open.xsd == closed.xsd);
    if (!closed.tooLarge.empty() || !passesSizeCheck(closed.xsd))
        return 0;
    if (!closed.closedModels) {
        compileAndValidate(closed.xsd, ns);
        return 0;
    }
    // The program refuses the schema when either form fails the size check.
    if (!open.tooLarge.empty() || !passesSizeCheck(open.xsd))
        return 0;
    Compile compile = Compile::OverBudget;
    if (!verdicts.OverBudget(closed.xsd)) {
        compile = compileWithinBudget(closed.xsd, ns);
        if (compile == Compile::OverBudget)
            verdicts.SetOverBudget(closed.xsd);
    }
    if (compile != Compile::Compiled)
        compileAndValidate(open.xsd, ns);
    return 0;
}
