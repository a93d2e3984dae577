#pragma once
// Small helpers the element dialogs share: controls placed by geometry with
// their id as objectName, text conversion at the widget, sorted insertion as
// the sorted list styles do it, and the list of templates in use.

#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "engine/LevelArray.h"

#include <QComboBox>
#include <QListWidget>
#include <QRect>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::elementui {

inline QString Q(std::string_view text)
{
    return cp1252::toQString(text);
}

inline std::string A(const QString& text)
{
    return cp1252::fromQString(text);
}

// The entry goes before the first one that sorts after it without regard to case.
inline int SortedPosition(int count, const std::string& text, const auto& textAt)
{
    int at = 0;
    for (; at < count; ++at) {
        if (cp1252::compareNoCase(A(textAt(at)), text) > 0)
            break;
    }
    return at;
}

inline void InsertSorted(QComboBox* list, const std::string& text, const QVariant& data = {})
{
    list->insertItem(SortedPosition(list->count(), text, [&](int i) { return list->itemText(i); }), Q(text), data);
}

inline QListWidgetItem* InsertSorted(QListWidget* list, const std::string& text)
{
    const int at = SortedPosition(list->count(), text, [&](int i) { return list->item(i)->text(); });
    list->insertItem(at, Q(text));
    return list->item(at);
}

// The templates in use (at least one sample line), text the name, data the index.
inline void FillTemplateList(QComboBox* list, const CLevelArray& levels)
{
    list->clear();
    for (int level = 0; level < CLevelArray::GetSize(); ++level) {
        if (levels[level].GetSampleCount() > 0)
            InsertSorted(list, levels[level].GetName(), level);
    }
    list->setCurrentIndex(-1);
}

// The template of the selected entry, or -1.
inline int SelectedTemplate(const QComboBox* list)
{
    const QVariant data = list->currentData();
    return data.isValid() ? data.toInt() : -1;
}

} // namespace tarnwick::elementui
