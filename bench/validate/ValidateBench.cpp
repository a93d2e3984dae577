// The check of one exported file as Export XML makes it (the validator, with
// its helper beside the program), against `xmllint --stream` on the same file
// in the same run. Files of invoices (one invoice, its customer and 8 items a
// line), made once in the folder given, named by an XML schema or by a DTD.
// Each check runs in a child process of its own; its peak memory and that of
// every process it starts are sampled from /proc and summed. The kind
// "dtd-fault" is the DTD file with one invoice lacking its customer 8 MB
// before the end (the check stops at its end tag; xmllint reads on).
//
// The kinds "xsd-ids" and "dtd-ids" put an ID on every invoice, which each
// check keeps. "dtd-refs" adds an IDREF naming the invoice before and an
// IDREFS naming the two before; every thousandth names the next invoice as
// well (a reference the check keeps until its ID comes). "dtd-forward" gives
// every invoice an IDREF naming the next invoice, so that each reference
// waits for the ID that follows it (the file ends with an invoice that names
// none); its memory is set against that of "dtd-ids".
//
//   bench_validate <folder> [--kinds=xsd,dtd,dtd-fault,xsd-ids,dtd-ids,dtd-refs,dtd-forward] [--no-xmllint]
//                  [megabytes...]
//   (default 100 1024, every kind but dtd-refs and dtd-forward)

#include "bench/BenchTiming.h"
#include "buildengine/XmlValidation.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;
using namespace benchtiming;
namespace fs = std::filesystem;

namespace {

constexpr char kXsd[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="Invoices"><xs:complexType><xs:sequence>
 <xs:element name="Invoice" minOccurs="0" maxOccurs="unbounded"><xs:complexType><xs:sequence>
  <xs:element name="Customer"><xs:complexType><xs:attribute name="name" type="xs:string"/>
   <xs:attribute name="city" type="xs:string"/></xs:complexType></xs:element>
  <xs:element name="Item" maxOccurs="unbounded"><xs:complexType><xs:simpleContent><xs:extension base="xs:string">
   <xs:attribute name="sku" type="xs:string"/><xs:attribute name="qty" type="xs:int"/>
   <xs:attribute name="price" type="xs:decimal"/></xs:extension></xs:simpleContent></xs:complexType></xs:element>
 </xs:sequence><xs:attribute name="no" type="xs:int"/></xs:complexType></xs:element>
</xs:sequence></xs:complexType></xs:element></xs:schema>
)";

constexpr char kDtd[] = R"(<!ELEMENT Invoices (Invoice*)>
<!ELEMENT Invoice (Customer, Item+)>
<!ATTLIST Invoice no CDATA #REQUIRED>
<!ELEMENT Customer EMPTY>
<!ATTLIST Customer name CDATA #IMPLIED city CDATA #IMPLIED>
<!ELEMENT Item (#PCDATA)>
<!ATTLIST Item sku CDATA #IMPLIED qty CDATA #IMPLIED price CDATA #IMPLIED>
)";

// A schema or DTD again with an ID on every invoice (which each check keeps):
// the text added after the invoice's "no" attribute.
std::string WithIds(std::string text, const std::string& no, const std::string& id)
{
    text.insert(text.find(no) + no.size(), id);
    return text;
}

// The distance from the end of the invoice that lacks its customer.
constexpr std::uint64_t kFaultBeforeEnd = 8u * 1024 * 1024;

// The references an invoice gives: none, to those before it, or to the next.
enum class Refs { None, Back, Forward };

std::string InvoiceBody(long no, bool withCustomer)
{
    std::string body;
    if (withCustomer)
        body += "<Customer name=\"Customer " + std::to_string(no % 997) + "\" city=\"Lyon\"/>";
    for (int i = 0; i < 8; ++i)
        body += "<Item sku=\"S" + std::to_string(no * 8 + i) + "\" qty=\"" + std::to_string(i + 1) +
                "\" price=\"12.50\">Item " + std::to_string(i) + "</Item>";
    return body + "</Invoice>\n";
}

void MakeFile(const fs::path& path, const std::string& head, std::uint64_t bytes, bool fault, bool ids, Refs refs)
{
    if (fs::exists(path) && fs::file_size(path) >= bytes)
        return;
    std::ofstream out(path, std::ios::binary);
    out << head;
    std::uint64_t written = head.size();
    std::string line;
    bool faulted = !fault;
    long no = 1;
    for (; written < bytes; ++no) {
        line = "<Invoice no=\"" + std::to_string(no) + (ids ? "\" id=\"inv" + std::to_string(no) : std::string());
        if (refs == Refs::Back && no > 2)
            line += "\" ref=\"inv" + std::to_string(no - 1) + "\" refs=\"inv" + std::to_string(no - 2) + " inv" +
                    std::to_string(no - 1) + (no % 1000 == 0 ? " inv" + std::to_string(no + 1) : std::string());
        if (refs == Refs::Forward)
            line += "\" ref=\"inv" + std::to_string(no + 1);
        line += "\">";
        const bool withCustomer = faulted || written + kFaultBeforeEnd < bytes;
        faulted = faulted || !withCustomer;
        line += InvoiceBody(no, withCustomer);
        out << line;
        written += line.size();
    }
    // The invoice the last one names.
    if (refs == Refs::Forward)
        out << "<Invoice no=\"" << no << "\" id=\"inv" << no << "\">" << InvoiceBody(no, true);
    out << "</Invoices>\n";
}

long HighWaterKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long kb = -1;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> kb;
            break;
        }
        status.ignore(1 << 20, '\n');
    }
    return kb;
}

std::vector<pid_t> Children(pid_t pid)
{
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> pids;
    for (pid_t child; list >> child;)
        pids.push_back(child);
    return pids;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    int status = 0;
};

// Runs work in a child process; samples the peak memory of it and of its
// children every few milliseconds (a process's high-water mark only grows).
template <typename Work>
Run Measure(Work work)
{
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0)
        std::_Exit(work());
    std::map<pid_t, long> peaks;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        std::vector<pid_t> pids = Children(pid);
        pids.push_back(pid);
        for (pid_t p : pids)
            if (const long kb = HighWaterKb(p); kb > peaks[p])
                peaks[p] = kb;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Run run;
    run.seconds = Seconds(start);
    run.status = status;
    for (const auto& [p, kb] : peaks)
        run.peakKb += kb;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_validate <folder> [megabytes...]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    std::vector<std::uint64_t> sizes;
    std::vector<std::string> kinds = {"xsd", "dtd", "dtd-fault", "xsd-ids", "dtd-ids"};
    bool lintToo = true;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-xmllint") {
            lintToo = false;
            continue;
        }
        if (arg.rfind("--kinds=", 0) == 0) {
            kinds.clear();
            for (std::size_t at = 8; at < arg.size();) {
                const std::size_t comma = std::min(arg.find(',', at), arg.size());
                kinds.push_back(arg.substr(at, comma - at));
                at = comma + 1;
            }
            continue;
        }
        sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
    if (sizes.empty())
        sizes = {100, 1024};
    std::ofstream(folder / "invoices.xsd") << kXsd;
    std::ofstream(folder / "invoices.dtd") << kDtd;
    std::ofstream(folder / "invoices-ids.xsd")
        << WithIds(kXsd, "<xs:attribute name=\"no\" type=\"xs:int\"/>", "<xs:attribute name=\"id\" type=\"xs:ID\"/>");
    std::ofstream(folder / "invoices-ids.dtd") << WithIds(kDtd, "no CDATA #REQUIRED", " id ID #IMPLIED");
    std::ofstream(folder / "invoices-refs.dtd")
        << WithIds(kDtd, "no CDATA #REQUIRED", " id ID #IMPLIED ref IDREF #IMPLIED refs IDREFS #IMPLIED");
    std::printf("%-6s %-11s %12s %10s %12s %12s %10s\n", "MB", "kind", "check s", "check MB", "outcome", "xmllint s",
                "xmllint MB");
    for (const std::uint64_t mb : sizes) {
        for (const std::string& kind : kinds) {
            const fs::path file = folder / ("invoices-" + std::to_string(mb) + "-" + kind + ".xml");
            const Refs refs = kind == "dtd-refs" ? Refs::Back : kind == "dtd-forward" ? Refs::Forward : Refs::None;
            const bool ids = refs != Refs::None || (kind.size() > 4 && kind.compare(kind.size() - 4, 4, "-ids") == 0);
            const bool xsd = kind.rfind("xsd", 0) == 0;
            const std::string schemaName = refs != Refs::None ? "invoices-refs.dtd"
                                           : ids ? (xsd ? "invoices-ids.xsd" : "invoices-ids.dtd")
                                                 : (xsd ? "invoices.xsd" : "invoices.dtd");
            const std::string head =
                xsd ? "<?xml version=\"1.0\"?>\n<Invoices xmlns:xsi=\"http://www.w3.org/2001/"
                      "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"" + schemaName + "\">\n"
                    : "<?xml version=\"1.0\"?>\n<!DOCTYPE Invoices SYSTEM \"" + schemaName + "\">\n<Invoices>\n";
            MakeFile(file, head, mb * 1024 * 1024, kind == "dtd-fault", ids, refs);
            const Run check = Measure([&] {
                CXmlValidator validator;
                const bool valid = validator.ValidateFile(file.string());
                if (!valid)
                    std::fprintf(stderr, "%s: line %ld: %s\n", file.c_str(), validator.GetParseError().line,
                                 validator.GetParseError().reason.c_str());
                return valid ? 0 : 1;
            });
            const Run lint = !lintToo ? Run{} : Measure([&] {
                const std::string schema = (folder / schemaName).string();
                if (xsd)
                    ::execlp("xmllint", "xmllint", "--stream", "--noout", "--schema", schema.c_str(), file.c_str(),
                             static_cast<char*>(nullptr));
                else
                    ::execlp("xmllint", "xmllint", "--stream", "--noout", "--valid", file.c_str(),
                             static_cast<char*>(nullptr));
                return 127;
            });
            const bool valid = WIFEXITED(check.status) && WEXITSTATUS(check.status) == 0;
            std::printf("%-6llu %-11s %12.2f %10ld %12s %12.2f %10ld\n", static_cast<unsigned long long>(mb),
                        kind.c_str(), check.seconds, check.peakKb / 1024, valid ? "valid" : "failed", lint.seconds,
                        lint.peakKb / 1024);
            std::fflush(stdout);
        }
    }
    return 0;
}
