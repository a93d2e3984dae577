#pragma once
// One node of an element's content model: a leaf naming a child element, or a
// sequence or choice group of further nodes, each with its occurrence mark.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Occurrences.
inline constexpr int kOccursOnce = 0;
inline constexpr int kOccursOptional = 1;  // '?'
inline constexpr int kOccursAny = 2;       // '*'
inline constexpr int kOccursOneOrMore = 3; // '+'

// Group kinds.
inline constexpr int kGroupSequence = 0; // ','
inline constexpr int kGroupChoice = 1;   // '|'

class CContentNode {
public:
    // An empty sequence leaf that occurs once.
    CContentNode() = default;
    // A leaf naming an element.
    explicit CContentNode(std::string name, int occurrence = kOccursOnce);
    // A group of the kind (kGroupSequence or kGroupChoice).
    static CContentNode MakeGroup(int groupKind, int occurrence = kOccursOnce);

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    int GetOccurrence() const { return m_occurrence; }
    // Codes outside 0..3 become once.
    void SetOccurrenceCode(int occurrence);
    // '?' optional, '*' any number, '+' one or more, anything else once.
    void SetOccurrence(char mark);

    int GetGroupKind() const { return m_groupKind; }
    void SetGroupKind(int kind) { m_groupKind = kind == kGroupChoice ? kGroupChoice : kGroupSequence; }
    bool IsChoice() const { return m_groupKind == kGroupChoice; }

    // A node with children is a group.
    bool IsGroup() const { return !m_children.empty(); }
    const std::vector<CContentNode>& GetChildren() const { return m_children; }
    std::vector<CContentNode>& GetChildren() { return m_children; }
    // Appends a child and returns it (valid until the next child is added).
    CContentNode& AddChild(CContentNode child);

    // Leaf names in depth-first order: a group asks its children in turn, a
    // node without children appends its own name (an empty group appends "").
    void CollectLeafNames(std::vector<std::string>& names) const;

    // Searches this group for a leaf of that name. On success sets the leaf's
    // own occurrence, sets inChoice to 1 when the leaf lies in a nested choice
    // group (never clears it; the caller presets it for the root group) and
    // returns true. False for an empty name or a node without children.
    bool FindChild(std::string_view name, int& occurrence, int& inChoice) const;

    // The model in DTD syntax, e.g. "(a,(b|c)*)+".
    void Write(std::string& out) const;
    std::string ToText() const;

    bool operator==(const CContentNode&) const = default;

private:
    std::string m_name;
    int m_occurrence = kOccursOnce;
    int m_groupKind = kGroupSequence;
    std::vector<CContentNode> m_children;
};

} // namespace tarnwick
