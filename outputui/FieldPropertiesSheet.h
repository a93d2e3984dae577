#pragma once
// CFieldPropertiesSheet: the modal sheet in which one field is edited: its
// General page, the Advanced page of a report field, the Formula page of a
// formula field, the Lookup page of a lookup field and the Mapping page
// while the output tree has a root. The
// sheet edits only the CDisplayField it is given (callers pass a working
// copy) and never writes the field table or the output tree: after OK the
// caller applies the field change and then, when that was not refused, the
// mapping change the Mapping page prepared (ApplyMappings).
//
// The sheet owns the checks its pages share: the name rules (CheckFieldName)
// and the record limits with the bad-dependency question (CheckFieldLimits),
// and it remembers, for the whole run, the title of the page last used.

#include "dialogbase/HelpPropertySheet.h"
#include "outputui/FieldPropertiesMapping.h"
#include "outputui/FormulaEditor.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CDisplayField;
class CElementTree;
class CFieldAdvancedPage;
class CFieldFormulaPage;
class CFieldGeneralPage;
class CReportDB;
class CTableLookupPage;
class CWhereUsedPage;

inline constexpr unsigned kFieldSheetCaption = 243;
inline constexpr unsigned kFieldSheetHelp = 290;

// Messages of the name and limit checks.
namespace fieldmsg {
inline constexpr unsigned kNameRequired = 1217;
inline constexpr unsigned kDuplicateName = 1207;
inline constexpr unsigned kNameTooLong = 1331;
inline constexpr unsigned kLeadingUnderscore = 1332;
inline constexpr unsigned kIllegalCharacter = 1292;
inline constexpr unsigned kBadDependency = 1506;
inline constexpr unsigned kInvalidValue = 4053;
} // namespace fieldmsg

class CFieldPropertiesSheet : public CHelpPropertySheet {
    Q_OBJECT
public:
    // field: the column edited (not owned; a working copy). maxWidth: the
    // template width the General page allows (0 or 1: fixed). appFields: the
    // application's field table; fields: the table names are tested against
    // (the trap bar's combined table), the application's when null. page: the
    // page index to open, -1 for the page whose title was used last.
    // elements: the output tree; the Mapping page is shown while it has a root.
    // formulaServices: what the Formula or Lookup page's field list asks of the window.
    CFieldPropertiesSheet(CDisplayField* field, QWidget* parent, int maxWidth, bool showAdvanced,
                          CReportDB& appFields, CReportDB* fields = nullptr, int page = -1,
                          CElementTree* elements = nullptr, CFormulaEditorServices formulaServices = {});
    ~CFieldPropertiesSheet() override;

    // 0 when the name is acceptable (it becomes the accepted name), else the
    // id of the message that says why not. The name is trimmed by the caller.
    unsigned CheckFieldName(std::string_view name);
    // False after a message when the field would break a limit of the field
    // table, or when the user refuses a field that depends on a bad
    // calculated field.
    bool CheckFieldLimits();

    CDisplayField* GetField() const { return m_field; }
    CReportDB& GetFieldTable() const { return *m_fields; }
    CReportDB& GetAppFieldTable() const { return m_app; }
    CElementTree* GetElementTree() const { return m_elements; }
    const std::string& GetStartingName() const { return m_startingName; }
    const std::string& GetAcceptedName() const { return m_acceptedName; }
    bool IsNewField() const { return m_newField; }

    CFieldGeneralPage* GeneralPage() const { return m_general; }
    CFieldAdvancedPage* AdvancedPage() const { return m_advanced; }
    CFieldFormulaPage* FormulaPage() const { return m_formula; }
    CTableLookupPage* LookupPage() const { return m_lookup; }
    CWhereUsedPage* MappingPage() const { return m_mapping; }

    // What the Mapping page asks of the output tree after OK (empty when the
    // page made no change or the sheet was cancelled).
    const FieldMappingChange& GetMappingChange() const { return m_mappingChange; }
    void SetMappingChange(FieldMappingChange change) { m_mappingChange = std::move(change); }
    // Writes the mapping change into the output tree, under the field's name
    // and template as the caller applied them. Call it only after the field
    // change was applied (or when the field did not change). True when a data
    // item changed.
    bool ApplyMappings(int level, std::string_view fieldName);

    // The tab title of the page active when the last field sheet closed.
    static QString GetLastPageTitle();
    static void SetLastPageTitle(const QString& title);

    // The tab titles of the pages a sheet shows for this field, in order.
    static std::vector<QString> PageTitlesFor(const CDisplayField* field, bool showAdvanced,
                                              const CElementTree* elements);

protected:
    bool OnInitDialog() override;

private:
    static int StartPage(int page, const CDisplayField* field, bool showAdvanced, const CElementTree* elements);

    CDisplayField* m_field;
    CReportDB& m_app;
    CReportDB* m_fields;
    CElementTree* m_elements;
    std::string m_startingName;
    std::string m_acceptedName;
    bool m_newField = false;
    bool m_internalCount = false;
    int m_startOutputSize = 0;
    int m_startStorageSize = 0;
    int m_startType = 0;

    CFieldGeneralPage* m_general = nullptr;
    CFieldAdvancedPage* m_advanced = nullptr;
    CFieldFormulaPage* m_formula = nullptr;
    CTableLookupPage* m_lookup = nullptr;
    CWhereUsedPage* m_mapping = nullptr;
    FieldMappingChange m_mappingChange;
};

} // namespace tarnwick
