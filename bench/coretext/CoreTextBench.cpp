// Throughput of the per-field conversions the extraction runs for every row:
// number and date parsing, XML escaping and UTF-8 encoding, collation.

#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/TextUtils.h"
#include "core/XmlText.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Wall time of one call of f on the steady clock, in seconds.
template <typename F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main()
{
    constexpr int kCount = 1000000;
    std::vector<std::string> numbers, dates, texts;
    numbers.reserve(kCount);
    dates.reserve(kCount);
    texts.reserve(kCount);
    char buf[96];
    for (int i = 0; i < kCount; ++i) {
        // Every third value, where i % 3 is 0, is wrapped in parentheses. For example, i = 1234
        // gives "237,234.34" and i = 0 gives "(0,000.00)".
        std::snprintf(buf, sizeof buf, i % 3 ? "%d,%03d.%02d" : "(%d,%03d.%02d)", i % 997, i % 1000, i % 100);
        numbers.emplace_back(buf);
        // Odd i give a two-digit year with no time; even i give a four-digit year and a time, e.g.
        // i = 2 gives "3/3/1952 2:02".
        if (i % 2)
            std::snprintf(buf, sizeof buf, "%d/%d/%02d", i % 12 + 1, i % 28 + 1, i % 100);
        else
            std::snprintf(buf, sizeof buf, "%d/%d/%04d %d:%02d", i % 12 + 1, i % 28 + 1, 1950 + i % 80, i % 24,
                          i % 60);
        dates.emplace_back(buf);
        // The line holds a non-ASCII byte, an ampersand, angle brackets and quotes, so both
        // escaping and UTF-8 encoding have work on every line.
        std::snprintf(buf, sizeof buf, "Caf\xE9 & <Sons> %d \"quoted\" text of a report line", i);
        texts.emplace_back(buf);
    }

    double sum = 0;
    const double tNumbers = seconds([&] {
        for (const auto& s : numbers) {
            double v = 0;
            if (ParseNumberText(s, v, '.'))
                sum += v;
        }
    });
    int parsed = 0;
    const double tDates = seconds([&] {
        for (const auto& s : dates) {
            DATE v = 0;
            parsed += ParseDateText(s, v, "M/D/Y", "D,DT,T");
        }
    });
    std::size_t bytes = 0, outBytes = 0;
    const double tEscape = seconds([&] {
        std::string out;
        for (const auto& s : texts) {
            out.clear();
            AppendEscapedXmlText(out, s);
            bytes += s.size();
            outBytes += out.size();
        }
    });
    const double tUtf8 = seconds([&] {
        for (const auto& s : texts) {
            // EncodeUtf8 changes its argument, so each pass copies the line first, and the copy is
            // timed with it.
            std::string copy = s;
            EncodeUtf8(copy);
            outBytes += copy.size();
        }
    });
    int order = 0;
    const double tCollate = seconds([&] {
        // Compares neighbours, which gives kCount - 1 pairs, while the printed rate divides by
        // kCount.
        for (int i = 1; i < kCount; ++i)
            order += CompareCollated(texts[i - 1], texts[i], true);
    });

    std::printf("ParseNumberText: %.0f ns/value (%d values, checksum %.0f)\n", tNumbers * 1e9 / kCount, kCount, sum);
    std::printf("ParseDateText:   %.0f ns/value (%d of %d read)\n", tDates * 1e9 / kCount, parsed, kCount);
    std::printf("EscapeXmlText:   %.0f MB/s\n", bytes / tEscape / 1e6);
    std::printf("EncodeUtf8:      %.0f MB/s (with copy)\n", bytes / tUtf8 / 1e6);
    std::printf("CompareCollated: %.0f ns/pair (%d)\n", tCollate * 1e9 / kCount, order);
    // Exits with 1 when no output was produced at all.
    return outBytes == 0;
}
