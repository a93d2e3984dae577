#pragma once
// The General page of the address block wizard: the block's name and the
// postal code formats the parser expects.

#include "outputui/AddressBlockPropertiesSheet.h"

#include <array>
#include <string>

class QCheckBox;
class QLineEdit;

namespace tarnwick {

class CAddressBlockGeneralPage : public CAddressBlockPage {
    Q_OBJECT
public:
    explicit CAddressBlockGeneralPage(CAddressBlockPropertiesSheet& sheet);

    QLineEdit* NameBox() const { return m_name; }
    // The box of format bit (0 to 11).
    QCheckBox* FormatBox(int bit) const { return m_formats[static_cast<size_t>(bit)]; }

    // Checks the name and the formats; stores them in the block when both pass.
    bool OnWizardNext() override;

protected:
    bool OnInitDialog() override;

private:
    QLineEdit* m_name = nullptr;
    std::array<QCheckBox*, 12> m_formats{};
    std::string m_openingName;
};

} // namespace tarnwick
