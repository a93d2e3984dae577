/*
 * Each CElementNode owns its datums through unique_ptr in insertion order and keeps m_hasText in
 * step with them: AddDatum, RemoveDatum and RemoveAllDatums are the only places the flag changes,
 * so the copy members rebuild datums through AddDatum and the move members reset the source's
 * flag. The trigger is a mode, a template level and, for per-key-value triggers, key field names.
 * SetTrigger, RenumberTemplate and RenameField keep these consistent, and GetTriggerText and
 * GetContentText turn the state into display text from message resources.
 */
#include "schema/ElementNode.h"

#include "core/Messages.h"
#include "engine/LevelArray.h"
#include "schema/Dtd.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kTextUnmapped = 399;
constexpr unsigned kTextOnce = 400;
constexpr unsigned kTextPerTemplate = 401;
constexpr unsigned kTextPerKeyValue = 402;
constexpr unsigned kTextContentText = 408;
constexpr unsigned kTextContentElements = 409;

// Joins the key field names with commas and no blanks, so {"id","date"} gives "id,date" and an
// empty list gives "".
std::string JoinKeys(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys) {
        if (!text.empty())
            text += ',';
        text += key;
    }
    return text;
}

} // namespace

CElementNode::CElementNode(std::string_view name, const CDTD* schema) : m_name(name)
{
    if (schema)
        CreateDatumsFromSchema(schema);
}

CElementNode::CElementNode(const CElementNode& other)
    : m_name(other.m_name),
      m_treeItem(other.m_treeItem),
      m_triggerMode(other.m_triggerMode),
      m_triggerLevel(other.m_triggerLevel),
      m_keyFields(other.m_keyFields),
      m_sortKey(other.m_sortKey)
{
    // m_hasText is not copied directly: AddDatum sets it again when it meets the copied text
    // datum.
    m_datums.reserve(other.m_datums.size());
    for (const auto& datum : other.m_datums)
        AddDatum(*datum);
}

CElementNode& CElementNode::operator=(const CElementNode& other)
{
    // Without this check, RemoveAllDatums would clear the datums that the loop below is about to
    // copy.
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_treeItem = other.m_treeItem;
    RemoveAllDatums();
    for (const auto& datum : other.m_datums)
        AddDatum(*datum);
    // The trigger as it stands: a renumbering may have left a negative level
    // other than -1, which SetTrigger would not reproduce.
    m_triggerMode = other.m_triggerMode;
    m_triggerLevel = other.m_triggerLevel;
    m_keyFields = other.m_keyFields;
    m_sortKey = other.m_sortKey;
    return *this;
}

CElementNode::CElementNode(CElementNode&& other) noexcept
    : m_name(std::move(other.m_name)),
      m_treeItem(other.m_treeItem),
      m_datums(std::move(other.m_datums)),
      m_hasText(other.m_hasText),
      m_triggerMode(other.m_triggerMode),
      m_triggerLevel(other.m_triggerLevel),
      m_keyFields(std::move(other.m_keyFields)),
      m_sortKey(other.m_sortKey)
{
    // The flag and the list are reset together, so the moved-from node reports no text and holds
    // no datums.
    other.m_datums.clear();
    other.m_hasText = false;
}

CElementNode& CElementNode::operator=(CElementNode&& other) noexcept
{
    if (this == &other)
        return *this;
    m_name = std::move(other.m_name);
    m_treeItem = other.m_treeItem;
    m_datums = std::move(other.m_datums);
    m_hasText = other.m_hasText;
    m_triggerMode = other.m_triggerMode;
    m_triggerLevel = other.m_triggerLevel;
    m_keyFields = std::move(other.m_keyFields);
    m_sortKey = other.m_sortKey;
    other.m_datums.clear();
    other.m_hasText = false;
    return *this;
}

void CElementNode::SetName(std::string_view name)
{
    m_name = std::string(name);
    // The text datum carries the element's name (CreateDatumsFromSchema gives it m_name), so the
    // two are renamed together.
    if (m_hasText) {
        if (CDatum* text = FindTextDatum())
            text->SetName(name);
    }
}

CDatum* CElementNode::GetDatum(int index) const
{
    if (index < 0 || index >= GetDatumCount())
        return nullptr;
    return m_datums[static_cast<std::size_t>(index)].get();
}

CDatum* CElementNode::AddDatum(std::unique_ptr<CDatum> datum)
{
    if (!datum)
        return nullptr;
    // This is where the has-text flag is set; it stays correct only while the node holds at most
    // one text datum.
    if (datum->IsText())
        m_hasText = true;
    m_datums.push_back(std::move(datum));
    return m_datums.back().get();
}

void CElementNode::RemoveDatum(const CDatum* datum)
{
    const auto it = std::find_if(m_datums.begin(), m_datums.end(),
                                 [datum](const std::unique_ptr<CDatum>& held) { return held.get() == datum; });
    if (it == m_datums.end())
        return;
    // Clearing the flag is right only because a node holds at most one text datum.
    if ((*it)->IsText())
        m_hasText = false;
    m_datums.erase(it);
}

void CElementNode::RemoveAllDatums()
{
    m_hasText = false;
    m_datums.clear();
}

CDatum* CElementNode::FindTextDatum() const
{
    for (const auto& datum : m_datums) {
        if (datum->IsText())
            return datum.get();
    }
    return nullptr;
}

bool CElementNode::HasUnsuppressedDatum() const
{
    return std::any_of(m_datums.begin(), m_datums.end(),
                       [](const std::unique_ptr<CDatum>& datum) { return !datum->GetSuppressIfEmpty(); });
}

void CElementNode::CreateDatumsFromSchema(const CDTD* schema)
{
    // The old datums go first, so a null model, an empty name or an undeclared name leaves the
    // node with no datums.
    RemoveAllDatums();
    if (!schema || m_name.empty())
        return;
    const CElement* element = schema->FindElement(m_name);
    if (!element)
        return;
    // Only text-only content gets a text datum; element or mixed content gives attribute datums
    // alone.
    const bool textOnly = element->GetKind() == kContentText;
    const CAttList* attributes = schema->FindAttList(m_name);
    const std::vector<std::string> names = attributes ? attributes->GetAttributeNames() : std::vector<std::string>();

    m_datums.reserve((textOnly ? 1 : 0) + names.size());
    if (textOnly)
        AddDatum(std::make_unique<CDatum>(m_name, kDatumText));
    for (const std::string& name : names) {
        auto datum = std::make_unique<CDatum>(name, kDatumAttribute);
        const CAttribute* attribute = attributes->FindAttribute(name);
        // Only #FIXED defaults become static values; other defaults leave the attribute datum
        // without a value.
        if (attribute && attribute->defaultKind == kDefaultFixed)
            datum->SetStaticValue(attribute->defaultValue);
        AddDatum(std::move(datum));
    }
}

void CElementNode::SetTrigger(int mode, int level, const std::vector<std::string>& keys)
{
    switch (mode) {
    case kTriggerOnce:
    case kTriggerUnmapped:
        m_triggerMode = mode;
        m_triggerLevel = -1;
        m_keyFields.clear();
        break;
    case kTriggerPerTemplate:
        m_triggerMode = mode;
        m_triggerLevel = level;
        m_keyFields.clear();
        break;
    case kTriggerPerKeyValue:
        m_triggerMode = mode;
        m_triggerLevel = level;
        // Passing the node's own GetKeyFields() back in leaves the list as it is instead of
        // copying it onto itself.
        if (&keys != &m_keyFields)
            m_keyFields = keys;
        break;
    default:
        break;
    }
}

void CElementNode::RenumberTemplate(int oldLevel, int newLevel)
{
    if (oldLevel == newLevel)
        return;
    for (const auto& datum : m_datums)
        datum->RenumberTemplate(oldLevel, newLevel);
    // Only a repeating trigger on the renumbered template follows it; once and unmapped triggers
    // keep level -1. The level takes newLevel even when that is negative.
    if ((m_triggerMode == kTriggerPerTemplate || m_triggerMode == kTriggerPerKeyValue) && m_triggerLevel == oldLevel) {
        m_triggerLevel = newLevel;
        // A deleted template leaves nothing to repeat on, so the element falls back to once per
        // parent. The key fields go too, because they only mean something in per-key-value mode.
        if (newLevel < 0) {
            m_triggerMode = kTriggerOnce;
            m_keyFields.clear();
        }
    }
}

void CElementNode::RenameField(std::string_view oldName, std::string_view newName)
{
    for (const auto& datum : m_datums)
        datum->RenameField(oldName, newName);
    // Keys matter only in per-key-value mode; in the other modes SetTrigger has already emptied
    // them.
    if (m_triggerMode != kTriggerPerKeyValue)
        return;
    for (std::string& key : m_keyFields) {
        if (key == oldName)
            key = std::string(newName);
    }
}

std::string CElementNode::GetTriggerText(const CLevelArray* levels) const
{
    switch (m_triggerMode) {
    case kTriggerOnce:
        return HasResString(kTextOnce) ? LoadResString(kTextOnce) : std::string("triggerOnce");
    case kTriggerPerTemplate: {
        if (!HasResString(kTextPerTemplate))
            return "triggerPerTemplateOccurrence";
        std::string name = "unknown";
        // A level outside the array, such as the negative level left by a renumbering, shows as
        // "unknown" instead of indexing the array.
        if (m_triggerLevel >= 0 && m_triggerLevel < CLevelArray::GetSize())
            name = (levels ? *levels : GetLevelArray())[m_triggerLevel].GetName();
        return FormatResString(kTextPerTemplate, name.c_str());
    }
    case kTriggerPerKeyValue:
        if (!HasResString(kTextPerKeyValue))
            return "triggerPerDistinctKeyValue";
        return FormatResString(kTextPerKeyValue, JoinKeys(m_keyFields).c_str());
    case kTriggerUnmapped:
        return LoadResString(kTextUnmapped);
    default:
        return {};
    }
}

std::string CElementNode::GetContentText(const CLevelArray* levels) const
{
    if (!m_hasText)
        return LoadResString(kTextContentElements);
    std::string text = LoadResString(kTextContentText);
    if (const CDatum* datum = FindTextDatum()) {
        const std::string display = datum->GetDisplayText(levels);
        // With an empty display text only the content label is shown, without the " -- "
        // separator.
        if (!display.empty())
            text += " -- " + display;
    }
    return text;
}

} // namespace tarnwick
