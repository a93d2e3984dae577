#pragma once
// The checks of field verification, without the window: where on an analysed
// report page a field's edge cuts through a word, or a numeric or date field
// holds text that does not read as its type; the per-field ignore lists; and
// the progress bar's range and position after a page.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CTableField;
class PlPage;

enum VerifyStopKind { kVerifyNoStop = 0, kVerifyLeftEdge = 1, kVerifyRightEdge = 2, kVerifyDataType = 3 };

// Where verification stands: the page and line (from 1) to go on from, and
// the stop found there (kind 0: none pending).
struct VerifyPosition {
    int page = 1;
    int line = 1;
    int column = 0;
    int width = 0;
    int fieldIndex = -1; // the stopped field among the line's segments
    int kind = kVerifyNoStop;
    std::string fieldName;
    std::string failedText; // the text that failed the type test (kind 3)

    // Line 1 with nothing pending, on the same page.
    void ClearStop();
};

// Names of fields whose left edge, right edge or data type is no longer
// checked, compared without regard to case.
class VerifyIgnoreLists {
public:
    bool Contains(int kind, std::string_view name) const;
    // Adds the name to the list of the kind unless it is there.
    void Add(int kind, std::string_view name);
    // Every entry equal to oldName (exactly) becomes newName.
    void Rename(std::string_view oldName, std::string_view newName);

private:
    std::vector<std::string>* ListOf(int kind);
    const std::vector<std::string>* ListOf(int kind) const;
    std::vector<std::string> m_left, m_right, m_type;
};

// Numeric: the text reads as a number that fits the field's decimals; date:
// the text reads as a date; other types always pass.
bool IsValidForType(std::string_view text, const CTableField& field);

// Goes through the page from position.line to its last line and stops at the
// first problem after the pending stop (the same field's remaining tests in
// the order type, left, right, then the next fields). True at a stop, which
// position then holds (its page is left as it is).
bool VerifyPage(const PlPage& page, VerifyPosition& position, const VerifyIgnoreLists& ignore);

// The progress bar after a page: 1..page count with the next page as
// position, or for more than 30000 pages 1..30000 with the position scaled.
struct VerifyProgress {
    int minimum = 1;
    int maximum = 1;
    int position = 1;
};
VerifyProgress ProgressAfterPage(int nextPage, int pageCount);

} // namespace tarnwick
