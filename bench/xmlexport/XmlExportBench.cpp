// Export XML of a generated invoice report, the whole road: extraction into
// the work database, knitting, and the XML writer (one Invoice element per
// header record with its Item elements). In the same run awk writes the same
// XML text from the same report; the two files are compared byte for byte.
// Prints both times and the peak memory of this process.
//
//   bench_xmlexport [lines] [folder]   (default 1000000, the temporary folder)
//
// To time the whole road as a whole process against awk as a separate one:
//   bench_xmlexport --generate FILE [lines]   writes the report and stops
//   bench_xmlexport --export FILE [XML]       the whole road for FILE alone (no awk);
//                                             the XML file is kept as XML when named
//   bench_xmlexport --awk                     prints the awk program used as the peer
//
// Memory is flat when the peak stays the same for 1M and 4M lines.

#include "bench/BenchTiming.h"
#include "bench/InvoiceReport.h"
#include "buildengine/BuildStepHost.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlEngine.h"
#include "core/ExtFileList.h"
#include "core/InputSettings.h"
#include "core/PageSourceBinding.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementNode.h"
#include "schema/ElementTree.h"
#include "schema/VirtualTree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

using namespace benchtiming;
using namespace benchinvoice;

// The extraction benchmark's report: an invoice line, three item lines and
// six remark lines in every ten, pages of 60 lines.
void Generate(const std::filesystem::path& path, long lines)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    out.rdbuf()->pubsetbuf(buffer.data(), std::streamsize(buffer.size()));
    static const char* customers[] = {"ACME LIMITED", "NORTHERN SUPPLY", "BETA TRADING", "GAMMA & SONS"};
    static const char* descriptions[] = {"WIDGET BLUE", "GADGET <LARGE>", "SPROCKET 12MM", "FLANGE STEEL"};
    char line[200];
    long invoice = 0;
    for (long i = 0; i < lines; ++i) {
        const char* feed = i % 60 == 0 && i > 0 ? "\f" : "";
        const int month = int(i % 12) + 1, day = int(i % 28) + 1;
        int n = 0;
        switch (i % 10) {
        case 0:
            ++invoice;
            n = std::snprintf(line, sizeof line, "%sINVOICE %06ld DATE %02d/%02d/2024 CUSTOMER %-20s\r\n", feed,
                              invoice % 1000000, month, day, customers[invoice % 4]);
            break;
        case 1:
        case 2:
        case 3:
            n = std::snprintf(line, sizeof line, "%s  ITEM W%05ld QTY %4ld PRICE %8.2f DESC %-20s\r\n", feed,
                              i % 100000, i % 97 + 1, double(i % 10000) / 4.0, descriptions[i % 4]);
            break;
        default:
            n = std::snprintf(line, sizeof line, "%s    remark %ld: delivered by van, signed at the gate\r\n", feed, i);
            break;
        }
        out.write(line, n);
    }
}

void Add(CReportDB& table, const char* name, int type, int level, int offset, int width, int decimals = 0)
{
    std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
        name, type, width, decimals, true, level, 0, offset, width, nullptr, false, nullptr, false);
    table.AddField(field, -1, 0, false);
}

CDatum Attribute(const char* name, int level, const char* field)
{
    CDatum datum(name, kDatumAttribute);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    return datum;
}

// Invoices > Invoice (each invoice) > Item (each item), as a profile holds it.
void InvoiceElements(CElementTree& elements)
{
    CElementTreeItem* root = elements.InsertElement(CElementNode("Invoices"), nullptr);
    CElementNode invoiceNode("Invoice");
    invoiceNode.SetTrigger(kTriggerPerTemplate, 1);
    invoiceNode.AddDatum(Attribute("number", 1, "InvNo"));
    invoiceNode.AddDatum(Attribute("date", 1, "InvDate"));
    invoiceNode.AddDatum(Attribute("customer", 1, "Customer"));
    CElementTreeItem* invoice = elements.InsertElement(invoiceNode, root);
    CElementNode itemNode("Item");
    itemNode.SetTrigger(kTriggerPerTemplate, 2);
    itemNode.AddDatum(Attribute("code", 2, "Code"));
    itemNode.AddDatum(Attribute("qty", 2, "Qty"));
    itemNode.AddDatum(Attribute("price", 2, "Price"));
    CDatum text("Descr", kDatumText);
    text.SetLevel(2);
    text.SetFieldName("Descr");
    itemNode.AddDatum(text);
    elements.InsertElement(itemNode, invoice);
}

// The same XML text from awk.
const char* kAwkProgram = R"AWK(
function trim(s) { sub(/ +$/, "", s); sub(/^ +/, "", s); return s }
function esc(s) { gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); gsub(/>/, "\\&gt;", s); gsub(/"/, "\\&quot;", s); return s }
BEGIN { ORS = "\r\n"; print "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"; print "<!-- Created by Tarnwick -->"; print "<Invoices>"; open = 0 }
{ sub(/^\f/, "") }
substr($0, 1, 7) == "INVOICE" {
  if (open) print "  </Invoice>"
  d = substr($0, 21, 10)
  print "  <Invoice number=\"" (substr($0, 9, 6) + 0) "\" date=\"" substr(d, 7, 4) "-" substr(d, 1, 2) "-" substr(d, 4, 2) "\" customer=\"" esc(trim(substr($0, 41, 20))) "\">"
  open = 1
}
substr($0, 1, 6) == "  ITEM" {
  print "    <Item code=\"" trim(substr($0, 8, 6)) "\" qty=\"" (substr($0, 19, 4) + 0) "\" price=\"" sprintf("%.2f", substr($0, 30, 8) + 0) "\">" esc(trim(substr($0, 44, 20))) "</Item>"
}
END { if (open) print "  </Invoice>"; print "</Invoices>" }
)AWK";

bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 16), q(1 << 16);
    while (x && y) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    }
    return !x && !y;
}

void AddFields(CReportDB& table)
{
    Add(table, "InvNo", kFieldNumeric, 1, 8, 6);
    Add(table, "InvDate", kFieldDate, 1, 20, 10);
    Add(table, "Customer", kFieldCharacter, 1, 40, 20);
    Add(table, "Code", kFieldCharacter, 2, 7, 6);
    Add(table, "Qty", kFieldNumeric, 2, 18, 4);
    Add(table, "Price", kFieldNumeric, 2, 29, 8, 2);
    Add(table, "Descr", kFieldCharacter, 2, 43, 20);
    table.UpdateRecordLayout();
}

// Extraction, knitting and writing "tarnwick.XML" in the folder work.
bool WholeRoad(const std::filesystem::path& report, const std::filesystem::path& work, double* writeSeconds)
{
    OpenedReport opened(report, work);
    CReportDB table;
    AddFields(table);

    CElementTree elements;
    InvoiceElements(elements);
    CXmlEngine engine(&table);
    engine.SetElementTree(&elements);

    // The engine's own copy of the output tree, as an export job takes it.
    CXMLContext context;
    context.SetFolder(work.string());
    context.SetBaseName("tarnwick");
    auto tree = std::make_shared<CVirtualTree>(true);
    bool ok = engine.CopyElementTree(tree.get());
    context.SetTree(std::move(tree));

    ok = ok && engine.PopulateLevelTables(-1) && engine.KnitLevelTablesTogether();
    const auto writeStart = Clock::now();
    CQuietStepHost host;
    ok = ok && context.WriteXml(host, &table);
    if (ok && writeSeconds)
        *writeSeconds = Seconds(writeStart);
    engine.EndExtraction();
    return ok;
}

int ExportOnly(const std::filesystem::path& report, const char* keepAs)
{
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("xmlexport-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    setenv("XDG_CONFIG_HOME", work.c_str(), 1);
    const bool ok = LoadLibrary() && WholeRoad(report, work, nullptr);
    if (ok && keepAs)
        std::filesystem::copy_file(work / "tarnwick.XML", keepAs, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--awk") {
        std::printf("%s", kAwkProgram);
        return 0;
    }
    if (mode == "--generate" && argc > 2) {
        Generate(argv[2], argc > 3 ? std::atol(argv[3]) : 1000000);
        return 0;
    }
    if (mode == "--export" && argc > 2)
        return ExportOnly(argv[2], argc > 3 ? argv[3] : nullptr);

    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::filesystem::path work = folder / ("xmlexport-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    setenv("XDG_CONFIG_HOME", work.c_str(), 1); // default settings only

    const auto report = work / "invoices.txt";
    Generate(report, lines);

    if (!LoadLibrary()) {
        std::filesystem::remove_all(work);
        return 1;
    }

    double roadSeconds = -1, roadCpu = -1, writeSeconds = -1;
    {
        const auto start = Clock::now();
        const double cpu = CpuSeconds(RUSAGE_SELF);
        if (WholeRoad(report, work, &writeSeconds)) {
            roadSeconds = Seconds(start);
            roadCpu = CpuSeconds(RUSAGE_SELF) - cpu;
        }
    }
    const long peakKb = PeakRssKb();

    const auto script = work / "export.awk";
    std::ofstream(script) << kAwkProgram;
    const std::string awk = "LC_ALL=C awk -f '" + script.string() + "' '" + report.string() + "' > '" +
                            (work / "awk.XML").string() + "'";
    double awkSeconds = 1e9, awkCpu = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        const double cpu = CpuSeconds(RUSAGE_CHILDREN);
        if (std::system(awk.c_str()) != 0) {
            awkSeconds = -1;
            break;
        }
        awkSeconds = std::min(awkSeconds, Seconds(start));
        awkCpu = std::min(awkCpu, CpuSeconds(RUSAGE_CHILDREN) - cpu);
    }
    const bool same = roadSeconds >= 0 && SameBytes(work / "tarnwick.XML", work / "awk.XML");
    if (!same && std::getenv("KEEP_BENCH_FILES"))
        std::fprintf(stderr, "files kept in %s\n", work.c_str());
    else
        std::filesystem::remove_all(work);

    if (roadSeconds < 0 || awkSeconds < 0) {
        std::fprintf(stderr, "benchmark failed\n");
        return 1;
    }
    std::printf("lines %ld, XML files identical: %s\n", lines, same ? "yes" : "NO");
    std::printf("whole road   %8.3f s wall (writing XML %.3f s)   %8.3f s cpu\n", roadSeconds, writeSeconds, roadCpu);
    std::printf("awk          %8.3f s wall                          %8.3f s cpu\n", awkSeconds, awkCpu);
    std::printf("road / awk   %.2f (cpu %.2f)\n", roadSeconds / awkSeconds, roadCpu / awkCpu);
    std::printf("peak memory %ld KB\n", peakKb);
    return same ? 0 : 2;
}
