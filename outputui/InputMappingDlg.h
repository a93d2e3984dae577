#pragma once
// CInputMappingDlg (168, "Map to - <field>"): picks one of the free data
// items of the output tree for a field. The caller gives the free items
// before the dialog opens; after OK the chosen path and data item are set.
// OK without a chosen row ends the dialog as if it were cancelled.

#include "dialogbase/HelpDialog.h"
#include "schema/ElementPaths.h"

#include <string>
#include <string_view>

namespace tarnwick {

class CDatum;
class CListCtrlEx;

inline constexpr int kInputMappingDialogId = 168;
inline constexpr unsigned kInputMappingHelp = 910;

class CInputMappingDlg : public CHelpDialog {
    Q_OBJECT
public:
    CInputMappingDlg(std::string_view fieldName, QWidget* parent = nullptr);

    // The free data items offered (not owned; they must outlive the dialog).
    void SetFreeItems(const DatumPathMap* items) { m_free = items; }

    const std::string& GetChosenPath() const { return m_chosenPath; }
    CDatum* GetChosenItem() const { return m_chosenItem; }
    CListCtrlEx* List() const { return m_list; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    std::string m_fieldName;
    const DatumPathMap* m_free = nullptr;
    std::string m_chosenPath;
    CDatum* m_chosenItem = nullptr;
    CListCtrlEx* m_list = nullptr;
};

} // namespace tarnwick
