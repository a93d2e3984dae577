/*
 * Keeps a search history newest first with no duplicates, and shows it in an editable combo box.
 * Adding or removing a text sets the history's changed flag; showPopup calls Refill, which
 * rebuilds the list only when that flag is set and then clears it. ScrollToTypedText uses
 * FirstEntryWithPrefix to bring the first entry that starts with the typed text to the top of the
 * list, and records that entry's index.
 */
#include "dialogbase/FindHistory.h"

#include "core/Win1252.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <algorithm>

namespace tarnwick {

void AddToFindHistory(CStringHistory& history, const std::string& text)
{
    // Removing the equal entry first keeps entries unique: adding "b" to ["a","b"] gives
    // ["b","a"], not three entries.
    RemoveFromFindHistory(history, text);
    history.entries.insert(history.entries.begin(), text);
    if (history.entries.size() > kFindHistorySize)
        history.entries.resize(kFindHistorySize);
    history.changed = true;
}

bool RemoveFromFindHistory(CStringHistory& history, const std::string& text)
{
    const auto it = std::find(history.entries.begin(), history.entries.end(), text);
    if (it == history.entries.end())
        return false;
    history.entries.erase(it);
    history.changed = true;
    return true;
}

int FirstEntryWithPrefix(const QComboBox& combo, std::string_view text)
{
    const int count = combo.count();
    for (int i = 0; i < count; ++i) {
        const std::string entry = cp1252::fromQString(combo.itemText(i));
        if (entry.size() >= text.size() && cp1252::equalsNoCase(std::string_view(entry).substr(0, text.size()), text))
            return i;
    }
    return count - 1;
}

CHistoryComboBox::CHistoryComboBox(CStringHistory& history, int maxLength, QWidget* parent)
    : QComboBox(parent), m_history(history)
{
    setEditable(true);
    // Pressing Enter does not add the typed text to the list; the list changes only when the
    // history does.
    setInsertPolicy(QComboBox::NoInsert);
    // Typed texts are matched exactly, never completed from the list.
    setCompleter(nullptr);
    lineEdit()->setMaxLength(maxLength);
}

void CHistoryComboBox::Refill(bool force)
{
    if (!force && !m_history.changed)
        return;
    // The typed text is restored only when the history is empty; otherwise the newest entry
    // replaces it.
    const QString typed = currentText();
    clear();
    for (const std::string& entry : m_history.entries)
        addItem(cp1252::toQString(entry));
    if (count() > 0)
        setCurrentIndex(0);
    else
        setEditText(typed);
    m_history.changed = false;
}

void CHistoryComboBox::ScrollToTypedText()
{
    // A letter Windows-1252 lacks begins no entry (it is no "?" of one).
    const std::optional<std::string> typed = Text();
    m_topEntry = typed ? FirstEntryWithPrefix(*this, *typed) : count() - 1;
    if (m_topEntry >= 0)
        view()->scrollTo(model()->index(m_topEntry, modelColumn()), QAbstractItemView::PositionAtTop);
}

std::optional<std::string> CHistoryComboBox::Text() const
{
    return cp1252::fromQStringExact(currentText());
}

void CHistoryComboBox::showPopup()
{
    Refill(false);
    QComboBox::showPopup();
}

} // namespace tarnwick
