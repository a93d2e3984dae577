#pragma once
// CWhereUsedPage (162, "Mapping"): where the field is mapped in the output
// tree: the data items (attributes and element texts) that take their value
// from it, by their marked paths. Add maps the field to a free data item
// (one with neither a field nor a fixed text), Delete removes a mapping. The
// page never writes the tree: on OK it hands the sheet the change, which the
// sheet's caller writes after the field change itself was applied.

#include "dialogbase/PropertyPage.h"
#include "schema/ElementPaths.h"

#include <QIcon>

#include <string>
#include <vector>

class QPushButton;

namespace tarnwick {

class CFieldPropertiesSheet;
class CListCtrlEx;

inline constexpr int kWhereUsedPageId = 162;

enum WhereUsedControl : int {
    kIdMappingList = 1007,
    kIdAddMapping = 4095,
    kIdDeleteMapping = 4124,
};

inline constexpr unsigned kTextMappingHeading = 411;
// Images of the mapping lists: an element's text, an attribute.
inline constexpr int kImageElementText = 1;
inline constexpr int kImageAttribute = 2;

// The icons of the mapping lists, by image number.
std::vector<QIcon> MappingListImages();
// Fills a mapping list: one row per map entry in the map's order, the
// marked path with its image; the column at least 30 characters wide.
void FillMappingList(CListCtrlEx& list, const DatumPathMap& items);

class CWhereUsedPage : public CResizablePage {
    Q_OBJECT
public:
    explicit CWhereUsedPage(CFieldPropertiesSheet& sheet);

    void OnOK() override;

    // Add (4095) and Delete (4124).
    void OnAdd();
    void OnDelete();

    const DatumPathMap& OpeningMappings() const { return m_opening; }
    const DatumPathMap& WorkingMappings() const { return m_working; }
    const DatumPathMap& FreeItems() const { return m_free; }
    CListCtrlEx* List() const { return m_list; }

protected:
    bool OnInitDialog() override;

private:
    void Fill();

    CFieldPropertiesSheet& m_sheet;
    bool m_initialized = false;
    DatumPathMap m_opening;
    DatumPathMap m_working;
    DatumPathMap m_free;

    CListCtrlEx* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace tarnwick
