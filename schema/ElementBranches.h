#pragma once
// Whole branches of the output element tree: from a DTD or XDR model (an
// element and, recursively, the elements of its content, with schema-log
// notes for optional, repeated and choice children), from an XSD schema's
// chosen root, and from the templates (an element per template in the
// template tree's order, one per visible field).
//
// A branch ends where the tree refuses an item as too deep: what would stand
// below it is left out, never put elsewhere. A DTD branch is bounded by the
// elements it makes and the steps of its walk, however its declarations
// refer to one another.

#include "schema/AuditItem.h"
#include "schema/ElementPaths.h"

#include <cstddef>
#include <string_view>

namespace tarnwick {

class CDTD;
class CElement;
class CElementTree;
class CElementTreeItem;
class CLevelArray;
class CReportDB;
class CXsdSchema;
class ITemplateTree;

// Schema-log texts of a DTD branch.
inline constexpr unsigned kTextUnmappedZeroOrOne = 201;
inline constexpr unsigned kTextUnmappedZeroOrMore = 202;
inline constexpr unsigned kTextUnmappedOneOrMore = 203;
inline constexpr unsigned kTextChoiceMembers = 209;
// The name of the element that holds several top-level templates.
inline constexpr unsigned kTextNewElement = 219;

// A DTD branch goes down to content depth 16 (its top at 0).
inline constexpr int kMaxDtdDepth = 16;
// Elements one DTD branch makes at most, and child names it looks at.
inline constexpr std::size_t kMaxDtdBranchItems = 50000;
inline constexpr std::size_t kMaxDtdBranchSteps = 2000000;

// A node of the declaration's name with the model's datums, inserted last
// under parent (top level when null). Null when the tree refuses it.
CElementTreeItem* InsertSchemaElement(CElementTree& tree, const CElement& declaration, const CDTD& model,
                                      CElementTreeItem* parent);
// The element and, recursively, the declared elements of its content; depth
// is the element's content depth (0 for a branch's top). Optional and
// repeated children become unmapped, with notes in the tree's attached list.
// Null when nothing was inserted.
CElementTreeItem* InsertDtdElement(CElementTree& tree, const CElement& declaration, const CDTD& model,
                                   CElementTreeItem* parent, int depth = 0);

// The branch of the model's declaration of rootName under parent (top level
// when null); null when the name is not declared or nothing fits.
CElementTreeItem* BuildDtdBranch(CElementTree& tree, const CDTD& model, std::string_view rootName,
                                 CElementTreeItem* parent = nullptr);
// The branch of an XSD schema's chosen root: a global element's name (the
// Topmost choice) or a path of names down to an element (the All choice).
// The path becomes the schema's root path. Null when nothing was built.
CElementTreeItem* BuildXsdBranch(CElementTree& tree, CXsdSchema& schema, std::string_view rootPath,
                                 CElementTreeItem* parent = nullptr);

// The tree of a loaded schema, as a schema load rebuilds it: every item is
// deleted, then the branch of the model's root element name (the schema's
// root path) becomes the tree, its notes going to log. Afterwards the tree
// holds the list it held before: a caller that attached log itself keeps it
// attached to write the schema log from. Nothing is built for an empty root
// name. Returns the new root, or null.
CElementTreeItem* BuildTreeFromSchema(CElementTree& tree, const CDTD& model, CAuditList& log);
CElementTreeItem* BuildTreeFromSchema(CElementTree& tree, CXsdSchema& schema, CAuditList& log);

// What importing elements from the templates reads.
struct CTemplateImportSource {
    const CLevelArray* levels = nullptr;        // the process-wide array when null
    const CReportDB* fields = nullptr;          // the field table; no field elements without one
    const ITemplateTree* templateTree = nullptr; // child order; without one, the templates' order numbers
};

// Elements for one template (level 0-49) or, with -1, for every template
// without a parent, under parent (top level when null); with recursive set,
// the child templates follow under their parent's element. counts holds per
// template the elements that already repeat on it (CountTemplateUsage with
// triggers); a new element repeats per occurrence of its template only while
// that count is 0, and raises it.
void ImportTemplateElements(CElementTree& tree, int level, CElementTreeItem* parent, bool recursive,
                            TemplateCounts& counts, const CTemplateImportSource& source);
// One element with mapped text per visible field of the template, in display
// order, last under parent.
void AddFieldElements(CElementTree& tree, int level, CElementTreeItem* parent, const CReportDB* fields);

} // namespace tarnwick
