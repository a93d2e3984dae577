/*
 * Builds the address block wizard. CAddressBlockPage ties each page to the sheet and refreshes the
 * wizard buttons whenever a page becomes active. The sheet adds General, Input Fields and Output
 * Fields in that order, hides the tab bar and the OK button, and puts Back, Next and Finish in
 * OK's place. Next and Finish first ask the active page; the Output page's Finish ends in
 * CheckBeforeFinish, which checks the definition and then CheckAddressBlockLimits. GetNearbyFields
 * works out the fields that Add Nearby takes.
 */
#include "outputui/AddressBlockPropertiesSheet.h"

#include "core/Messages.h"
#include "dialogbase/DialogIds.h"
#include "engine/AddressBlock.h"
#include "engine/AddressField.h"
#include "engine/PostalToken.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/AddressBlockGeneralPage.h"
#include "outputui/AddressBlockIds.h"
#include "outputui/AddressBlockInputPage.h"
#include "outputui/AddressBlockOutputPage.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace tarnwick {

using namespace addressui;

CAddressBlockPage::CAddressBlockPage(CAddressBlockPropertiesSheet& sheet, int templateId)
    : CPropertyPage(templateId), m_sheet(sheet)
{
}

bool CAddressBlockPage::OnSetActive()
{
    // Runs on every activation, so the buttons follow the page however it was reached, including
    // the switch CheckBeforeFinish makes.
    m_sheet.UpdateWizardButtons();
    return true;
}

CAddressBlockPropertiesSheet::CAddressBlockPropertiesSheet(const CAddressBlock* oldBlock, CAddressBlock& block,
                                                           CReportDB& fields, QWidget* parent, int firstPage)
    : CHelpPropertySheet(kTextSheetCaption, parent, firstPage), m_oldBlock(oldBlock), m_block(block), m_fields(fields)
{
    SetHelpId(kHelpAddressBlockSheet);
    SetResizable(false);
    // The order of AddPage fixes the indices kGeneralPage, kInputPage and kOutputPage.
    m_general = new CAddressBlockGeneralPage(*this);
    m_input = new CAddressBlockInputPage(*this);
    m_output = new CAddressBlockOutputPage(*this);
    AddPage(m_general, tr("General"));
    AddPage(m_input, tr("Input Fields"));
    AddPage(m_output, tr("Output Fields"));

    m_back = new QPushButton(tr("< &Back"), this);
    m_back->setObjectName(ControlName(kIdWizBack));
    m_next = new QPushButton(tr("&Next >"), this);
    m_next->setObjectName(ControlName(kIdWizNext));
    m_finish = new QPushButton(tr("Finish"), this);
    m_finish->setObjectName(ControlName(kIdWizFinish));
    connect(m_back, &QPushButton::clicked, this, &CAddressBlockPropertiesSheet::WizardBack);
    connect(m_next, &QPushButton::clicked, this, &CAddressBlockPropertiesSheet::WizardNext);
    connect(m_finish, &QPushButton::clicked, this, &CAddressBlockPropertiesSheet::WizardFinish);
    SetCaptionName(block.GetName().c_str());
}

CAddressBlockPropertiesSheet::~CAddressBlockPropertiesSheet() = default;

bool CAddressBlockPropertiesSheet::OnInitDialog()
{
    // The base runs first so that the OK button exists before findChild looks for it.
    CHelpPropertySheet::OnInitDialog();
    // A wizard moves by its buttons only: no tabs, no OK.
    TabControl()->tabBar()->hide();
    auto* ok = findChild<QPushButton*>(ControlName(kIdOk));
    // Without an OK button the buttons are placed as if it were 75 by 23 at the origin.
    const QRect okPlace = ok ? ok->geometry() : QRect(0, 0, 75, 23);
    if (ok) {
        ok->setDefault(false);
        ok->setAutoDefault(false);
        ok->hide();
    }
    // Back sits one button width plus 6 pixels left of OK's place. Next and Finish share that
    // place, and UpdateWizardButtons shows only one of them.
    const int step = okPlace.width() + 6;
    m_back->setGeometry(okPlace.translated(-step, 0));
    m_next->setGeometry(okPlace);
    m_finish->setGeometry(okPlace);
    UpdateWizardButtons();
    return true;
}

CAddressBlockPage* CAddressBlockPropertiesSheet::ActiveWizardPage() const
{
    return qobject_cast<CAddressBlockPage*>(GetActivePage());
}

void CAddressBlockPropertiesSheet::UpdateWizardButtons()
{
    const int index = GetActiveIndex();
    // With three pages, index 2 is last: Back is enabled, Finish is shown and is the default, and
    // Next is hidden.
    const bool last = index == GetPageCount() - 1;
    m_back->setVisible(true);
    m_back->setEnabled(index > 0);
    m_next->setVisible(!last);
    m_next->setEnabled(!last);
    m_finish->setVisible(last);
    QPushButton* defaultButton = last ? m_finish : m_next;
    m_next->setDefault(!last);
    m_finish->setDefault(last);
    defaultButton->setAutoDefault(true);
}

void CAddressBlockPropertiesSheet::WizardBack()
{
    const int index = GetActiveIndex();
    if (index > 0)
        SetActivePage(index - 1);
}

void CAddressBlockPropertiesSheet::WizardNext()
{
    const int index = GetActiveIndex();
    CAddressBlockPage* page = ActiveWizardPage();
    // Nothing moves past the last page or when the page refuses; the page has already shown its
    // message.
    if (!page || index >= GetPageCount() - 1 || !page->OnWizardNext())
        return;
    SetActivePage(index + 1);
}

void CAddressBlockPropertiesSheet::WizardFinish()
{
    CAddressBlockPage* page = ActiveWizardPage();
    // Finish counts only on the last page, and the dialog then ends with kIdWizFinish rather than
    // Accepted.
    if (!page || GetActiveIndex() != GetPageCount() - 1 || !page->OnWizardFinish())
        return;
    done(kIdWizFinish);
}

bool CAddressBlockPropertiesSheet::CheckBeforeFinish()
{
    unsigned message = 0;
    int page = -1;
    // The definition check judges the formats last, after outputs whose
    // fields do not exist yet; a block without name or format goes back first.
    const bool noFormat = (m_block.GetFormatFlags() & kPostalAllFormats) == 0;
    // A missing name or no format bit is handled before CheckDefinition, and both send the user to
    // General.
    const int state = m_block.GetName().empty() || noFormat ? kBlockNoName : m_block.CheckDefinition(&m_fields);
    switch (state) {
    case kBlockNoName:
    case kBlockNoFormat:
        message = kMsgNoFormats;
        page = kGeneralPage;
        break;
    case kBlockNoInput:
    case kBlockInputMissing:
    case kBlockCircular:
        message = kMsgInputsMissing;
        page = kInputPage;
        break;
    case kBlockNoOutput:
        message = kMsgNoOutputs;
        page = kOutputPage;
        break;
    // Every other state goes on to the limits check.
    default:
        // Usable, or outputs whose fields applying the block will make.
        return CheckAddressBlockLimits(m_oldBlock, m_block, m_fields);
    }
    ShowMessage(MB_ICONSTOP, message);
    PostSetActivePage(page);
    return false;
}

bool CheckAddressBlockLimits(const CAddressBlock* oldBlock, const CAddressBlock& block, CReportDB& fields)
{
    int addFields = 0;
    int addBytes = 0;
    for (int i = 0; i < kAddressOutputCount; ++i) {
        const std::string& oldName = oldBlock ? oldBlock->GetOutputFieldName(i) : std::string();
        const std::string& newName = block.GetOutputFieldName(i);
        // Only a removed name or a new name changes the count; a rename or an unchanged name adds
        // nothing. A removed name subtracts only when its field exists in the table.
        if (!oldName.empty() && newName.empty()) {
            if (const CTableField* field = fields.FindField(oldName)) {
                addFields -= 1;
                addBytes -= field->GetOutputSize(false);
            }
        } else if (oldName.empty() && !newName.empty()) {
            // The probe is built only to measure the record bytes that the new address field would
            // take.
            const CAddressField probe(newName, GetAddressOutputType(i), block.GetOutputFieldWidth(i, &fields), 0, true,
                                      0, i);
            addFields += 1;
            addBytes += probe.GetOutputSize(false);
        }
    }
    fields.ComputeLimits();
    int bits = fields.CheckLimits(addFields, addBytes, 0, 0);
    // As the field table itself judges a change: only a limit the change
    // pushes against refuses it, so a table already over one can be mended.
    if (addFields <= 0)
        bits &= ~kLimitUserFields;
    if (addBytes <= 0)
        bits &= ~kLimitUserBytes;
    // The field count limit is reported before the record length limit.
    if (bits & kLimitUserFields) {
        ShowMessage(MB_ICONSTOP, kMsgFieldCountLimit);
        return false;
    }
    if (bits & kLimitUserBytes) {
        ShowMessage(MB_ICONSTOP, kMsgRecordTooLong);
        return false;
    }
    return true;
}

std::vector<std::string> GetNearbyFields(std::string_view name, const CReportDB& fields)
{
    const CTableField* chosen = fields.FindField(name);
    if (!chosen)
        return {};
    if (!chosen->IsReal())
        return {chosen->GetName()};
    const auto* real = static_cast<const CRealField*>(chosen);
    std::vector<const CRealField*> column;
    // The column holds every report field with the chosen field's level and offset.
    for (int i = 0; i < fields.GetFieldCount(); ++i) {
        const CTableField* field = fields.GetField(i);
        if (!field || !field->IsReal())
            continue;
        const auto* other = static_cast<const CRealField*>(field);
        if (other->GetLevel() == real->GetLevel() && other->GetOffset() == real->GetOffset())
            column.push_back(other);
    }
    // The sort is stable, so fields on the same line keep their table order.
    std::stable_sort(column.begin(), column.end(),
                     [](const CRealField* a, const CRealField* b) { return a->GetLine() < b->GetLine(); });
    auto at = std::find(column.begin(), column.end(), real);
    if (at == column.end())
        return {};
    // Back to the first line of the unbroken run that holds the chosen line.
    while (at != column.begin() && (*(at - 1))->GetLine() >= (*at)->GetLine() - 1)
        --at;
    std::vector<std::string> names;
    for (auto it = at; it != column.end(); ++it)
        names.push_back((*it)->GetName());
    return names;
}

} // namespace tarnwick
