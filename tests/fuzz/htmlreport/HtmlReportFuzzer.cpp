// HTML report conversion of arbitrary bytes: it must end, write a bounded
// amount of text and never read or write out of bounds.

#include "core/HtmlReportConverter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz-html-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    const std::string in = folder + "/in.htm";
    const std::string out = folder + "/out.txt";
    std::filesystem::remove(out);
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    if (!tarnwick::ConvertHtmlReport(in, out))
        std::abort();
    // Every input byte gives at most a marker line and a line end of output.
    if (std::filesystem::file_size(out) > 64 * (size + 1))
        std::abort();
    return 0;
}
