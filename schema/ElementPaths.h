#pragma once
// Walks over the output element tree that address elements and data items by
// path: selecting by a path, searching names, the data items mapped to a field
// or still free, and the counts behind the templates the element dialogs
// propose. They read the tree and never change it.
//
// Paths are element names from the root joined by "/"; an attribute adds "/"
// and its name. The mapping walks make names unique among an element's
// children (and among its attributes) before they build a path: the first
// keeps its name, the next ones get "(2)", "(3)"..., so that repeated
// siblings have paths of their own, and SelectPath follows such a path back
// to the same sibling.

#include "engine/LevelTypes.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

class CDatum;
class CElementTree;
class CElementTreeItem;
class CLevelArray;

// Per template index: elements repeating on it, or data items mapped to it.
using TemplateCounts = std::array<int, kLevelCount>;

// Marked paths (search results, mapping lists) to the data items they name.
using DatumPathMap = std::map<std::string, CDatum*>;

// When name is in used (exact comparison), name followed by 2, 3, ... (with
// parenthesised: "(2)", "(3)", ...), the first that is not; the result is
// appended to used.
void MakeUniqueName(std::string& name, std::vector<std::string>& used, bool parenthesised);

// The same over a growing set of names, for walks over many siblings: each
// name costs a look-up, not a pass over the names given before.
class CUniqueNames {
public:
    void MakeUnique(std::string& name, bool parenthesised);

private:
    std::unordered_set<std::string> m_used;
    // The number to try next for a name, so that n same names cost n tries.
    std::unordered_map<std::string, int> m_next[2];
};

// The children's names made unique with parentheses, in tree order.
std::vector<std::string> UniqueChildNames(const CElementTreeItem& item);

// The element that a path names, as far as it matches: from the root
// (another first name stops there), each further name picks the child of
// that unique name; a name no child has is passed over. A last name ending
// in a blank (an attribute's marked path) is not used. Null for an empty tree.
CElementTreeItem* SelectPath(const CElementTree& tree, std::string_view path);

// Appends the marked paths of the elements and attributes in the item's
// branch whose path, or with nameOnly whose own name, upper-cased, contains
// upperText (upper-cased by the caller); path is the item's path. An element
// with text ends in two blanks, an attribute in one.
void SearchNames(const CElementTreeItem& item, const std::string& path, std::string_view upperText,
                 std::vector<std::string>& results, bool nameOnly);

// The data items in the item's branch mapped to the field (name compared
// without regard to case), keyed by their marked paths; path is the item's.
void CollectFieldMappings(CElementTreeItem& item, const std::string& path, std::string_view fieldName,
                          DatumPathMap& map);
// The data items in the item's branch with no field and an empty fixed text.
void CollectFreeItems(CElementTreeItem& item, const std::string& path, DatumPathMap& map);

// Adds over the item's branch: with countTriggers 1 at the template of each
// element repeating per occurrence or per key values, with countMappings 1 at
// the template of each data item mapped to a field. Nothing for null.
void CountTemplateUsage(const CElementTreeItem* item, TemplateCounts& counts, bool countTriggers,
                        bool countMappings);

// The template an element's dialogs preselect: proposed when it is in use and
// the element's own trigger template or used by its data items (or its text
// children's); else its own trigger template when in use; else the template
// in use most mapped there; else -1. Null item: proposed. Templates from the
// process-wide array unless levels are given.
int SuggestTemplate(const CElementTreeItem* item, int proposed);
int SuggestTemplate(const CElementTreeItem* item, int proposed, const CLevelArray& levels);

} // namespace tarnwick
