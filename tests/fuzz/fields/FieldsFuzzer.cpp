// Report fields as a profile written by anyone may define them: arbitrary
// template, line, column, width, record offset, floating anchors and
// variable-length rules, cut from arbitrary lines, collected over a record,
// highlighted by the page analysis and bounded by their neighbours. Nothing
// may read outside a line or a record, and no walk may run away.

#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;

namespace {

// Reads little-endian signed 16-bit numbers from the front of the input. Once fewer than two bytes
// remain, Int gives 0 and does not move `at`.
struct Reader {
    const std::uint8_t* data;
    size_t size;
    size_t at = 0;
    int Int(int range)
    {
        if (at + 2 > size)
            return 0;
        const int value = static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        // The remainder keeps the sign of the value, so Int(60) ranges over -59..59, and a range
        // of 0 gives the raw -32768..32767. For example, bytes FF FF give -1, and bytes 2C 01 give
        // 300, which becomes 300 % 60 = 0.
        return range > 0 ? value % range : value;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // The header takes 80 bytes, 4 plans of 10 numbers of 2 bytes each. A shorter input still
    // runs, with zeros for the numbers it lacks.
    if (size < 24)
        return 0;
    Reader in{data, size};
    // Header: 4 fields of 10 numbers each; the rest are lines split at '\n'.
    struct FieldPlan {
        int level, line, offset, width, type, floating, anchor, floatOffset, rules, count;
    };
    std::vector<FieldPlan> plans(4);
    // floatOffset and count are read with range 0, so they can be any 16-bit value, negative
    // included.
    for (FieldPlan& s : plans)
        s = {in.Int(60), in.Int(2000), in.Int(3000), in.Int(600), in.Int(16), in.Int(2), in.Int(1100),
             in.Int(0),  in.Int(8),    in.Int(0)};
    // `in.at` never passes size, so the text may be empty.
    const std::string_view text(reinterpret_cast<const char*>(data) + in.at, size - in.at);
    std::vector<std::string> lines;
    // The loop keeps at most 200 lines, each cut to 1000 bytes. Because `pos` may equal the size,
    // "ab\n" gives "ab" and "", and an empty text gives one empty line.
    for (size_t pos = 0; pos <= text.size() && lines.size() < 200;) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(pos, std::min<size_t>(end - pos, 1000)));
        pos = end + 1;
    }

    // The level array is created once and reused by every input. ClearAll resets it so that no
    // earlier input's levels remain.
    static CLevelArray* levels = new CLevelArray;
    levels->ClearAll();
    // Levels 1 to 4 get a 12-byte mask taken from line l modulo the line count. They also get 1 to
    // 4 lines from count & 3 and a trap line from count & 1.
    for (int l = 0; l < 4; ++l) {
        const std::string mask = lines.empty() ? std::string() : lines[static_cast<size_t>(l) % lines.size()].substr(0, 12);
        (*levels)[l + 1].SetMask(mask);
        (*levels)[l + 1].SetNoOfLines(1 + (plans[static_cast<size_t>(l)].count & 3));
        (*levels)[l + 1].SetTrapLine(plans[static_cast<size_t>(l)].count & 1);
        (*levels)[l + 1].SetVisible(true);
        (*levels)[l + 1].SetFloating(plans[static_cast<size_t>(l)].floating != 0);
    }

    CReportDB table;
    int index = 0;
    for (const FieldPlan& s : plans) {
        // Type, width, level, line and offset come straight from the plan and may be negative. The
        // decimals, count % 20, range over -19..19.
        auto field = std::make_unique<CRealField>("F" + std::to_string(index++), s.type, s.width, s.count % 20, true,
                                                  s.level, s.line, s.offset, s.width, nullptr, false, nullptr, false);
        // The float end is the anchor, plus one when count is odd.
        field->SetFloat(s.floating != 0, s.anchor, s.floatOffset, s.anchor + (s.count & 1));
        // Rules are set only when nonzero (-7..7). Start type rules % 5 ranges over -4..4, and
        // stop type count % 6 over -5..5.
        if (s.rules) {
            auto rules = std::make_unique<CVariableInfo>();
            rules->SetStartType(s.rules % 5);
            rules->SetStopType(s.count % 6);
            rules->SetStopNumber(s.count);
            rules->SetStartString(lines.empty() ? std::string() : lines.back().substr(0, 5));
            // Each field's rules point at the same shared level array.
            rules->SetLevels(levels);
            field->SetVariableInfo(std::move(rules));
        }
        std::unique_ptr<CTableField> base = std::move(field);
        table.AddField(base, -1, 0, false);
    }
    // The layout must be updated before GetRecordLength is asked. The record is that many spaces
    // and is shared by all fields.
    table.UpdateRecordLayout();
    std::string record(static_cast<size_t>(table.GetRecordLength()), ' ');

    for (const std::string& line : lines) {
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            auto* field = static_cast<CRealField*>(table.GetField(i));
            // The field holds a pointer to the line, and `lines` outlives every use of it in this
            // loop.
            field->SetTextLine(&line);
            field->Extract(record);
            // The range starts at floatOffset, which can be any 16-bit number, and has a length of
            // width plus anchor.
            field->ExtractRange(record, field->GetFloatOffset(), field->GetWidth() + field->GetFloatAnchor());
            field->IsBlank();
            if (CVariableInfo* rules = field->GetVariableInfo()) {
                // Capture waits for a start line, then appends each line that is not a stop line.
                // After a stop, trailing lines are trimmed and the capture is reset, so a later
                // line can start it again.
                if (!rules->IsStarted())
                    rules->CheckStart(line);
                if (rules->IsStarted() && !rules->CheckStop(line, true))
                    rules->AppendLine(line);
                if (rules->IsStopped()) {
                    rules->TrimTrailingLines();
                    rules->ResetCapture();
                }
                // A negative maximum width ends the run.
                if (rules->GetMaxWidth() < 0)
                    std::abort();
            }
            const Variant value = ConvertRecordText(
                std::string_view(record).substr(static_cast<size_t>(field->GetRecordOffset()),
                                                static_cast<size_t>(field->GetDataLength())),
                field->GetType(), field->GetLength(), field->GetDecimals());
            // Any display field tied to this field must format the value and keep its width within
            // kMaxTemplateWidth.
            if (CDisplayField* display = table.FindDisplayFieldFor(field)) {
                display->FormatValue(value, true, true);
                if (display->GetMaximumWidth(&table) > kMaxTemplateWidth)
                    std::abort();
                display->GetMinimumOffset(&table);
            }
        }
    }

    PageAnalysisEnv env;
    env.levels = levels;
    env.fields = &table;
    // The template field lists are rebuilt from the levels and fields above, and env.Prepare runs
    // after that.
    env.hasVariableFields = RebuildTemplateFieldLists(*levels, &table);
    env.Prepare();
    PlPage page;
    page.SetPageNumber(2);
    for (size_t i = 0; i < lines.size(); ++i)
        page.GetLines().GetLine(static_cast<int>(i) + 1).SetText(lines[i]);
    // Up to three more lines than those given text are counted, from plans[0].count & 3.
    page.SetLineCount(static_cast<int>(lines.size()) + (plans[0].count & 3));
    page.Analyze(env);
    // Every segment found on a text line must have a start of at least 0 and a positive length.
    for (int l = 1; l <= static_cast<int>(lines.size()); ++l) {
        const PlLine* line = page.GetLine(l);
        for (int s = 0; s < line->GetSegmentCount(); ++s) {
            int start = 0, length = 0;
            line->GetSegment(s, start, length);
            if (start < 0 || length <= 0)
                std::abort();
        }
    }
    return 0;
}
