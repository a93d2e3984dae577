// The finder over texts that cost a naive matcher the most: a file of one
// letter repeated, sought with a text that matches it all along but for its
// last letter, case-blind and with match case. For each: the time of a search
// that finds nothing (the best of a few runs), the longest time between two
// looks of the probe in any run (how long a Cancel waits) and the bytes read.
//
// The first block of a search also pays for the first touch of its buffer.
//
//   bench_find [MB] [runs] [folder]   (defaults: 16, 3, a folder under /tmp)

#include "bench/BenchTiming.h"
#include "core/TextFind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tarnwick;

namespace {


struct Shape {
    const char* what;
    std::string fill; // the file: this repeated
    std::string sought;
};

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

void Write(const std::string& path, const std::string& fill, std::uint64_t bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    while (block.size() < (1u << 20))
        block += fill;
    for (std::uint64_t written = 0; written < bytes; written += block.size())
        out << block;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 16;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::filesystem::path folder =
        argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path() / "tarnwick-bench-find";
    std::filesystem::create_directories(folder);
    const std::string kelvin = "\xE2\x84\xAA";
    const Shape shapes[] = {
        {"126 x K then x, over k", "k", Repeat("K", 126) + "x"},
        {"126 x Kelvin sign then x, over k", "k", Repeat(kelvin, 126) + "x"},
        {"126 x k then x, over the Kelvin sign", kelvin, Repeat("k", 126) + "x"},
        {"126 x capital sigma then x, over final sigma", "\xCF\x82", Repeat("\xCE\xA3", 126) + "x"},
        {"999 x a then b, over a", "a", Repeat("a", 999) + "b"},
        {"199 x a then b, over a", "a", Repeat("a", 199) + "b"},
        {"a then 999 x b, over a", "a", "a" + Repeat("b", 999)},
        {"ab x 60 then c, over ab", "ab", Repeat("ab", 60) + "c"},
    };
    std::printf("%-46s %-10s %10s %18s %10s\n", "sought, file", "case", "time", "longest gap", "read");
    for (const Shape& shape : shapes) {
        const std::string path = (folder / "find.txt").string();
        Write(path, shape.fill, mb << 20);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(path.c_str());
            return 1;
        }
        const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
        for (const bool matchCase : {false, true}) {
            CTextFinder finder(shape.sought, matchCase);
            // Once untimed, so that every timed run reads the file from memory.
            CTextFinder(shape.fill, matchCase).Forward(fd, size, 0);
            double best = 0;
            double gap = 0;
            bool found = false;
            for (int run = 0; run < runs; ++run) {
                const auto start = benchtiming::Clock::now();
                auto last = start;
                found = finder.Forward(fd, size, 0, [&](std::uint64_t) {
                    const auto now = benchtiming::Clock::now();
                    gap = std::max(gap, std::chrono::duration<double>(now - last).count());
                    last = now;
                    return true;
                }).has_value() || found;
                gap = std::max(gap, benchtiming::Seconds(last));
                const double took = benchtiming::Seconds(start);
                best = run == 0 ? took : std::min(best, took);
            }
            std::printf("%-46s %-10s %8.3f s %16.1f ms %7.1f MB%s\n", shape.what, matchCase ? "match case" : "blind",
                        best, gap * 1000, static_cast<double>(finder.BytesRead()) / (1 << 20),
                        found ? " (found: wrong)" : "");
            std::fflush(stdout);
        }
        ::close(fd);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
