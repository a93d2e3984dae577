#pragma once
// CElementPropertiesSheet: creates an output element (New element) or edits
// one (Edit element): its General page (name, text or subelements, where the
// text comes from, its base datatype) and its Repetition page (how often it
// is written). The sheet edits a working copy of the node; after OK the
// caller applies it:
//   New:  insert a copy of GetWorkingNode() under the command item, select it;
//   Edit: take the new name as the item's label, delete the item's children
//         when the working node now has text, assign the working node to the
//         item's node and set its image;
// then run the output tree's change handling. Cancel discards the copy.

#include "dialogbase/HelpPropertySheet.h"
#include "outputui/BrowseForDatatype.h"
#include "schema/ElementNode.h"

#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

class CElementGeneralPage;
class CElementTree;
class CElementTreeItem;
class CElementTriggeringPage;
class CLevelArray;
class CReportDB;
class IElementTemplateSource;
class IOutputFrame;

inline constexpr unsigned kElementSheetHelp = 710;
inline constexpr int kElementGeneralPage = 0;
inline constexpr int kElementRepetitionPage = 1;

// The engine objects the sheet reads (it changes none of them) and its services.
struct CElementSheetContext {
    const CLevelArray* levels = nullptr;  // the process-wide templates when null
    const CReportDB* fields = nullptr;    // the application's field table; no fields listed without one
    const CElementTree* tree = nullptr;   // the output tree, whose root the template counts walk
    // The element tree's command item: for New the item the element will go
    // under; for an element without parent the one proposals start from.
    const CElementTreeItem* commandItem = nullptr;
    // The templates that can drive an element (the XML writer's answer); none: not asked.
    IElementTemplateSource* templateSource = nullptr;
    // The "..." button's datatype browser; empty: the button is disabled.
    std::function<std::optional<std::string>(QWidget* parent)> browseDatatype = &CBrowseForDatatype::Browse;
};

// The context of the main window's element commands: its output tree, field
// table and template source, the process-wide templates and the datatype picker.
CElementSheetContext ElementSheetContextOf(IOutputFrame& frame, const CElementTreeItem* commandItem);

class CElementPropertiesSheet : public CHelpPropertySheet {
    Q_OBJECT
public:
    // node: the element edited, or null to create one. selectPage: the page
    // shown first (kElementGeneralPage or kElementRepetitionPage).
    CElementPropertiesSheet(QWidget* parent, int selectPage, const CElementNode* node, CElementSheetContext context);
    ~CElementPropertiesSheet() override;

    // The working copy: read by the caller after OK.
    CElementNode& GetWorkingNode() { return m_working; }
    const CElementNode& GetWorkingNode() const { return m_working; }
    // The element edited; null for New.
    const CElementNode* GetEditedNode() const { return m_edited; }
    // The edited element's tree item; null for New or an element outside a tree.
    const CElementTreeItem* GetEditedItem() const;
    // The edited element's item has children (never for New).
    bool HasChildren() const { return m_hasChildren; }
    // After OK: the working copy differs from the edited element (name, data
    // items, repetition); always for New. OK with nothing changed is a Cancel.
    bool IsChanged() const;

    const CElementSheetContext& Context() const { return m_context; }
    const CLevelArray& Levels() const;

    CElementGeneralPage* GeneralPage() const { return m_general; }
    CElementTriggeringPage* RepetitionPage() const { return m_repetition; }

private:
    CElementNode m_working;
    const CElementNode* m_edited;
    bool m_hasChildren;
    CElementSheetContext m_context;
    CElementGeneralPage* m_general = nullptr;
    CElementTriggeringPage* m_repetition = nullptr;
};

} // namespace tarnwick
