#pragma once
// One element of the output tree: its name, the datums that give its text and
// attributes, and its trigger, which says how often it is written for its parent.

#include "schema/Datum.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CDTD;
class CElementTreeItem;
class CLevelArray;
class CVirtualTreeNode;

// Trigger modes.
inline constexpr int kTriggerOnce = 0;         // once per parent
inline constexpr int kTriggerPerTemplate = 1;  // once per occurrence of a template
inline constexpr int kTriggerPerKeyValue = 2;  // once per distinct value of key fields
inline constexpr int kTriggerUnmapped = 3;

class CElementNode {
public:
    // With a schema model the datums come from the model's declaration of
    // that name (CreateDatumsFromSchema); without one the node has none.
    explicit CElementNode(std::string_view name = {}, const CDTD* schema = nullptr);
    // Deep copies of the datums. A copy takes the tree item of the original
    // but no virtual node: that link belongs to the object a virtual node was
    // made for, and assignment keeps the target's own.
    CElementNode(const CElementNode& other);
    CElementNode& operator=(const CElementNode& other);
    CElementNode(CElementNode&& other) noexcept;
    CElementNode& operator=(CElementNode&& other) noexcept;
    ~CElementNode() = default;

    const std::string& GetName() const { return m_name; }
    // Renames the element; a node with text renames its text datum too.
    void SetName(std::string_view name);

    // The item of the element tree that holds the node; null until inserted.
    CElementTreeItem* GetTreeItem() const { return m_treeItem; }
    void SetTreeItem(CElementTreeItem* item) { m_treeItem = item; }
    // The virtual tree node that currently refers to this node, or null.
    CVirtualTreeNode* GetVirtualNode() const { return m_virtualNode; }
    void SetVirtualNode(CVirtualTreeNode* node) { m_virtualNode = node; }

    // ---- Datums (owned, in order) ----
    int GetDatumCount() const { return static_cast<int>(m_datums.size()); }
    CDatum* GetDatum(int index) const;
    const std::vector<std::unique_ptr<CDatum>>& GetDatums() const { return m_datums; }
    // True while one datum of kind 1 is held.
    bool HasText() const { return m_hasText; }
    // Appends the datum; a text datum sets the has-text flag. The caller makes
    // sure the node gets no second text datum. Returns the datum as held.
    CDatum* AddDatum(std::unique_ptr<CDatum> datum);
    CDatum* AddDatum(const CDatum& datum) { return AddDatum(std::make_unique<CDatum>(datum)); }
    // Deletes a datum the node holds (later ones move up); ignores others.
    void RemoveDatum(const CDatum* datum);
    void RemoveAllDatums();
    // The first datum of kind 1, or null.
    CDatum* FindTextDatum() const;
    // True when at least one datum has its suppress flag off.
    bool HasUnsuppressedDatum() const;
    // Replaces the datums by those of the model's declaration of the node's
    // name: a text datum for text-only content, then one attribute datum per
    // attribute by name (a #FIXED default becomes the fixed value).
    void CreateDatumsFromSchema(const CDTD* schema);

    // ---- Trigger ----
    int GetTriggerMode() const { return m_triggerMode; }
    int GetTriggerLevel() const { return m_triggerLevel; }
    const std::vector<std::string>& GetKeyFields() const { return m_keyFields; }
    // Modes 0 and 3: level -1, no keys; mode 1: the level, no keys; mode 2:
    // the level and a copy of the keys; any other mode changes nothing.
    void SetTrigger(int mode, int level, const std::vector<std::string>& keys = {});

    // -1 at creation; the tree numbers siblings when it moves one.
    int GetSortKey() const { return m_sortKey; }
    void SetSortKey(int key) { m_sortKey = key; }

    // Datums and trigger of template oldLevel move to newLevel; a negative
    // newLevel (template deleted) empties the datums' sources and turns a
    // trigger on that template into once per parent.
    void RenumberTemplate(int oldLevel, int newLevel);
    // Renames the field in mapped datums and, for mode 2, in the key list.
    void RenameField(std::string_view oldName, std::string_view newName);

    // The repetition as shown ("Once per parent element" ...); template names
    // from the level array, the process-wide one when null.
    std::string GetTriggerText(const CLevelArray* levels = nullptr) const;
    // "Text -- <display text of the text datum>" or "Elements".
    std::string GetContentText(const CLevelArray* levels = nullptr) const;

private:
    std::string m_name;
    CElementTreeItem* m_treeItem = nullptr;
    CVirtualTreeNode* m_virtualNode = nullptr;
    std::vector<std::unique_ptr<CDatum>> m_datums;
    bool m_hasText = false;
    int m_triggerMode = kTriggerOnce;
    int m_triggerLevel = -1;
    std::vector<std::string> m_keyFields;
    int m_sortKey = -1;
};

} // namespace tarnwick
