#pragma once
// The tree the XML writer walks: plain nodes that mirror the element tree and
// point at element nodes. An owning tree holds its own copies of the element
// nodes (a build job's snapshot); a non-owning one refers to the live nodes.
// Also the path of a node and the numbering of the files of an XML series.

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class CElementNode;
class CVirtualTreeNode;

// Base of the members of an intrusive doubly linked list.
class ListObject {
public:
    ListObject() = default;
    ListObject(const ListObject&) = delete;
    ListObject& operator=(const ListObject&) = delete;
    virtual ~ListObject() = default;

    ListObject* GetNextObject() const { return m_next; }
    ListObject* GetPreviousObject() const { return m_previous; }

protected:
    friend class CVirtualNodeList;
    ListObject* m_next = nullptr;
    ListObject* m_previous = nullptr;
};

// The children of one node, in order; owns them. One cursor: a walk
// (GetFirst, then GetNext until null) must end before another walk of the
// same list starts.
class CVirtualNodeList {
public:
    CVirtualNodeList() = default;
    CVirtualNodeList(const CVirtualNodeList&) = delete;
    CVirtualNodeList& operator=(const CVirtualNodeList&) = delete;
    ~CVirtualNodeList();

    CVirtualTreeNode* GetFirst();
    CVirtualTreeNode* GetNext();
    CVirtualTreeNode* GetHead() const;
    CVirtualTreeNode* GetTail() const;
    int GetCount() const { return m_count; }
    // The member becomes the last one and the cursor.
    void Append(std::unique_ptr<CVirtualTreeNode> member);

private:
    CVirtualTreeNode* m_cursor = nullptr;
    CVirtualTreeNode* m_first = nullptr;
    CVirtualTreeNode* m_last = nullptr;
    int m_count = 0;
    // Ownership, in order; the links above serve the walks.
    std::vector<std::unique_ptr<CVirtualTreeNode>> m_members;
};

class CVirtualTreeNode : public ListObject {
public:
    // With owns set the node holds a copy of the element, else the element
    // itself; either way the element's virtual node points back here.
    CVirtualTreeNode(CElementNode* element, CVirtualTreeNode* parent, bool owns);
    // Deletes the children depth first; then deletes an owned element, or
    // clears a referred element's link back.
    ~CVirtualTreeNode() override;

    CElementNode* GetElement() const { return m_element; }
    CVirtualTreeNode* GetParent() const { return m_parent; }
    // Null until the first child is added.
    CVirtualNodeList* GetChildren() const { return m_children.get(); }
    bool OwnsElement() const { return m_ownsElement; }
    CVirtualTreeNode* GetNextSibling() const { return static_cast<CVirtualTreeNode*>(m_next); }
    CVirtualTreeNode* GetPreviousSibling() const { return static_cast<CVirtualTreeNode*>(m_previous); }

    // Appends a node for the element as the last child and returns it.
    CVirtualTreeNode* AddChild(CElementNode* element, bool owns);

private:
    CElementNode* m_element = nullptr;
    std::unique_ptr<CElementNode> m_ownedElement;
    CVirtualTreeNode* m_parent = nullptr;
    std::unique_ptr<CVirtualNodeList> m_children;
    bool m_ownsElement = false;
};

class CVirtualTree {
public:
    explicit CVirtualTree(bool ownsElements) : m_ownsElements(ownsElements) {}
    CVirtualTree(const CVirtualTree&) = delete;
    CVirtualTree& operator=(const CVirtualTree&) = delete;
    ~CVirtualTree() { Clear(); }

    // Makes a node for the element with the tree's owns flag: the parent's
    // last child, or without a parent the root (callers add one root to an
    // empty tree; a root already there is deleted). False for a null element
    // or a parent that is not a node of this tree.
    bool AddNode(CElementNode* element, CVirtualTreeNode* parent, CVirtualTreeNode*& node);
    void Clear();

    CVirtualTreeNode* GetRoot() const { return m_root.get(); }
    bool OwnsElements() const { return m_ownsElements; }

private:
    std::unique_ptr<CVirtualTreeNode> m_root;
    bool m_ownsElements = false;
};

// The element names from the root down to the node, joined by "/"; the walk
// stops at a node without an element. Empty for null.
std::string BuildElementPath(const CVirtualTreeNode* node);

// Calls visit with each child of the node, first to last (none for null).
template <typename Visit>
void ForEachChild(CVirtualTreeNode* node, Visit visit)
{
    if (!node || !node->GetChildren())
        return;
    for (CVirtualTreeNode* child = node->GetChildren()->GetHead(); child; child = child->GetNextSibling())
        visit(child);
}
// -1 for counts of 0 or less, 0 for 1, else the decimal digits of the count.
int CountDigits(int count);
// width > 0: zero-padded to width digits; width < 0: plain; width 0: empty.
std::string FormatZeroPadded(long value, int width);

} // namespace tarnwick
