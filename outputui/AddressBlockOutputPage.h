#pragma once
// The Output Fields page of the address block wizard: which of the eleven
// parsed items become fields, with their names; a checked item gets a
// default name made of the prefix and the item's word.

#include "outputui/AddressBlockPropertiesSheet.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace tarnwick {

class CAddressBlockOutputPage : public CAddressBlockPage {
    Q_OBJECT
public:
    static constexpr int kRows = 11;

    explicit CAddressBlockOutputPage(CAddressBlockPropertiesSheet& sheet);

    QCheckBox* RowBox(int row) const { return m_boxes[static_cast<size_t>(row)]; }
    QLineEdit* RowName(int row) const { return m_names[static_cast<size_t>(row)]; }
    QLineEdit* PrefixBox() const { return m_prefix; }

    // Checking a row enables its name box and proposes a default name when it is empty.
    void OnRowChecked(int row);
    void ClearFieldNames();

    // 0 when the name may name an output field, else the message saying why not.
    static unsigned CheckOutputFieldName(std::string_view name);

    // Stores the rows' names in the block, then runs the sheet's final check.
    bool OnWizardFinish() override;

protected:
    bool OnInitDialog() override;

private:
    // A field of the table (displayed or not) other than the block's outputs as
    // the page opened has the name.
    bool IsOtherFieldName(std::string_view name) const;

    std::array<QCheckBox*, kRows> m_boxes{};
    std::array<QLineEdit*, kRows> m_names{};
    QLineEdit* m_prefix = nullptr;
    std::vector<std::string> m_openingOutputs;
};

} // namespace tarnwick
