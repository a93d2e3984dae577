/*
 * Implements comparison, display text and the updates applied when templates are renumbered or
 * fields are renamed. Each method treats fixed datums (level below 0) differently from mapped
 * ones.
 */
#include "schema/Datum.h"

#include "core/XmlText.h"
#include "engine/LevelArray.h"

namespace tarnwick {

bool CDatum::operator==(const CDatum& other) const
{
    if (m_name != other.m_name || m_kind != other.m_kind || m_level != other.m_level
        || m_suppressIfEmpty != other.m_suppressIfEmpty || m_datatype != other.m_datatype)
        return false;
    // Only the value that applies at this level is compared, so a leftover field name on a fixed
    // datum does not count.
    return m_level < 0 ? m_staticValue == other.m_staticValue : m_fieldName == other.m_fieldName;
}

std::string CDatum::GetDisplayText(const CLevelArray* levels) const
{
    if (m_level < 0)
        return m_staticValue.empty() ? std::string() : QuoteValue(m_staticValue);
    const CLevelArray& array = levels ? *levels : GetLevelArray();
    // A level beyond the array (a damaged profile) shows no template name.
    std::string text = m_level < CLevelArray::GetSize() ? array[m_level].GetName() : std::string();
    text += ':';
    text += m_fieldName;
    return text;
}

void CDatum::RenumberTemplate(int oldLevel, int newLevel)
{
    // Fixed datums and datums of other templates are ignored.
    if (oldLevel == newLevel || m_level < 0 || m_level != oldLevel)
        return;
    m_level = newLevel;
    if (newLevel < 0) {
        m_fieldName.clear();
        m_staticValue.clear();
        m_datatype.clear();
        m_suppressIfEmpty = false;
    }
}

void CDatum::RenameField(std::string_view oldName, std::string_view newName)
{
    // Fixed datums keep their field name untouched even when it matches.
    if (m_level >= 0 && m_fieldName == oldName)
        m_fieldName = std::string(newName);
}

} // namespace tarnwick
