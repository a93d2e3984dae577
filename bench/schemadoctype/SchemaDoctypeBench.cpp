// A schema whose DOCTYPE declares N attribute lists (one element each) and
// whose own text is refused (a type that does not resolve): the time and
// memory to read it and tell the fault, as Load DTD/Schema does ("load") and
// as Export XML's check of a file naming it does ("check", through the check
// helper beside this program; the helper's peak is shown apart).
//
//   bench_schemadoctype load|check|write N [folder [TYPE]]
//
// Each attribute list declares an attribute of TYPE (default CDATA) with the
// default "v": a CDATA attribute gives a schema document's tree nothing, a
// typed one (NMTOKENS, say) normalizes values and stays, its default not.
//
// Without a folder the files go to a fresh temporary one, removed at the end;
// "write" only writes m.xsd and f.xml into the folder (kept). Pair it with
// xmllint on the same files, e.g. with /usr/bin/time or hyperfine:
//   xmllint --noout --nonet --schema m.xsd f.xml

#include "bench/BenchTiming.h"
#include "buildengine/XmlValidation.h"
#include "schema/XsdSchema.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tarnwick;
using namespace benchtiming;
namespace fs = std::filesystem;

namespace {

std::string Schema(long count, const std::string& type)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [\n";
    text.reserve(static_cast<std::size_t>(count) * 32 + 512);
    for (long i = 0; i < count; ++i)
        text += "<!ATTLIST e" + std::to_string(i) + " a " + type + " \"v\">\n";
    text += "]>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
            "<xs:element name=\"r\" type=\"xs:string\"/>\n"
            "<xs:element name=\"a\" type=\"xs:strin\"/>\n"
            "</xs:schema>\n";
    return text;
}

constexpr char kInstance[] = "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:noNamespaceSchemaLocation=\"m.xsd\">x</r>\n";

bool WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

// The largest peak of the finished children (the check helper).
long ChildPeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_schemadoctype load|check|write N [folder [TYPE]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    const long count = std::atol(argv[2]);
    if ((mode != "load" && mode != "check" && mode != "write") || count < 0)
        return Usage();

    fs::path folder;
    bool removeFolder = false;
    if (argc > 3) {
        folder = argv[3];
        fs::create_directories(folder);
    } else {
        std::string name = (fs::temp_directory_path() / "bench_schemadoctype.XXXXXX").string();
        if (!::mkdtemp(name.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = name;
        removeFolder = mode != "write";
    }

    const fs::path schema = folder / "m.xsd";
    const fs::path instance = folder / "f.xml";
    const std::string type = argc > 4 ? argv[4] : "CDATA";
    if (!WriteFile(schema, Schema(count, type)) || !WriteFile(instance, kInstance)) {
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }
    if (mode == "write") {
        std::printf("wrote %s (%ju bytes) and %s\n", schema.c_str(), static_cast<std::uintmax_t>(fs::file_size(schema)),
                    instance.c_str());
        return 0;
    }

    std::string outcome;
    const Clock::time_point start = Clock::now();
    if (mode == "load") {
        CXsdSchema xsd;
        const unsigned id = xsd.Load(schema.string());
        outcome = "id " + std::to_string(id) + ": " + xsd.GetParseError();
    } else {
        CXmlValidator validator;
        const bool valid = validator.ValidateFile(instance.string());
        outcome = valid ? "valid"
                  : validator.LastOutcome() == CXmlValidator::Outcome::Unavailable ? "unchecked"
                                                                                     : "invalid";
        outcome += ": " + validator.GetParseError().reason;
    }
    const double wall = Seconds(start);

    std::printf("%s N=%ld (%ju bytes): wall %.2f s, cpu %.2f s, peak %.1f MB", mode.c_str(), count,
                static_cast<std::uintmax_t>(fs::file_size(schema)), wall, CpuSeconds(RUSAGE_SELF),
                PeakRssKb() / 1024.0);
    if (mode == "check")
        std::printf(", helper cpu %.2f s, helper peak %.1f MB", CpuSeconds(RUSAGE_CHILDREN), ChildPeakKb() / 1024.0);
    std::printf("\n%s\n", outcome.c_str());
    if (removeFolder)
        fs::remove_all(folder);
    return 0;
}
