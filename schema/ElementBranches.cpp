/*
 * Builds branches of an element tree from a DTD model, an XSD schema or report templates with
 * their fields. A DTD branch is walked recursively from one declaration through its child names. A
 * DtdWalk shared by the whole branch counts elements, datums, bytes and steps, and cuts the branch
 * short at its bounds. Children that do not occur exactly once, and choices, get audit notes. An
 * XSD branch is left to the schema's own builder. Template import follows parent links in the
 * template tree's order, adds each template's field elements and keeps the path taken so that no
 * template recurs. The BuildTreeFromSchema overloads clear the tree and attach the caller's audit
 * list only while the branch is built.
 */
#include "schema/ElementBranches.h"

#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/XmlText.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "engine/TemplateTree.h"
#include "schema/Dtd.h"
#include "schema/ElementTree.h"
#include "schema/XsdSchema.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// Datums and bytes of names and values one DTD branch makes at most.
constexpr std::size_t kMaxDtdBranchDatums = 200000;
// 16u << 20 is 16 × 1,048,576 = 16,777,216 bytes, counted over element names plus each datum's
// name and static value.
constexpr std::size_t kMaxDtdBranchBytes = 16u << 20;

// One DTD branch: the model, the tree and what the walk may still spend.
struct DtdWalk {
    CElementTree& tree;
    const CDTD& model;
    // items counts the elements taken, datums their datums, bytes the sizes of their names and
    // values, and steps the child names visited across the whole branch.
    std::size_t items = 0;
    std::size_t datums = 0;
    std::size_t bytes = 0;
    std::size_t steps = 0;
    bool stopped = false; // by a bound: the branch is cut short
    bool tooDeep = false; // the tree refused an element below its depth limit

    // Once steps passes kMaxDtdBranchSteps the walk stays stopped, so every later Step and
    // TakeNode fails.
    bool Step()
    {
        if (++steps > kMaxDtdBranchSteps)
            stopped = true;
        return !stopped;
    }
    // All three totals are checked before any is charged, so a refused node leaves the counts as
    // they were. For example, with bytes at 16,777,200, a node named "row" with one datum "id"
    // holding 12 bytes costs 3 + 2 + 12 = 17. That makes 16,777,217, over the bound, so the walk
    // stops.
    bool TakeNode(const CElementNode& node)
    {
        std::size_t size = node.GetName().size();
        for (const auto& datum : node.GetDatums())
            size += datum->GetName().size() + datum->GetStaticValue().size();
        if (stopped || items + 1 > kMaxDtdBranchItems || datums + node.GetDatums().size() > kMaxDtdBranchDatums ||
            bytes + size > kMaxDtdBranchBytes) {
            stopped = true;
            return false;
        }
        ++items;
        datums += node.GetDatums().size();
        bytes += size;
        return true;
    }
    void LogBounds() const
    {
        if (stopped)
            WriteDebugLog("The element tree of the DTD was cut at " + std::to_string(items) + " elements.");
        if (tooDeep)
            WriteDebugLog("Elements of the DTD deeper than " + std::to_string(kMaxElementDepth) +
                          " levels were left out of the element tree.");
    }
};

// A node is charged before insertion, so one the tree refuses for depth still counts. A null
// result means either the bounds stopped the walk or the tree refused the element, which sets
// tooDeep.
CElementTreeItem* InsertSchema(DtdWalk& walk, const CElement& declaration, CElementTreeItem* parent, bool unmapped)
{
    CElementNode node(declaration.GetName(), &walk.model);
    // Set before the insertion, so that whoever follows the tree sees the
    // element as it stays.
    if (unmapped)
        node.SetTrigger(kTriggerUnmapped, -1);
    if (!walk.TakeNode(node))
        return nullptr;
    CElementTreeItem* item = walk.tree.InsertElement(std::move(node), parent);
    if (!item)
        walk.tooDeep = true;
    return item;
}

// Any occurrence other than optional or any, one-or-more included, gets the one-or-more text.
unsigned UnmappedTextId(int occurrence)
{
    switch (occurrence) {
    case kOccursOptional:
        return kTextUnmappedZeroOrOne;
    case kOccursAny:
        return kTextUnmappedZeroOrMore;
    default:
        return kTextUnmappedOneOrMore;
    }
}

// Elements with content "any" or text only are inserted as leaves. Other elements have each child
// name looked up and inserted one level deeper. A child whose occurrence is not exactly once gets
// the unmapped trigger and an audit note: required for one-or-more, optional otherwise.
CElementTreeItem* InsertDtd(DtdWalk& walk, const CElement& declaration, CElementTreeItem* parent, int depth,
                            bool unmapped)
{
    if (depth > kMaxDtdDepth || walk.stopped)
        return nullptr;
    const int kind = declaration.GetKind();
    if (kind == kContentAny || kind == kContentText)
        return InsertSchema(walk, declaration, parent, unmapped);
    CElementTreeItem* item = InsertSchema(walk, declaration, parent, unmapped);
    if (!item)
        return nullptr;

    const CContentNode* model = declaration.GetContentModel();
    std::string members;
    int memberCount = 0;
    for (const std::string& name : declaration.GetChildNames()) {
        if (!walk.Step())
            break;
        // A name already on the path would recurse without end.
        if (CElementTree::HasAncestorNamed(item, name))
            continue;
        const CElement* child = walk.model.FindElement(name);
        // A child name with no declaration in the model adds nothing.
        if (!child)
            continue;
        int occurrence = kOccursOnce;
        int inChoice = 0;
        // FindChild is given occurrence, starting as once, and inChoice, starting as whether the
        // top of the model is a choice group; both are read below for this child.
        if (model) {
            inChoice = model->IsGroup() && model->IsChoice() ? 1 : 0;
            model->FindChild(name, occurrence, inChoice);
        }
        CElementTreeItem* childItem = InsertDtd(walk, *child, item, depth + 1, occurrence != kOccursOnce);
        // A child that was not inserted counts neither for its note nor as a choice member.
        if (!childItem)
            continue;
        if (occurrence != kOccursOnce)
            walk.tree.AddAuditItem(childItem, occurrence == kOccursOneOrMore ? kAuditRequired : kAuditOptional,
                                   LoadResString(UnmappedTextId(occurrence)));
        if (inChoice) {
            if (!members.empty())
                members += ", ";
            members += name;
            ++memberCount;
        }
    }
    // Only inserted children count toward a choice. With three members the note gets the count 3
    // and the list "a, b, c"; a single member adds no note.
    if (memberCount > 1)
        walk.tree.AddAuditItem(item, kAuditChoice, FormatResString(kTextChoiceMembers, memberCount, members.c_str()));
    return item;
}

// When parent is null the tree's root items are searched; the result is null when there are no
// items.
CElementTreeItem* LastChild(const CElementTree& tree, CElementTreeItem* parent)
{
    const CElementTreeItem::Children& items = parent ? parent->GetChildren() : tree.GetRootItems();
    return items.empty() ? nullptr : items.back().get();
}

// Notes go to the list only while one branch is built.
class AttachedAuditList {
public:
    // The destructor puts back the list that was attached before, so the caller's log is detached
    // on every way out of the scope.
    AttachedAuditList(CElementTree& tree, CAuditList& log) : m_tree(tree), m_previous(tree.GetAuditList())
    {
        m_tree.AttachAuditList(&log);
    }
    ~AttachedAuditList() { m_tree.AttachAuditList(m_previous); }
    AttachedAuditList(const AttachedAuditList&) = delete;
    AttachedAuditList& operator=(const AttachedAuditList&) = delete;

private:
    CElementTree& m_tree;
    CAuditList* m_previous;
};

// ---- Templates ----------------------------------------------------------------------

struct TemplateImport {
    CElementTree& tree;
    const CLevelArray& levels;
    const CReportDB* fields;
    const ITemplateTree* templateTree;
    TemplateCounts& counts;
    // The templates being imported above the current one.
    std::vector<int> path;

    bool InUse(int level) const { return IsValidLevel(level) && levels[level].IsUsed(); }
    // Indexes levels with level, so level must be valid.
    bool HasNoParent(int level) const { return !IsValidLevel(levels[level].GetParent()); }
};

// Sibling items are at most the templates and the tree's root.
constexpr int kMaxTreeSiblings = 2 * kLevelCount + 2;

// Searches the subtree of each top-level item in turn for the item whose data equals level.
TreeItem FindTemplateItem(const ITemplateTree& tree, int level)
{
    int guard = 0;
    for (TreeItem top = tree.GetRootItem(); top != kNoTreeItem && guard < kMaxTreeSiblings;
         top = tree.GetNextSiblingItem(top), ++guard) {
        if (const TreeItem found = tree.FindItemByData(top, level); found != kNoTreeItem)
            return found;
    }
    return kNoTreeItem;
}

// The templates in use below parent (-1: without a parent), in the template
// tree's order; those the tree does not show follow by their order numbers.
std::vector<int> ChildTemplates(const TemplateImport& in, int parent)
{
    // With parent -1, a template belongs when it is in use and has no valid parent; otherwise it
    // belongs when its parent is parent.
    auto belongs = [&in, parent](int level) {
        return in.InUse(level) && (parent < 0 ? in.HasNoParent(level) : in.levels[level].GetParent() == parent);
    };
    std::vector<int> out;
    auto add = [&out, &belongs](int level) {
        if (belongs(level) && std::find(out.begin(), out.end(), level) == out.end())
            out.push_back(level);
    };
    if (const ITemplateTree* tree = in.templateTree) {
        TreeItem first = kNoTreeItem;
        const TreeItem root = tree->GetRootItem();
        if (parent >= 0) {
            if (const TreeItem item = FindTemplateItem(*tree, parent); item != kNoTreeItem)
                first = tree->GetChildItem(item);
        } else if (root != kNoTreeItem) {
            // Under the "(Root)" item, or the top level of a tree without one.
            first = tree->GetItemData(root) < 0 ? tree->GetChildItem(root) : root;
        }
        int guard = 0;
        for (TreeItem item = first; item != kNoTreeItem && guard < kMaxTreeSiblings;
             item = tree->GetNextSiblingItem(item), ++guard)
            add(tree->GetItemData(item));
    }
    // Templates that belong but were not found in the tree (all of them when there is no template
    // tree) follow. stable_sort keeps level order among equal sequence numbers.
    std::vector<int> rest;
    for (int level = 0; level < kLevelCount; ++level)
        if (belongs(level) && std::find(out.begin(), out.end(), level) == out.end())
            rest.push_back(level);
    std::stable_sort(rest.begin(), rest.end(),
                     [&in](int a, int b) { return in.levels[a].GetSequence() < in.levels[b].GetSequence(); });
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

void ImportTemplate(TemplateImport& in, int level, CElementTreeItem* parent, bool recursive)
{
    // A template already on the way down would recur without end.
    if (std::find(in.path.begin(), in.path.end(), level) != in.path.end())
        return;
    const PlLevel& record = in.levels[level];
    auto& count = in.counts[static_cast<std::size_t>(level)];
    // Only the first element made for a template (count 0) repeats per template. Recursively, that
    // holds only for a template without a parent or with relationship 1; otherwise only for one
    // placed at the tree's top.
    const bool repeats = count == 0 && (recursive ? in.HasNoParent(level) || record.GetRelationship() == 1
                                                  : parent == nullptr);
    CElementNode node(MakeXmlName(record.GetName()));
    if (repeats)
        node.SetTrigger(kTriggerPerTemplate, level);
    CElementTreeItem* item = in.tree.InsertElement(std::move(node), parent);
    if (!item)
        return; // too deep: nothing of the template is built
    // counts outlives the call, so a template already given a repeating element is not marked
    // again by a later import.
    if (repeats)
        ++count;
    AddFieldElements(in.tree, level, item, in.fields);
    if (!recursive)
        return;
    // The path holds this template only while its children are imported, so a template may appear
    // again in separate branches but not below itself.
    in.path.push_back(level);
    for (int child : ChildTemplates(in, level))
        ImportTemplate(in, child, item, true);
    in.path.pop_back();
}

} // namespace

// Inserts the single element, with no children and no bounds.
CElementTreeItem* InsertSchemaElement(CElementTree& tree, const CElement& declaration, const CDTD& model,
                                      CElementTreeItem* parent)
{
    return tree.InsertElement(CElementNode(declaration.GetName(), &model), parent);
}

// Each call starts a fresh walk, so the bounds apply to one branch at a time. Any cut is logged
// once the walk ends.
CElementTreeItem* InsertDtdElement(CElementTree& tree, const CElement& declaration, const CDTD& model,
                                   CElementTreeItem* parent, int depth)
{
    DtdWalk walk{tree, model};
    CElementTreeItem* item = InsertDtd(walk, declaration, parent, depth, false);
    walk.LogBounds();
    return item;
}

CElementTreeItem* BuildDtdBranch(CElementTree& tree, const CDTD& model, std::string_view rootName,
                                 CElementTreeItem* parent)
{
    const CElement* declaration = model.FindElement(rootName);
    return declaration ? InsertDtdElement(tree, *declaration, model, parent, 0) : nullptr;
}

CElementTreeItem* BuildXsdBranch(CElementTree& tree, CXsdSchema& schema, std::string_view rootPath,
                                 CElementTreeItem* parent)
{
    // The XSD builder returns no item, so the parent's last child before and after the build is
    // compared. The result is null when nothing was added.
    if (parent && !tree.Contains(parent))
        return nullptr;
    const CElementTreeItem* before = LastChild(tree, parent);
    // The schema's root path is replaced before building.
    schema.m_rootElementPath = std::string(rootPath);
    schema.BuildElementTree(tree, parent);
    CElementTreeItem* after = LastChild(tree, parent);
    return after != before ? after : nullptr;
}

CElementTreeItem* BuildTreeFromSchema(CElementTree& tree, const CDTD& model, CAuditList& log)
{
    // The tree is emptied even when the model names no root element.
    tree.Clear();
    if (model.GetRootElementName().empty())
        return nullptr;
    AttachedAuditList attached(tree, log);
    return BuildDtdBranch(tree, model, model.GetRootElementName());
}

CElementTreeItem* BuildTreeFromSchema(CElementTree& tree, CXsdSchema& schema, CAuditList& log)
{
    tree.Clear();
    if (schema.m_rootElementPath.empty())
        return nullptr;
    AttachedAuditList attached(tree, log);
    const std::string root = schema.m_rootElementPath;
    return BuildXsdBranch(tree, schema, root);
}

void ImportTemplateElements(CElementTree& tree, int level, CElementTreeItem* parent, bool recursive,
                            TemplateCounts& counts, const CTemplateImportSource& source)
{
    if (parent && !tree.Contains(parent))
        return;
    TemplateImport in{tree, source.levels ? *source.levels : GetLevelArray(), source.fields, source.templateTree,
                      counts, {}};
    // A non-negative level imports just that template, when valid, under parent. A negative level
    // imports every template without a parent.
    if (level >= 0) {
        if (IsValidLevel(level))
            ImportTemplate(in, level, parent, recursive);
        return;
    }
    const std::vector<int> roots = ChildTemplates(in, -1);
    // With no parent, a single top template becomes the root. Several top templates go under one
    // new element named from kTextNewElement.
    if (!parent) {
        if (roots.size() == 1) {
            ImportTemplate(in, roots.front(), nullptr, true);
            return;
        }
        parent = tree.InsertElement(CElementNode(MakeXmlName(LoadResString(kTextNewElement))), nullptr);
        if (!parent)
            return;
    }
    for (int root : roots)
        ImportTemplate(in, root, parent, true);
}

// Each visible field of the level becomes an element holding one text datum of the same name,
// carrying the level and the field's name.
void AddFieldElements(CElementTree& tree, int level, CElementTreeItem* parent, const CReportDB* fields)
{
    if (!fields || (parent && !tree.Contains(parent)))
        return;
    CDisplayFieldIter it(fields);
    for (const CDisplayField* display = it.First(); display; display = it.Next()) {
        const CTableField* field = display->GetField();
        if (display->IsHidden() || !field || field->GetLevel() != level)
            continue;
        const std::string name = MakeXmlName(field->GetName());
        CElementNode node(name);
        auto datum = std::make_unique<CDatum>(name, kDatumText);
        datum->SetLevel(level);
        datum->SetFieldName(field->GetName());
        node.AddDatum(std::move(datum));
        // Siblings stand as deep: when one does not fit, none does.
        if (!tree.InsertElement(std::move(node), parent))
            return;
    }
}

} // namespace tarnwick
