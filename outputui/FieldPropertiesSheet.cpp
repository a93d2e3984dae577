/*
 * Builds the field sheet's pages from one ordered title list, so the pages added and the page
 * opened first always agree, and holds the checks those pages call back into. The constructor
 * records the field's starting name, type and sizes before any page edits the working copy.
 * CheckFieldLimits measures the change against those starting values, and CheckFieldName keeps
 * m_acceptedName in step with the last name it passed. The last-used page title is kept in a
 * file-scope variable: the destructor writes it and StartPage reads it, so it carries from one
 * sheet to the next for the whole process.
 */
#include "outputui/FieldPropertiesSheet.h"

#include "core/FieldNames.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/FieldAdvancedPage.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FormulaPage.h"
#include "outputui/TableLookupPage.h"
#include "outputui/WhereUsedPage.h"
#include "schema/ElementTree.h"

#include <vector>

namespace tarnwick {

namespace {

// Only picks the message for a name IsValidFieldName already refused: a name longer than this is
// reported as too long before any other reason.
constexpr int kMaxFieldNameChars = 62;

// The process-wide title of the page last used in a field sheet.
QString g_lastPageTitle;

// Each title is a function-local static, so every caller compares against the same string and
// static construction order plays no part.
const QString& TitleGeneral()
{
    static const QString title = QStringLiteral("General");
    return title;
}
const QString& TitleAdvanced()
{
    static const QString title = QStringLiteral("Advanced");
    return title;
}
const QString& TitleFormula()
{
    static const QString title = QStringLiteral("Formula");
    return title;
}
const QString& TitleLookup()
{
    static const QString title = QStringLiteral("Lookup");
    return title;
}
const QString& TitleMapping()
{
    static const QString title = QStringLiteral("Mapping");
    return title;
}

// Gives -1 for a null display field, a missing table field or a field that is not calculated, so
// callers can compare the result with kCalcFormula and kCalcLookup without checking those cases.
int CalcKindOf(const CDisplayField* display)
{
    const CTableField* field = display ? display->GetField() : nullptr;
    return field && field->IsCalculated() ? static_cast<const CCalcField*>(field)->GetCalcKind() : -1;
}

// A field the record layout counts among the internal fields.
bool CountsInternally(const CTableField& field)
{
    // The constructor uses this to decide whether the field's storage size is kept as a baseline
    // for the internal limits.
    return field.GetType() == kFieldMemo || field.IsFilter() || field.IsMarked();
}

} // namespace

QString CFieldPropertiesSheet::GetLastPageTitle()
{
    return g_lastPageTitle;
}

void CFieldPropertiesSheet::SetLastPageTitle(const QString& title)
{
    g_lastPageTitle = title;
}

std::vector<QString> CFieldPropertiesSheet::PageTitlesFor(const CDisplayField* field, bool showAdvanced,
                                                          const CElementTree* elements)
{
    // General always comes first. Example: a real field with showAdvanced and a rooted tree gives
    // General, Advanced, Mapping; a lookup field with no tree gives General, Lookup.
    std::vector<QString> titles{TitleGeneral()};
    const CTableField* table = field ? field->GetField() : nullptr;
    const int kind = CalcKindOf(field);
    if (table && table->IsReal() && showAdvanced)
        titles.push_back(TitleAdvanced());
    // A calculated field's definition page comes second: an address field has none.
    if (kind == kCalcFormula)
        titles.push_back(TitleFormula());
    if (kind == kCalcLookup)
        titles.push_back(TitleLookup());
    if (elements && elements->GetRootItem())
        titles.push_back(TitleMapping());
    return titles;
}

int CFieldPropertiesSheet::StartPage(int page, const CDisplayField* field, bool showAdvanced,
                                     const CElementTree* elements)
{
    if (page >= 0)
        return page;
    // The page last used, when this sheet has a page of that title; the
    // first page otherwise. Chosen before the sheet opens, so no page is
    // asked to be left on the way there.
    const std::vector<QString> titles = PageTitlesFor(field, showAdvanced, elements);
    // The comparison ignores case, and an empty remembered title matches nothing, so a first sheet
    // or a title this field lacks opens index 0. Example: a remembered Lookup on a formula field
    // finds no match and opens General.
    for (size_t i = 0; i < titles.size(); ++i) {
        if (!g_lastPageTitle.isEmpty() && titles[i].compare(g_lastPageTitle, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return 0;
}

CFieldPropertiesSheet::CFieldPropertiesSheet(CDisplayField* field, QWidget* parent, int maxWidth, bool showAdvanced,
                                             CReportDB& appFields, CReportDB* fields, int page,
                                             CElementTree* elements, CFormulaEditorServices formulaServices)
    : CHelpPropertySheet(kFieldSheetCaption, parent, StartPage(page, field, showAdvanced, elements)),
      m_field(field), m_app(appFields), m_fields(fields ? fields : &appFields), m_elements(elements)
{
    // Requires the display field to have a table field. The starting values are captured here,
    // before any page can change the working copy.
    CTableField& edited = *m_field->GetField();
    m_startingName = edited.GetName();
    m_acceptedName = m_startingName;
    // An empty starting name marks a new field. Its type and size baselines stay 0, so
    // CheckFieldLimits counts its whole output size as added.
    m_newField = m_startingName.empty();
    if (m_newField) {
        if (edited.IsCalculated()) {
            const std::string style = static_cast<const CCalcField&>(edited).GetStyleName();
            std::string name;
            const CReportDB& table = *m_fields;
            // A new calculated field is offered a free name seeded with its style name followed by
            // 001, with names already in m_fields counted as taken. If MakeValidName fails, the
            // accepted name stays empty.
            if (MakeValidName(name, style + "001", kFieldNameKind, nullptr,
                              [&table](std::string_view candidate) { return table.FindField(candidate) != nullptr; }))
                m_acceptedName = name;
        }
    } else {
        m_startType = edited.GetType();
        m_startOutputSize = edited.GetOutputSize(false);
        const CTableField* existing = m_fields->FindField(m_startingName);
        // The internal flag is read from the field as the table holds it, not from the edited
        // copy, so the baseline matches what the table already counts.
        m_internalCount = existing && CountsInternally(*existing);
        if (m_internalCount)
            m_startStorageSize = edited.GetStorageSize(true);
    }

    // Pages are created from the same list StartPage used, so the start index names the page it
    // was meant to.
    for (const QString& title : PageTitlesFor(field, showAdvanced, elements)) {
        if (title == TitleGeneral()) {
            m_general = new CFieldGeneralPage(*this, maxWidth);
            AddPage(m_general, title);
        } else if (title == TitleAdvanced()) {
            m_advanced = new CFieldAdvancedPage(*this);
            AddPage(m_advanced, title);
        } else if (title == TitleFormula()) {
            // The page runs the sheet's limit check through this lambda, which captures the sheet
            // pointer.
            m_formula = new CFieldFormulaPage(*m_field, *m_fields, [this] { return CheckFieldLimits(); }, nullptr,
                                              std::move(formulaServices));
            AddPage(m_formula, title);
        } else if (title == TitleLookup()) {
            m_lookup = new CTableLookupPage(*m_field, *m_fields, [this] { return CheckFieldLimits(); }, nullptr,
                                            std::move(formulaServices));
            AddPage(m_lookup, title);
        } else if (title == TitleMapping()) {
            m_mapping = new CWhereUsedPage(*this);
            AddPage(m_mapping, title);
        }
    }
    SetHelpId(kFieldSheetHelp);
}

CFieldPropertiesSheet::~CFieldPropertiesSheet()
{
    // Closed with OK or Cancel: the page active then is the one to reopen.
    if (!GetLastActiveTitle().isEmpty())
        g_lastPageTitle = GetLastActiveTitle();
}

bool CFieldPropertiesSheet::OnInitDialog()
{
    CHelpPropertySheet::OnInitDialog();
    // The caption shows the starting name, which is empty for a new field.
    SetCaptionName(m_startingName.c_str());
    return true;
}

unsigned CFieldPropertiesSheet::CheckFieldName(std::string_view name)
{
    // Every refusal clears m_acceptedName, so a later call cannot pass an old name through the
    // equality shortcut below.
    if (name.empty()) {
        m_acceptedName.clear();
        return fieldmsg::kNameRequired;
    }
    if (name == m_acceptedName)
        return 0;
    // A name that differs from the starting name only in case is accepted without the validity and
    // duplicate checks. Renaming Total to TOTAL therefore does not find the field itself as a
    // duplicate.
    if (cp1252::equalsNoCase(name, m_startingName)) {
        m_acceptedName.assign(name);
        return 0;
    }
    if (!IsValidFieldName(name, kFieldNameKind)) {
        m_acceptedName.clear();
        if (name.size() > static_cast<size_t>(kMaxFieldNameChars))
            return fieldmsg::kNameTooLong;
        if (name.front() == '_')
            return fieldmsg::kLeadingUnderscore;
        return fieldmsg::kIllegalCharacter;
    }
    // The field's own starting name was handled above, so any match here is another field.
    if (m_fields->FindField(name)) {
        m_acceptedName.clear();
        return fieldmsg::kDuplicateName;
    }
    // The trap bar's table is a working copy: a field of the application's
    // table is the same field only when it is a report field of this template.
    if (m_fields != &m_app) {
        // In the application's table, a calculated field of that name, or one on a different
        // level, is a clash. A non-calculated field on the same level is taken to be this field.
        if (const CTableField* other = m_app.FindField(name);
            other && (other->IsCalculated() || other->GetLevel() != m_field->GetField()->GetLevel())) {
            m_acceptedName.clear();
            return fieldmsg::kDuplicateName;
        }
    }
    m_acceptedName.assign(name);
    return 0;
}

bool CFieldPropertiesSheet::CheckFieldLimits()
{
    const CTableField& field = *m_field->GetField();
    const int type = field.GetType();
    const int userFields = m_newField ? 1 : 0;
    // Only the growth counts. An existing field grown from 10 to 14 output bytes adds 4 user bytes
    // and no user field; a new field adds one field and its full output size.
    const int userBytes = field.GetOutputSize(false) - (m_newField ? 0 : m_startOutputSize);
    int internalFields = 0;
    int internalBytes = 0;
    // An existing field already counted internally either stops being a memo (one internal field
    // fewer) or changes its storage size. One not counted internally becomes internal by turning
    // into a memo.
    if (!m_newField) {
        if (m_internalCount) {
            if (m_startType == kFieldMemo && type != kFieldMemo)
                internalFields = -1;
            else
                internalBytes = field.GetStorageSize(true) - m_startStorageSize;
        } else if (m_startType != kFieldMemo && type == kFieldMemo) {
            internalFields = 1;
        }
    }
    // The table's counts as its fields stand now. A working copy (the trap
    // bar's) holds the displayed fields only: the application's filter
    // fields, which it leaves out, take internal fields and bytes all the same.
    int filterFields = 0;
    int filterBytes = 0;
    if (m_fields != &m_app) {
        for (int i = 0; i < m_app.GetFieldCount(); ++i) {
            const CTableField* other = m_app.GetField(i);
            // Only filter fields the working copy lacks are added, so a field present in both
            // tables is not counted twice.
            if (other && other->IsFilter() && !m_fields->FindField(other->GetName())) {
                ++filterFields;
                filterBytes += other->GetStorageSize(true);
            }
        }
    }
    // The limits are recomputed from the table's current fields before the deltas are tested
    // against them.
    m_fields->ComputeLimits();
    const int bits = m_fields->CheckLimits(userFields, userBytes, internalFields + filterFields,
                                           internalBytes + filterBytes);
    unsigned message = 0;
    // Only the first broken limit is reported, in the order user fields, user bytes, internal
    // fields, internal bytes. An internal limit is reported only when this field's own change adds
    // to it, so excess from filter fields alone raises no message.
    if (bits & kLimitUserFields)
        message = kMsgTooManyFields;
    else if (bits & kLimitUserBytes)
        message = kMsgRecordLengthExceeded;
    else if ((bits & kLimitInternalFields) && internalFields > 0)
        message = kMsgInternalFieldCount;
    else if ((bits & kLimitInternalBytes) && internalBytes > 0)
        message = kMsgInternalRecordLength;
    if (message != 0) {
        ShowMessage(MB_ICONSTOP, message);
        return false;
    }

    // Only a calculated field goes on to the dependency question.
    if (!field.IsCalculated())
        return true;
    const auto& calc = static_cast<const CCalcField&>(field);
    std::vector<CTableField*> invalid;
    // The loop returns on the first invalid calculated field whose name this field depends on.
    m_fields->CollectInvalidCalcFields(invalid);
    for (const CTableField* bad : invalid) {
        if (!calc.DependsOnName(bad->GetName()))
            continue;
        // One answer settles it: Yes accepts the field whatever else it uses.
        return ShowMessage(MB_YESNO | MB_ICONSTOP, fieldmsg::kBadDependency, bad->GetName().c_str()) == IDYES;
    }
    return true;
}

bool CFieldPropertiesSheet::ApplyMappings(int level, std::string_view fieldName)
{
    // With no tree or an empty change, nothing is written and false is returned, so the call is
    // harmless after any OK.
    if (!m_elements || m_mappingChange.IsEmpty())
        return false;
    return ApplyFieldMappings(*m_elements, m_mappingChange, level, fieldName);
}

} // namespace tarnwick
