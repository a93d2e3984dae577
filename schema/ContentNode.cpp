/*
 * Builds, searches and prints DTD-style content models held as a tree of nodes. Whether a node is
 * a group depends only on its having children, so a node built by MakeGroup acts as a leaf until
 * AddChild is called. CollectLeafNames, FindChild and Write each recurse depth first through the
 * children in declaration order.
 */
#include "schema/ContentNode.h"

namespace tarnwick {

CContentNode::CContentNode(std::string name, int occurrence) : m_name(std::move(name))
{
    SetOccurrenceCode(occurrence);
}

CContentNode CContentNode::MakeGroup(int groupKind, int occurrence)
{
    CContentNode group;
    group.SetGroupKind(groupKind);
    group.SetOccurrenceCode(occurrence);
    return group;
}

void CContentNode::SetOccurrenceCode(int occurrence)
{
    // Out-of-range codes fall back to once, e.g. 7 becomes 0.
    m_occurrence = occurrence >= kOccursOnce && occurrence <= kOccursOneOrMore ? occurrence : kOccursOnce;
}

void CContentNode::SetOccurrence(char mark)
{
    switch (mark) {
    case '?': m_occurrence = kOccursOptional; break;
    case '*': m_occurrence = kOccursAny; break;
    case '+': m_occurrence = kOccursOneOrMore; break;
    default: m_occurrence = kOccursOnce; break;
    }
}

CContentNode& CContentNode::AddChild(CContentNode child)
{
    m_children.push_back(std::move(child));
    return m_children.back();
}

void CContentNode::CollectLeafNames(std::vector<std::string>& names) const
{
    if (m_children.empty()) {
        names.push_back(m_name);
        return;
    }
    for (const CContentNode& child : m_children)
        child.CollectLeafNames(names);
}

bool CContentNode::FindChild(std::string_view name, int& occurrence, int& inChoice) const
{
    if (name.empty() || m_children.empty())
        return false;
    // The first match in declaration order wins, so when a name appears in two branches, only the
    // earlier one is reported.
    for (const CContentNode& child : m_children) {
        if (!child.IsGroup()) {
            if (child.m_name == name) {
                occurrence = child.m_occurrence;
                return true;
            }
            continue;
        }
        if (child.FindChild(name, occurrence, inChoice)) {
            // As the recursion unwinds, each choice group on the path sets inChoice; a sequence
            // group leaves it as it was.
            if (child.IsChoice())
                inChoice = 1;
            return true;
        }
    }
    return false;
}

void CContentNode::Write(std::string& out) const
{
    // An empty group prints its name, which is empty for a node made by MakeGroup.
    if (m_children.empty()) {
        out += m_name;
    } else {
        out += '(';
        bool first = true;
        for (const CContentNode& child : m_children) {
            // Separators depend on this group's kind, e.g. a choice of leaves x and y marked '?'
            // prints "(x|y)?".
            if (!first)
                out += IsChoice() ? '|' : ',';
            first = false;
            child.Write(out);
        }
        out += ')';
    }
    // The mark follows both leaves and groups; once adds nothing.
    switch (m_occurrence) {
    case kOccursOptional: out += '?'; break;
    case kOccursAny: out += '*'; break;
    case kOccursOneOrMore: out += '+'; break;
    default: break;
    }
}

std::string CContentNode::ToText() const
{
    std::string text;
    Write(text);
    return text;
}

} // namespace tarnwick
