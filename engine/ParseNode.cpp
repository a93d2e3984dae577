/*
 * Builds parse nodes from tokens, deep-copies trees, and answers recursive questions about the
 * tree by walking a node and then its children in order.
 */
#include "engine/ParseNode.h"

#include "core/Win1252.h"
#include "engine/FormulaTokens.h"
#include "engine/TableField.h"

namespace tarnwick {

using namespace formula;

// The token's text pointer is dropped because it points into the caller's formula text. The date
// starts null, so an unset date reads as null.
parsenode::parsenode(const dbtoken& made) : token(made)
{
    token.text = nullptr;
    token.length = 0;
    date.SetStatus(COleDateTime::null);
}

// The values and a recursive clone of every child are copied. The handler, walk and plan fields
// are left out of the list and take their defaults, so the copy plans afresh.
parsenode::parsenode(const parsenode& other)
    : resultType(other.resultType),
      token(other.token),
      number(other.number),
      string(other.string),
      hasString(other.hasString),
      date(other.date),
      empty(other.empty),
      depth(other.depth)
{
    // Depth is bounded by kMaxFormulaDepth, and siblings are copied in a loop.
    children.reserve(other.children.size());
    for (const auto& child : other.children)
        children.push_back(std::make_unique<parsenode>(*child));
}

parsenode::~parsenode() = default;

double parsenode::GetNumber() const
{
    return resultType == kTypeNumeric ? number : 0.0;
}

// The node itself is checked before its children, and the leftmost child before later ones.
const std::string* parsenode::FindFirstFieldName() const
{
    if (token.code == kTokField && token.field != nullptr)
        return &token.field->GetName();
    for (const auto& child : children)
        if (const std::string* name = child->FindFirstFieldName())
            return name;
    return nullptr;
}

bool parsenode::ReferencesField(const CTableField* field) const
{
    // A null field never matches, even when a field token holds a null pointer.
    if (token.code == kTokField && token.field == field && field != nullptr)
        return true;
    for (const auto& child : children)
        if (child->ReferencesField(field))
            return true;
    return false;
}

bool parsenode::MentionsName(std::string_view name) const
{
    if (token.code == kTokField && token.field != nullptr) {
        if (cp1252::equalsNoCase(token.field->GetName(), name))
            return true;
        // The name also counts as mentioned when a referenced calculated field depends on it, as
        // DependsOnName reports.
        if (token.field->IsCalculated() &&
            static_cast<const CCalcField*>(token.field)->DependsOnName(name))
            return true;
    }
    for (const auto& child : children)
        if (child->MentionsName(name))
            return true;
    return false;
}

bool parsenode::UsesDateFormat() const
{
    if (token.code == kTokDate || token.code == kFnCtod || token.code == kFnDtoc)
        return true;
    for (const auto& child : children)
        if (child->UsesDateFormat())
            return true;
    return false;
}

} // namespace tarnwick
