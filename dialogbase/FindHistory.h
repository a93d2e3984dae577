#pragma once
// The histories of search texts (the find dialog's, the Search XML Names
// dialog's): newest first, at most 16 texts, no two equal (letter case
// counts), with a changed flag that tells a dialog to refill its list. And the
// combo box that shows one: it refills its list from the history when the
// list drops down after a change.

#include "engine/ProcessObjects.h"

#include <QComboBox>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::size_t kFindHistorySize = 16;

// Removes an equal entry, puts the text in front, drops entries beyond the
// 16th and sets the changed flag.
void AddToFindHistory(CStringHistory& history, const std::string& text);
// Removes the first entry equal to the text (case-sensitive); the changed flag
// is set when one was removed. True when one was.
bool RemoveFromFindHistory(CStringHistory& history, const std::string& text);

// The index of the first entry that begins with the text, letter case
// ignored; the last entry's index when none does (-1 for an empty list).
int FirstEntryWithPrefix(const QComboBox& combo, std::string_view text);

class CHistoryComboBox : public QComboBox {
    Q_OBJECT
public:
    // An editable combo box whose list is the history; texts longer than
    // maxLength characters cannot be typed.
    CHistoryComboBox(CStringHistory& history, int maxLength, QWidget* parent = nullptr);

    // Refills the list when the history changed (or always with force), the
    // newest entry selected into the text, and clears the changed flag.
    void Refill(bool force);
    // Scrolls the list so that the first entry beginning with the typed text
    // is its top one (the last entry when none begins so).
    void ScrollToTypedText();
    // The text as Windows-1252; nothing when it holds a character that
    // Windows-1252 lacks.
    std::optional<std::string> Text() const;
    // The list entry that ScrollToTypedText put at the top last (-1: none yet).
    int TopEntry() const { return m_topEntry; }

    void showPopup() override;

private:
    CStringHistory& m_history;
    int m_topEntry = -1;
};

} // namespace tarnwick
