/*
 * Builds and walks the tree of nodes that mirror element nodes. A CVirtualTree holds the root, and
 * each node keeps its children in a CVirtualNodeList. That list owns its members through a vector,
 * while their sibling links serve the walks. Each node also sets its element's virtual node to
 * point back to itself. The file also joins a node's path, counts digits and formats zero-padded
 * numbers.
 */
#include "schema/VirtualTree.h"

#include "schema/ElementNode.h"

#include <cstdio>
#include <vector>

namespace tarnwick {

CVirtualNodeList::~CVirtualNodeList()
{
    // Members go first to last, each taking its own children with it.
    for (auto& member : m_members)
        member.reset();
}

CVirtualTreeNode* CVirtualNodeList::GetFirst()
{
    // Restarting at the head moves the list's single cursor, so any walk already in progress on
    // this list is lost.
    m_cursor = m_first;
    return m_cursor;
}

CVirtualTreeNode* CVirtualNodeList::GetNext()
{
    // Past the tail the cursor stays null, so more GetNext calls keep returning null.
    if (m_cursor)
        m_cursor = m_cursor->GetNextSibling();
    return m_cursor;
}

CVirtualTreeNode* CVirtualNodeList::GetHead() const { return m_first; }
CVirtualTreeNode* CVirtualNodeList::GetTail() const { return m_last; }

void CVirtualNodeList::Append(std::unique_ptr<CVirtualTreeNode> member)
{
    if (!member)
        return;
    CVirtualTreeNode* node = member.get();
    // The links are set before the move into m_members; moving the unique_ptr leaves the node
    // itself where it is, so node stays valid.
    node->m_previous = m_last;
    node->m_next = nullptr;
    if (m_last)
        m_last->m_next = node;
    else
        m_first = node;
    m_last = node;
    m_cursor = node;
    ++m_count;
    m_members.push_back(std::move(member));
}

CVirtualTreeNode::CVirtualTreeNode(CElementNode* element, CVirtualTreeNode* parent, bool owns)
    : m_parent(parent), m_ownsElement(owns)
{
    // The node holds a copy of *element, and the copy, not the caller's element, points back here.
    if (owns && element) {
        m_ownedElement = std::make_unique<CElementNode>(*element);
        m_element = m_ownedElement.get();
    } else {
        m_element = element;
    }
    if (m_element)
        m_element->SetVirtualNode(this);
}

CVirtualTreeNode::~CVirtualTreeNode()
{
    m_children.reset();
    if (m_ownedElement)
        m_ownedElement.reset();
    else if (m_element && m_element->GetVirtualNode() == this)
        m_element->SetVirtualNode(nullptr);
    m_element = nullptr;
    m_parent = nullptr;
}

CVirtualTreeNode* CVirtualTreeNode::AddChild(CElementNode* element, bool owns)
{
    auto child = std::make_unique<CVirtualTreeNode>(element, this, owns);
    CVirtualTreeNode* added = child.get();
    if (!m_children)
        m_children = std::make_unique<CVirtualNodeList>();
    m_children->Append(std::move(child));
    return added;
}

bool CVirtualTree::AddNode(CElementNode* element, CVirtualTreeNode* parent, CVirtualTreeNode*& node)
{
    if (!element)
        return false;
    if (parent) {
        const CVirtualTreeNode* top = parent;
        while (top->GetParent())
            top = top->GetParent();
        if (top != m_root.get())
            return false;
        node = parent->AddChild(element, m_ownsElements);
        return true;
    }
    // A root already there is deleted, with its whole subtree, before the new one replaces it.
    m_root.reset();
    m_root = std::make_unique<CVirtualTreeNode>(element, nullptr, m_ownsElements);
    node = m_root.get();
    return true;
}

void CVirtualTree::Clear()
{
    m_root.reset();
}

std::string BuildElementPath(const CVirtualTreeNode* node)
{
    std::vector<const std::string*> names;
    // Names are gathered from the leaf upward and joined in reverse: root "a", child "b" and leaf
    // "c" give "a/b/c".
    for (; node && node->GetElement(); node = node->GetParent())
        names.push_back(&node->GetElement()->GetName());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (it != names.rbegin())
            path += '/';
        path += **it;
    }
    return path;
}

int CountDigits(int count)
{
    if (count <= 0)
        return -1;
    if (count == 1)
        return 0;
    // The digits of count, as ceil(log10(count + 1)) gives them, counted
    // exactly rather than through floating point.
    int digits = 0;
    // For example, 250 counts 3 digits (250, 25, 2).
    for (long long rest = count; rest > 0; rest /= 10)
        ++digits;
    return digits;
}

std::string FormatZeroPadded(long value, int width)
{
    if (width == 0)
        return {};
    char buffer[64];
    // Widths above 40 are held to 40, so the padded digits fit the 64-byte buffer.
    if (width > 0)
        std::snprintf(buffer, sizeof buffer, "%0*ld", width > 40 ? 40 : width, value);
    else
        std::snprintf(buffer, sizeof buffer, "%ld", value);
    return buffer;
}

} // namespace tarnwick
