/*
 * Builds and runs the General page of the address block wizard, where the user edits the block's
 * name and the postal code formats it expects. OnInitDialog copies the name and format bits from
 * the sheet's block into the controls and remembers the opening name. OnWizardNext checks the
 * edited name and at least one checked box before writing them back to the same block and the
 * sheet's caption.
 */
#include "outputui/AddressBlockGeneralPage.h"

#include "core/FieldNames.h"
#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "outputui/AddressBlockIds.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace tarnwick {

using namespace addressui;

namespace {

// The boxes' texts in bit order.
const char* const kFormatTexts[] = {
    "USA &ZIP and ZIP+4 (includes all 5-digit postal codes)",
    "&Canada (e.g., \"Richmond Hill, ON  L4B 1B4\")",
    "&Australia/New Zealand  (e.g., \"Sydney 2001, Australia\")",
    "&UK (e.g., \"London  WC2R 1JP, England\")",
    "&Dublin, Ireland (e.g., \"Dublin 6W, Ireland\")",
    "Continental &Europe (e.g., \"D-42651 Solingen, Germany\")",
    "&India (e.g., \"Guindy, Madras  600 032\")",
    "&Brazil (e.g., \"20071-003 Rio de Janiero-RJ\")",
    "&6-digit at end of line (e.g., \"Beijing 100081\")",
    "&3-digit at end of line",
    "&2-digit at end of line",
    "&1-digit at end of line",
};

} // namespace

CAddressBlockGeneralPage::CAddressBlockGeneralPage(CAddressBlockPropertiesSheet& sheet)
    : CAddressBlockPage(sheet, kGeneralPageId)
{
    resize(440, 380);
    m_name = new QLineEdit(this);
    m_name->setObjectName(ControlName(kIdBlockName));
    m_name->setGeometry(130, 10, 300, 22);
    m_name->setMaxLength(kMaxBlockNameChars);
    auto* label = new QLabel(tr("Address Block &Name:"), this);
    label->setGeometry(10, 12, 115, 20);
    label->setBuddy(m_name);

    auto* group = new QGroupBox(tr("Expected Postal Code Formats"), this);
    group->setGeometry(10, 44, 420, 326);
    // One box per bit, 25 pixels apart; each box's object name comes from kFormatBoxIds at its
    // bit, so screen order follows the bits even where the ids do not ascend.
    for (int bit = 0; bit < static_cast<int>(m_formats.size()); ++bit) {
        auto* box = new QCheckBox(QString::fromLatin1(kFormatTexts[bit]), group);
        box->setObjectName(ControlName(kFormatBoxIds[static_cast<size_t>(bit)]));
        box->setGeometry(12, 22 + bit * 25, 400, 20);
        m_formats[static_cast<size_t>(bit)] = box;
    }
}

bool CAddressBlockGeneralPage::OnInitDialog()
{
    const CAddressBlock& block = m_sheet.GetBlock();
    // Kept so OnWizardNext can skip the duplicate-name search when the name was not changed.
    m_openingName = block.GetName();
    m_name->setText(cp1252::toQString(m_openingName));
    for (int bit = 0; bit < static_cast<int>(m_formats.size()); ++bit)
        FormatBox(bit)->setChecked((block.GetFormatFlags() & (1 << bit)) != 0);
    return true;
}

bool CAddressBlockGeneralPage::OnWizardNext()
{
    // A character Windows-1252 cannot hold cannot be part of a name.
    const std::optional<std::string> typed = cp1252::fromQStringExact(m_name->text());
    // The name is trimmed before every check and is stored trimmed.
    const std::string name = typed ? std::string(TrimWhitespace(*typed)) : std::string();
    unsigned problem = 0;
    if (!typed) {
        ShowOutsideCharacterSet(MB_ICONSTOP, m_name->text());
        m_name->setFocus();
        return false;
    }
    if (name.empty()) {
        problem = kMsgNameRequired;
    } else if (!IsValidTableName(name)) {
        problem = kMsgIllegalCharacter;
    } else if (name != m_openingName) {
        const CAddressBlock* other = GetAddressBlockList().FindByName(name);
        if (other && other != m_sheet.GetOldBlock())
            problem = kMsgDuplicateNames;
    }
    if (problem != 0) {
        ShowMessage(MB_ICONSTOP, problem);
        m_name->setFocus();
        return false;
    }

    int flags = 0;
    for (int bit = 0; bit < static_cast<int>(m_formats.size()); ++bit) {
        if (FormatBox(bit)->isChecked())
            flags |= 1 << bit;
    }
    // A block needs at least one expected format.
    if (flags == 0) {
        ShowMessage(MB_ICONSTOP, kMsgNoFormats);
        FormatBox(0)->setFocus();
        return false;
    }

    CAddressBlock& block = m_sheet.GetBlock();
    block.SetName(name);
    // Only the twelve box bits are replaced; higher bits survive, e.g. stored 0x1003 with boxes 0
    // and 2 checked gives (0x1003 & ~0xFFF) | 0x5 = 0x1005.
    block.SetFormatFlags((block.GetFormatFlags() & ~kFormatBitsMask) | flags);
    m_sheet.SetCaptionName(name.c_str());
    return true;
}

} // namespace tarnwick
