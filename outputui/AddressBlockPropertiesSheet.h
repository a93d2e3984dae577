#pragma once
// CAddressBlockPropertiesSheet: the three-step wizard in which one address
// block is defined: General (name and expected postal code formats), Input
// Fields (the fields that hold the address, in postal order) and Output
// Fields (which of the eleven parsed items become fields, and their names).
// It edits only the block it is given (the caller's copy) and changes nothing
// else; the Address Blocks dialog applies the result after Finish.

#include "dialogbase/HelpPropertySheet.h"
#include "dialogbase/PropertyPage.h"

#include <string>
#include <string_view>
#include <vector>

class QPushButton;

namespace tarnwick {

class CAddressBlock;
class CAddressBlockGeneralPage;
class CAddressBlockInputPage;
class CAddressBlockOutputPage;
class CAddressBlockPropertiesSheet;
class CReportDB;

// A page of the wizard: Next and Finish ask it first; Back stores nothing.
class CAddressBlockPage : public CPropertyPage {
    Q_OBJECT
public:
    CAddressBlockPage(CAddressBlockPropertiesSheet& sheet, int templateId);
    // False keeps the wizard on the page (after telling the user why).
    virtual bool OnWizardNext() { return true; }
    virtual bool OnWizardFinish() { return true; }
    bool OnSetActive() override;

protected:
    CAddressBlockPropertiesSheet& m_sheet;
};

class CAddressBlockPropertiesSheet : public CHelpPropertySheet {
    Q_OBJECT
public:
    static constexpr int kGeneralPage = 0;
    static constexpr int kInputPage = 1;
    static constexpr int kOutputPage = 2;

    // oldBlock: the block of the list being edited, null for a new one.
    // block: the copy the wizard edits (the caller's). fields: the
    // application's field table.
    CAddressBlockPropertiesSheet(const CAddressBlock* oldBlock, CAddressBlock& block, CReportDB& fields,
                                 QWidget* parent = nullptr, int firstPage = kGeneralPage);
    ~CAddressBlockPropertiesSheet() override;

    const CAddressBlock* GetOldBlock() const { return m_oldBlock; }
    CAddressBlock& GetBlock() const { return m_block; }
    CReportDB& GetFields() const { return m_fields; }

    CAddressBlockGeneralPage* GeneralPage() const { return m_general; }
    CAddressBlockInputPage* InputPage() const { return m_input; }
    CAddressBlockOutputPage* OutputPage() const { return m_output; }

    // The wizard's buttons: Back, Next, Finish (ends the sheet with kIdWizFinish).
    void WizardBack();
    void WizardNext();
    void WizardFinish();
    // Back and Next, or Back and Finish, as the active page's place asks.
    void UpdateWizardButtons();

    // The final check before Finish: the definition against the field table
    // (switching to the page at fault after its message), then the limits.
    bool CheckBeforeFinish();

protected:
    bool OnInitDialog() override;

private:
    CAddressBlockPage* ActiveWizardPage() const;

    const CAddressBlock* m_oldBlock;
    CAddressBlock& m_block;
    CReportDB& m_fields;
    CAddressBlockGeneralPage* m_general = nullptr;
    CAddressBlockInputPage* m_input = nullptr;
    CAddressBlockOutputPage* m_output = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
};

// Whether applying the block keeps the field table within its limits: the
// change in user fields and user record bytes (an output losing its name
// takes its field away, one gaining a name adds an address field, a rename
// changes nothing). Shows 1234 or 1281 and returns false when it does not.
bool CheckAddressBlockLimits(const CAddressBlock* oldBlock, const CAddressBlock& block, CReportDB& fields);

// The fields Add Nearby takes for the named field: for a report field, the
// report fields of its template starting in its column, ordered by line,
// from the first of the unbroken run of lines holding its line down to the
// last of them; a calculated field alone; nothing for an unknown name.
std::vector<std::string> GetNearbyFields(std::string_view name, const CReportDB& fields);

} // namespace tarnwick
