#pragma once
// The Input Fields page of the address block wizard: the fields offered
// (valid displayed fields of the block's template that do not depend on the
// block's outputs) and the fields chosen, in postal order.

#include "outputui/AddressBlockPropertiesSheet.h"

#include <string>
#include <vector>

class QMenu;
class QPushButton;

namespace tarnwick {

class CListCtrlEx;

class CAddressBlockInputPage : public CAddressBlockPage {
    Q_OBJECT
public:
    explicit CAddressBlockInputPage(CAddressBlockPropertiesSheet& sheet);

    CListCtrlEx* AvailableList() const { return m_available; }
    CListCtrlEx* SelectedList() const { return m_selected; }
    std::vector<std::string> AvailableNames() const;
    std::vector<std::string> SelectedNames() const;

    // The buttons' actions (also double clicks and the context menu).
    void Add();
    void AddNearby();
    void Remove();
    void Clear();
    void MoveSelected(int step);
    // The context menu of the selected item of Selected Fields (null when
    // nothing is selected); its actions carry the command ids as data.
    QMenu* MakeContextMenu(QWidget* parent);
    void OnContextCommand(int command);

    // Checks the chosen fields and stores them as the block's inputs.
    bool OnWizardNext() override;

protected:
    bool OnInitDialog() override;

private:
    void OnAvailableSelected();
    void OnSelectedSelected();
    void OnSelectedContextMenu(const QPoint& point);
    // Inserts the name into Available Fields at its place by name.
    void InsertAvailable(const std::string& name);
    // Takes the item with that name out of Available Fields; false when absent.
    bool TakeAvailable(const std::string& name);
    void AppendSelected(const std::string& name);
    void FitColumns();
    void SelectOnly(CListCtrlEx* list, int item);

    CListCtrlEx* m_available = nullptr;
    CListCtrlEx* m_selected = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_addNearby = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_clear = nullptr;
};

} // namespace tarnwick
