/*
 * Checks the report fields marked on a page's lines and stops at the first problem: a numeric or
 * date field whose text fails its type, or a field edge that cuts through a word. VerifyPage
 * resumes from the caller's VerifyPosition and rewrites it on a stop, so one position is kept
 * across calls. A later call on the same line checks the stopped field again only for the kinds
 * after the one it stopped on. Ignore lists hold field names for each kind of stop.
 * ProgressAfterPage turns a page number into a progress bar position.
 */
#include "inputui/FieldVerifier.h"

#include "core/Formatter.h"
#include "core/OleDate.h"
#include "core/ParseDate.h"
#include "core/ParseNumber.h"
#include "core/Win1252.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "engine/TableField.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Largest progress maximum; longer page counts are scaled down to it.
constexpr int kProgressLimit = 30000;

// Words end at blanks and colons ("Total:" is a label, not part of the value).
bool IsSeparator(char c) { return c == ' ' || c == ':'; }

// Width is clipped to the line end and trailing blanks are dropped; a start outside the line or a
// width of zero or less gives empty text. Example: "ab 12  x", start 3, width 4 gives "12".
std::string TypeText(const std::string& line, int start, int width)
{
    const int length = static_cast<int>(line.size());
    if (start < 0 || start >= length || width <= 0)
        return {};
    std::string text = line.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(width, length - start)));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

void VerifyPosition::ClearStop()
{
    line = 1;
    column = 0;
    width = 0;
    fieldIndex = -1;
    kind = kVerifyNoStop;
    failedText.clear();
}

// ---- Ignore lists ------------------------------------------------------------------

std::vector<std::string>* VerifyIgnoreLists::ListOf(int kind)
{
    // Only three kinds have a list; any other kind gets null, which Contains reads as not ignored
    // and Add skips.
    switch (kind) {
    case kVerifyLeftEdge: return &m_left;
    case kVerifyRightEdge: return &m_right;
    case kVerifyDataType: return &m_type;
    default: return nullptr;
    }
}

const std::vector<std::string>* VerifyIgnoreLists::ListOf(int kind) const
{
    // Reuses the non-const lookup, which only returns a pointer.
    return const_cast<VerifyIgnoreLists*>(this)->ListOf(kind);
}

bool VerifyIgnoreLists::Contains(int kind, std::string_view name) const
{
    const std::vector<std::string>* list = ListOf(kind);
    return list && std::any_of(list->begin(), list->end(),
                               [&](const std::string& entry) { return cp1252::equalsNoCase(entry, name); });
}

void VerifyIgnoreLists::Add(int kind, std::string_view name)
{
    // A name is kept once per list, compared without case in Windows-1252.
    if (Contains(kind, name))
        return;
    if (std::vector<std::string>* list = ListOf(kind))
        list->emplace_back(name);
}

void VerifyIgnoreLists::Rename(std::string_view oldName, std::string_view newName)
{
    // Matching here is exact, with case, across all three lists.
    for (std::vector<std::string>* list : {&m_left, &m_right, &m_type})
        for (std::string& entry : *list)
            if (entry == oldName)
                entry = newName;
}

// ---- Checks ------------------------------------------------------------------------

bool IsValidForType(std::string_view text, const CTableField& field)
{
    // Only numeric and date fields can fail; a number must parse and pass IsWithinDigits with the
    // field's decimal count.
    switch (field.GetType()) {
    case kFieldNumeric: {
        double value = 0;
        return ParseNumberText(text, value) && IsWithinDigits(value, field.GetDecimals());
    }
    case kFieldDate: {
        DATE value = 0;
        return ParseDateText(text, value);
    }
    default:
        return true;
    }
}

bool VerifyPage(const PlPage& page, VerifyPosition& position, const VerifyIgnoreLists& ignore)
{
    // Lines are counted from 1; a position below 1 starts at the first line.
    const int firstLine = std::max(position.line, 1);
    int stoppedIndex = position.fieldIndex;
    int pendingKind = position.kind;
    std::vector<char> covered;
    for (int l = firstLine; l <= page.GetLineCount(); ++l) {
        // The resume state holds only on the first line; every later line checks all fields for
        // all kinds.
        if (l != firstLine) {
            stoppedIndex = -1;
            pendingKind = kVerifyNoStop;
        }
        const PlLine* line = page.GetLine(l);
        if (!line || line->GetSegmentCount() == 0)
            continue;
        const std::string& text = line->GetText();
        const int length = static_cast<int>(text.size());
        const int segments = line->GetSegmentCount();
        // A word may run on into a column another field covers: that is the other field's text.
        covered.assign(static_cast<size_t>(length), 0);
        for (int i = 0; i < segments; ++i) {
            int start = 0, width = 0;
            if (!line->GetSegment(i, start, width))
                continue;
            for (int c = std::max(start, 0); c < std::min(start + width, length); ++c)
                covered[static_cast<size_t>(c)] = 1;
        }
        // On the resume line, earlier fields are skipped; the stopped field (past is false) gets
        // only the checks after its stopped kind, in the order data type, left edge, right edge,
        // so it never stops twice for the same reason.
        for (int i = std::max(stoppedIndex, 0); i < segments; ++i) {
            int s = 0, w = 0;
            const CTableField* field = line->GetSegmentField(i);
            if (!line->GetSegment(i, s, w) || !field)
                continue;
            const std::string& name = field->GetName();
            const bool past = i > stoppedIndex;
            int kind = kVerifyNoStop;
            std::string failed;
            // Empty field text is not a type error.
            if (past && (field->GetType() == kFieldNumeric || field->GetType() == kFieldDate)) {
                failed = TypeText(text, s, w);
                if (!failed.empty() && !IsValidForType(failed, *field) && !ignore.Contains(kVerifyDataType, name))
                    kind = kVerifyDataType;
                else
                    failed.clear();
            }
            // A word is cut when the cells on both sides of the start are not separators and the
            // cell before lies in no field. Example: "Total12" with a field at 5 compares 'l' and
            // '1' and stops unless column 4 is covered.
            if (kind == kVerifyNoStop && (past || pendingKind == kVerifyDataType) && s >= 1 && s < length
                && !IsSeparator(text[static_cast<size_t>(s - 1)]) && !IsSeparator(text[static_cast<size_t>(s)])
                && !covered[static_cast<size_t>(s - 1)] && !ignore.Contains(kVerifyLeftEdge, name))
                kind = kVerifyLeftEdge;
            // e is the field's last cell; it and the cell after it are tested the same way.
            const int e = s + w - 1;
            if (kind == kVerifyNoStop && (past || pendingKind == kVerifyDataType || pendingKind == kVerifyLeftEdge)
                && e >= 0 && e + 1 < length && !IsSeparator(text[static_cast<size_t>(e)])
                && !IsSeparator(text[static_cast<size_t>(e + 1)]) && !covered[static_cast<size_t>(e + 1)]
                && !ignore.Contains(kVerifyRightEdge, name))
                kind = kVerifyRightEdge;
            // failedText holds the field text only for a data-type stop.
            if (kind != kVerifyNoStop) {
                position.line = l;
                position.column = s;
                position.width = w;
                position.fieldIndex = i;
                position.kind = kind;
                position.fieldName = name;
                position.failedText = std::move(failed);
                return true;
            }
        }
    }
    return false;
}

VerifyProgress ProgressAfterPage(int nextPage, int pageCount)
{
    VerifyProgress progress;
    // Example: page 50000 of 60000 gives 50000 × 30000 / 60000 = 25000.
    if (pageCount > kProgressLimit) {
        progress.maximum = kProgressLimit;
        // Wide: next page x 30000 passes 2^31 from page 71583 on.
        progress.position = static_cast<int>(static_cast<long long>(nextPage) * kProgressLimit / pageCount);
    } else {
        // The maximum stays at least 1 when there are no pages.
        progress.maximum = std::max(pageCount, 1);
        progress.position = nextPage;
    }
    return progress;
}

} // namespace tarnwick
