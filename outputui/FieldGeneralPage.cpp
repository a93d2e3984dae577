/*
 * Builds the General page of the field sheet in code and moves the field's name, type, decimals,
 * width, copy-values choice and hidden flag between its controls and the sheet's CDisplayField.
 * OnInitDialog fills the controls and shows or hides the ones only a report field has.
 * UpdateControls keeps the decimals enabled and ranged for the selected type. OnSetActive
 * refreshes the name and the type list when the page is shown again. OnKillActive checks the
 * entries and writes a chosen type at once; OnOK writes everything else. OnSetActive,
 * OnKillActive, OnOK and UpdateControls do nothing until OnInitDialog has set m_initialized.
 */
#include "outputui/FieldGeneralPage.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/SpinButton.h"
#include "dialogbase/WindowUtils.h"
#include "engine/AddressField.h"
#include "engine/DisplayField.h"
#include "engine/ParseContext.h"
#include "engine/FormulaTokens.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/FieldPropertiesSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include <algorithm>
#include <memory>
#include <string>

namespace tarnwick {

namespace {

constexpr int kMaxNameChars = 62;
constexpr int kMaxNumericDecimals = 9;
// The page the Formula or Lookup page has in a calculated field's sheet.
constexpr int kDefinitionPage = 1;

// One entry of the type list. The combo box stores the entry's index into kTypes as item data, not
// the type itself. format is the display style given to a newly chosen type, and text is the
// resource string for its label.
struct TypeEntry {
    int type;
    int format;
    unsigned text;
};

// Logical and memo are not offered: a memo field shows as Character.
constexpr TypeEntry kTypes[] = {
    {kFieldCharacter, 0, 4000},
    {kFieldDate, 0, 4001},
    {kFieldNumeric, 0, 4002},
};

// Memo maps to Character, so a memo field selects the Character entry and is not counted as a type
// change.
int ShownType(int type)
{
    return type == kFieldMemo ? kFieldCharacter : type;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// The calculated field behind a display field, or null when there is no field or it is not
// calculated.
const CCalcField* CalcOf(const CDisplayField* display)
{
    const CTableField* field = display ? display->GetField() : nullptr;
    return field && field->IsCalculated() ? static_cast<const CCalcField*>(field) : nullptr;
}

bool IsReportField(const CDisplayField* display)
{
    return display && display->GetField() && display->GetField()->IsReal();
}

} // namespace

CFieldGeneralPage::CFieldGeneralPage(CFieldPropertiesSheet& sheet, int maxWidth)
    : CPropertyPage(kFieldGeneralPageId), m_sheet(sheet), m_maxWidth(maxWidth)
{
    CreateControls();
}

void CFieldGeneralPage::CreateControls()
{
    resize(420, 280);
    m_name = MakeControl<QLineEdit>(this, kIdFieldName, {110, 10, 300, 22});
    MakeLabel(this, tr("Field &Name:"), {10, 12, 95, 20})->setBuddy(m_name);
    m_type = MakeControl<QComboBox>(this, kIdFieldType, {110, 40, 150, 22});
    MakeLabel(this, tr("Field &Type:"), {10, 42, 95, 20})->setBuddy(m_type);

    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    m_decimals = MakeControl<QLineEdit>(this, kIdDecimals, {110, 70, 40, 22});
    m_decimals->setValidator(digits);
    MakeLabel(this, tr("&Decimals:"), {10, 72, 95, 20})->setBuddy(m_decimals);
    m_decimalsSpin = MakeControl<CSpinButton>(this, kIdDecimalsSpin, {150, 70, 16, 22});
    m_decimalsSpin->SetBuddy(m_decimals);

    m_widthLabel = MakeControl<QLabel>(this, kIdTemplateWidthLabel, {175, 72, 95, 20});
    m_widthLabel->setText(tr("Template &Width:"));
    m_width = MakeControl<QLineEdit>(this, kIdTemplateWidth, {270, 70, 40, 22});
    m_width->setValidator(digits);
    m_widthLabel->setBuddy(m_width);
    m_widthSpin = MakeControl<CSpinButton>(this, kIdTemplateWidthSpin, {310, 70, 16, 22});
    m_widthSpin->SetBuddy(m_width);
    m_floatingMark = MakeControl<QLabel>(this, kIdFloatingMark, {328, 72, 10, 20});
    m_floatingMark->setText(QStringLiteral("*"));
    m_floatingMark->hide();
    m_hidden = MakeControl<QCheckBox>(this, kIdHidden, {345, 72, 70, 20});
    m_hidden->setText(tr("&Hidden"));

    m_copyValues = MakeControl<QGroupBox>(this, kIdCopyValuesGroup, {10, 104, 400, 72});
    m_copyValues->setTitle(tr("Copy Field &Values"));
    m_fill = MakeControl<QRadioButton>(m_copyValues, kIdFillEmptyCells, {10, 20, 380, 20});
    m_fill->setText(tr("&Fill empty cells with value from previous record"));
    m_leave = MakeControl<QRadioButton>(m_copyValues, kIdLeaveEmptyCells, {10, 44, 380, 20});
    m_leave->setText(tr("Leave empty cells &blank"));
    auto* copyGroup = new QButtonGroup(this);
    copyGroup->addButton(m_fill);
    copyGroup->addButton(m_leave);

    m_note = MakeControl<QLabel>(this, kIdFieldNote, {10, 184, 400, 84});
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_note->hide();

    // Only a newly chosen type may clamp the decimals; typing in the decimals or width refreshes
    // just the enabling.
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(true); });
    connect(m_decimals, &QLineEdit::textChanged, this, [this] { UpdateControls(false); });
    connect(m_width, &QLineEdit::textChanged, this, [this] { UpdateControls(false); });
}

bool CFieldGeneralPage::OnInitDialog()
{
    m_field = m_sheet.GetField();
    m_name->setMaxLength(kMaxNameChars);
    m_name->setText(cp1252::toQString(m_sheet.GetAcceptedName()));
    // The type on opening. OnOK uses it to decide whether the display format changes and whether a
    // memo field stays memo.
    m_startType = m_field->GetField()->GetType();

    FillTypeList();
    m_decimals->setText(QString::number(m_field->GetDecimals()));

    if (IsReportField(m_field)) {
        m_startWidth = m_field->GetWidth();
        m_width->setText(QString::number(m_startWidth));
        // With a maximum of 0 or 1 the width cannot be edited and is shown as it is.
        if (m_maxWidth > 1) {
            m_widthSpin->SetRange(1, m_maxWidth);
        } else {
            m_width->setEnabled(false);
            m_widthSpin->setEnabled(false);
        }
        (m_field->GetDitto() ? m_fill : m_leave)->setChecked(true);
    } else {
        m_width->hide();
        m_widthSpin->hide();
        m_widthLabel->hide();
        // The Hidden box takes the width's place on its row.
        m_hidden->move(m_widthLabel->x(), m_hidden->y());
        m_copyValues->hide();
    }

    if (m_field->IsFloating()) {
        m_floatingMark->show();
        m_note->setText(cp1252::toQString(LoadResString(kTextFloatingNote)));
        m_note->show();
    }
    // An address field's type cannot be chosen here. Its note replaces the floating note when a
    // field is both.
    if (const CCalcField* calc = CalcOf(m_field); calc && calc->GetCalcKind() == kCalcAddress) {
        m_type->setEnabled(false);
        const std::string block = static_cast<const CAddressField*>(calc)->GetBlockName();
        m_note->setText(cp1252::toQString(FormatResString(kTextAddressNote, block.c_str())));
        m_note->show();
    }

    m_hidden->setChecked(m_field->IsHidden());
    // m_initialized must be set before UpdateControls runs, since UpdateControls returns early
    // until the page is initialized.
    m_initialized = true;
    UpdateControls(true);
    return true;
}

void CFieldGeneralPage::FillTypeList()
{
    // Blocks currentIndexChanged while the list is refilled, so UpdateControls does not run on a
    // half-built list. Callers run it afterwards when needed.
    const QSignalBlocker block(m_type);
    m_type->clear();
    for (int i = 0; i < static_cast<int>(std::size(kTypes)); ++i)
        m_type->addItem(cp1252::toQString(LoadResString(kTypes[i].text)), i);
    m_shownType = ShownType(m_field->GetField()->GetType());
    // A type with no entry in kTypes leaves the combo box with no selection, and SelectedType then
    // returns -1.
    int selected = -1;
    for (int i = 0; i < static_cast<int>(std::size(kTypes)); ++i) {
        if (kTypes[i].type == m_shownType)
            selected = i;
    }
    m_type->setCurrentIndex(selected);
}

int CFieldGeneralPage::SelectedType() const
{
    const QVariant data = m_type->currentData();
    if (!data.isValid())
        return -1;
    const int index = data.toInt();
    // The item data is an index into kTypes; an index out of range gives -1, the same as no
    // selection.
    return index >= 0 && index < static_cast<int>(std::size(kTypes)) ? kTypes[index].type : -1;
}

void CFieldGeneralPage::UpdateControls(bool typeChanged)
{
    // m_updating stops the re-entry that happens when setText on the decimals fires textChanged.
    if (!m_initialized || m_updating)
        return;
    m_updating = true;
    const bool numeric = SelectedType() == kFieldNumeric;
    const int maxDecimals = numeric ? kMaxNumericDecimals : 0;
    // A type chosen anew brings the decimals into its range; what the user
    // types stays as typed, so that leaving the page can refuse it.
    if (typeChanged && numeric && m_decimals->text().toInt() > kMaxNumericDecimals)
        m_decimals->setText(QString::number(kMaxNumericDecimals));
    // A non-numeric type gets the range 0 to 0 and disabled controls, so the spin button cannot
    // raise the decimals.
    m_decimalsSpin->SetRange(0, maxDecimals);
    m_decimals->setEnabled(numeric);
    m_decimalsSpin->setEnabled(numeric);
    const bool report = IsReportField(m_field);
    m_fill->setEnabled(report);
    m_leave->setEnabled(report);
    m_updating = false;
}

bool CFieldGeneralPage::OnSetActive()
{
    if (!m_initialized)
        return true;
    // The name edit is refilled from the sheet's accepted name every time the page becomes active.
    m_name->setText(cp1252::toQString(m_sheet.GetAcceptedName()));
    // The Formula page may have given the field another type.
    if (ShownType(m_field->GetField()->GetType()) != m_shownType) {
        FillTypeList();
        UpdateControls(true);
    }
    return true;
}

bool CFieldGeneralPage::OnKillActive()
{
    if (!m_initialized)
        return true;
    // A character without a Windows-1252 byte cannot be part of a field name.
    const std::optional<std::string> typed = cp1252::fromQStringExact(m_name->text());
    // The name is checked with surrounding whitespace trimmed. For a name that cannot be converted
    // it stays empty, but that case returns just below.
    const std::string name = typed ? std::string(TrimWhitespace(*typed)) : std::string();
    if (!typed) {
        ShowOutsideCharacterSet(MB_ICONSTOP, m_name->text());
        m_name->setFocus();
        return false;
    }
    // CheckFieldName returns 0 for an acceptable name, and otherwise the id of the message to
    // show.
    if (const unsigned problem = m_sheet.CheckFieldName(name); problem != 0) {
        ShowMessage(MB_ICONSTOP, problem);
        m_name->setFocus();
        return false;
    }
    // The caption takes the sheet's accepted name, not the trimmed text checked above.
    m_sheet.SetCaptionName(m_sheet.GetAcceptedName().c_str());

    const CCalcField* calc = CalcOf(m_field);
    const int type = SelectedType();
    if (type < 0) {
        // A missing type is accepted only for a calculated field of kind 0 or 1 while OK is not
        // being processed. During OK every field needs a type.
        const bool typedByFormula = calc && calc->GetCalcKind() <= 1 && !m_sheet.IsInOK();
        if (!typedByFormula) {
            ShowMessage(MB_ICONSTOP, kMsgNoDataType);
            m_type->setFocus();
            return false;
        }
    } else {
        // The chosen type is written to the field here, on leaving the page, before OnOK runs.
        m_field->GetField()->SetType(type);
    }

    // The pointer is null because the decimals are only range-checked here; OnOK reads them again.
    if (type == kFieldNumeric && !GetWindowTextIntInRange(m_decimals, nullptr, 0, kMaxNumericDecimals))
        return false;
    // A width that cannot be edited (maximum 0 or 1) is not the user's to get wrong.
    if (IsReportField(m_field) && m_maxWidth > 1 && !GetWindowTextIntInRange(m_width, nullptr, 1, m_maxWidth))
        return false;

    // Calculated definitions are compiled only while OK is processed, after the type has been
    // written above.
    if (calc && m_sheet.IsInOK() && !CheckCalculatedDefinition())
        return false;
    return true;
}

bool CFieldGeneralPage::CheckCalculatedDefinition()
{
    const CCalcField* calc = CalcOf(m_field);
    const int kind = calc->GetCalcKind();
    // Only formula and lookup fields have a definition to compile; every other kind passes.
    if (kind != kCalcFormula && kind != kCalcLookup)
        return true;
    const bool formula = kind == kCalcFormula;
    // An empty formula fails at once and moves the sheet to the definition page.
    if (formula && calc->GetExpression().empty()) {
        ShowMessage(MB_ICONSTOP, kMsgExpressionInvalid);
        m_sheet.PostSetActivePage(kDefinitionPage);
        return false;
    }
    const auto services = GetFieldTableServices();
    // Without the services no context is made. Such a field then falls through to the
    // invalid-definition message below.
    const std::shared_ptr<CParseContext> context =
        services ? services->CreateParseContext(m_sheet.GetFieldTable()) : nullptr;
    if (context && m_field->Recompile(context.get()))
        return true;
    // A type error keeps the sheet on this page, where the type is chosen. Any other failure moves
    // the sheet to the definition page.
    if (context && context->ErrorCode() == formula::kErrExprType) {
        ShowMessage(MB_ICONSTOP, formula ? kMsgExpressionType : kMsgLookupType);
        return false;
    }
    ShowMessage(MB_ICONSTOP, formula ? kMsgExpressionInvalid : kMsgLookupInvalid);
    m_sheet.PostSetActivePage(kDefinitionPage);
    return false;
}

void CFieldGeneralPage::OnOK()
{
    if (!m_initialized)
        return;
    CTableField& field = *m_field->GetField();
    // With no selection the field keeps its current type and format.
    const QVariant data = m_type->currentData();
    int type = field.GetType();
    int format = m_field->GetFormatType();
    if (data.isValid()) {
        const TypeEntry& entry = kTypes[data.toInt()];
        type = entry.type;
        // The column keeps its display style while the field keeps its type.
        if (entry.type != ShownType(m_startType))
            format = entry.format;
    }
    // Example: a memo field left on Character keeps its format, because Character is its shown
    // type, and is set back to memo below. Picking Date instead gives type Date with format 0.
    field.SetType(type);

    int decimals = 0;
    if (type == kFieldNumeric) {
        // Only the first 8 characters are read, so the number fits an int. For example,
        // "123456789012" reads as 12345678 and clamps to 9. Any non-numeric type stores 0
        // decimals.
        decimals = std::clamp(m_decimals->text().left(8).toInt(), 0, kMaxNumericDecimals);
    } else if (type == kFieldCharacter && (m_startType == kFieldCharacter || m_startType == kFieldMemo)) {
        // A memo field left as Character stays memo.
        field.SetType(m_startType);
    }

    field.SetName(m_sheet.GetAcceptedName());
    m_field->SetFormatType(format);
    m_field->SetDecimals(decimals);
    // Width and ditto are written only for report fields, and the width only when it could be
    // edited.
    if (IsReportField(m_field)) {
        if (m_maxWidth > 1)
            m_field->SetWidth(m_width->text().left(8).toInt());
        m_field->SetDitto(m_fill->isChecked());
    }
    m_field->SetHidden(m_hidden->isChecked());
}

} // namespace tarnwick
