// The field wizard over samples and report lines made of arbitrary bytes:
// every pass, page gaps and the closing steps must stay inside the grid, and
// what it proposes must lie within the template and the width limit.

#include "inputui/FieldWizard.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;

namespace {

// Gives n + 1 views into the text for n separators, so "a\n\nb" gives "a", "", "b", and an empty
// text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find(separator, pos);
        if (end == std::string_view::npos)
            end = text.size();
        parts.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // Three setting bytes come first, so at least one byte remains after them.
    if (size < 4)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Input: rows, columns, flags; sample lines up to '\x02'; then pages apart
    // by '\x01', lines apart by '\n', each line led by a byte giving its row and marks.
    const int rows = data[0] % 8;
    // An odd byte gives three times its value (3..765), and an even byte gives an even number
    // 0..38. For example, 7 gives 21 and 40 gives 0.
    const int columns = data[1] % 2 ? data[1] * 3 : data[1] % 40;
    const unsigned flags = data[2];
    const std::string_view rest = input.substr(3);
    const size_t split = rest.find('\x02');
    const std::string_view samples = rest.substr(0, split);
    // Without '\x02', all of the rest is samples, and the report is one page with no lines.
    const std::string_view report = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    // The first 64 bytes, split at newlines, must each classify as a kind in 0..4.
    for (std::string_view value : Split(rest.substr(0, 64), '\n')) {
        int number = 0;
        double x = 0;
        const int kind = ClassifyValue(value, &number, &x);
        Check(kind >= 0 && kind <= 4);
    }

    CFieldWizard wizard((flags & 1) ? 0 : 1, rows, columns);
    int index = 0;
    for (std::string_view line : Split(samples, '\n'))
        wizard.AddSampleLine(index++, line);

    std::vector<std::vector<WizardLine>> pages;
    for (std::string_view page : Split(report, '\x01')) {
        std::vector<WizardLine> lines;
        for (std::string_view line : Split(page, '\n')) {
            // An empty line has no mark byte, so it is skipped.
            if (line.empty())
                continue;
            const auto mark = static_cast<unsigned char>(line[0]);
            WizardLine out;
            out.text = line.substr(1);
            // The low four bits less two give a row of -2..13, which may lie outside the grid. For
            // example, mark 0x31 gives row -1 with both recordStart and pageHeader set.
            out.row = static_cast<int>(mark & 15) - 2;
            out.recordStart = (mark & 16) != 0;
            out.pageHeader = (mark & 32) != 0;
            lines.push_back(out);
        }
        pages.push_back(std::move(lines));
    }

    for (const auto& page : pages)
        wizard.ObserveCharacters(page);
    const bool floating = (flags & 2) != 0;
    // Bits 2 and 3 of the flags pick the mode. The predicate accepts lines longer than three bytes
    // that begin with '<'.
    wizard.FindProposals(floating, (flags >> 2) % 4,
                         [](std::string_view line) { return line.size() > 3 && line[0] == '<'; });
    if (wizard.ProposalCount() > 0) {
        for (const auto& page : pages)
            wizard.ObserveValues(page);
        if (!floating)
            wizard.MarkMultilineCandidates();
    }
    // A page gap is sent between pages when flag bit 4 is set, never before the first page, and
    // the pass then ends.
    if (wizard.CandidateCount() > 0) {
        bool first = true;
        for (const auto& page : pages) {
            if (!first && (flags & 16))
                wizard.PageGap();
            first = false;
            wizard.ObserveContinuation(page);
        }
        wizard.EndContinuationPass();
    }
    // A grid with zero rows or zero columns leaves no description able to pass these checks.
    for (const WizardFieldDescription& d : wizard.Descriptions()) {
        Check(d.line >= 0 && d.line < rows);
        Check(d.start >= 0 && d.width >= 1 && d.width <= kWizardMaxWidth && d.start + d.width <= columns);
        Check(d.type == 7 || d.type == 8 || d.type == 10);
        Check(d.kind >= 0 && d.kind <= 4);
        Check(!d.variableLength || (d.widestLine >= 1 && d.widestLine <= kWizardMaxWidth));
    }
    return 0;
}
