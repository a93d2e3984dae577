/*
 * Edits a lookup field's definition: an input field chosen from a list, a grid of input/output
 * pairs, and options for how values match and what is output when nothing matches. The constructor
 * builds the controls, and OnInitDialog fills them from the CLookupField behind the display field:
 * grid rows first, then the input list, then the options. It then sets m_initialized, which
 * UpdateControls waits for before tying the grid's column types and the option states to the
 * chosen input field. Leaving the page always stores the definition, but the checks of
 * CheckDefinition and the field-limits callback run only while the sheet is handling OK.
 */
#include "outputui/TableLookupPage.h"

#include "core/Messages.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/HelpPropertySheet.h"
#include "engine/DisplayField.h"
#include "engine/LookupField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/TableLookupGrid.h"
#include "outputui/TableLookupValues.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tarnwick {

namespace {

// Creates a child widget named after its control id and placed at the given geometry; only button
// types take the text, so a group box's title is set separately.
template <typename Widget>
Widget* Make(QWidget* parent, int id, const QRect& geometry, const QString& text = {})
{
    auto* widget = new Widget(parent);
    widget->setObjectName(ControlName(id));
    widget->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QAbstractButton, Widget>)
        widget->setText(text);
    return widget;
}

// Character and memo inputs are the only ones for which UpdateControls enables Contains matching
// and case sensitivity.
bool IsTextType(int type)
{
    return type == kFieldCharacter || type == kFieldMemo;
}

// The wait cursor while the work tables are read.
class WaitCursor {
public:
    // The cursor is restored when the object leaves its scope, even if reading throws; copying is
    // deleted so each override is restored exactly once.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// The controls exist from construction on, but stay empty until OnInitDialog fills them.
CTableLookupPage::CTableLookupPage(CDisplayField& field, CReportDB& fields, std::function<bool()> checkFieldLimits,
                                   QWidget* parent, CFormulaEditorServices services)
    : CResizablePage(kTableLookupPageId, parent),
      m_field(field),
      m_fields(fields),
      m_checkFieldLimits(std::move(checkFieldLimits)),
      m_services(std::move(services))
{
    CreateControls();
}

CTableLookupPage::~CTableLookupPage() = default;

// The layout is fixed except for the grid, which grows to fit its titles. For example, the grid at
// x 10 and 250 wide ends at right() 259, so the groups start at 270; the not-found group then ends
// at 459, and the page is 470 wide. A grid widened to 300 moves the groups to 320 and widens the
// page to 520.
void CTableLookupPage::CreateControls()
{
    resize(470, 330);
    m_inputList = Make<QComboBox>(this, kIdLookupInputField, {100, 8, 160, 22});
    auto* inputLabel = new QLabel(tr("&Input Field:"), this);
    inputLabel->setGeometry(10, 10, 88, 20);
    inputLabel->setBuddy(m_inputList);

    m_grid = new CTableLookupGrid(this);
    m_grid->setGeometry(10, 56, 250, 228);
    // The grid takes its fonts now, so that its width fits its titles in them.
    m_grid->Initialize();
    m_grid->resize(std::max(m_grid->width(), m_grid->WidthForTitles()), m_grid->height());
    m_grid->FitSectionsToTitles();
    // The option groups stand right of the grid, however wide its titles made it.
    const int groupsLeft = m_grid->geometry().right() + 11;
    auto* gridLabel = new QLabel(tr("Lookup &Table:"), this);
    gridLabel->setGeometry(10, 36, 150, 20);
    gridLabel->setBuddy(m_grid);

    m_matchGroup = Make<QGroupBox>(this, kIdLookupMatchGroup, {groupsLeft, 4, 190, 94});
    m_matchGroup->setTitle(tr("&Match"));
    m_exact = Make<QRadioButton>(m_matchGroup, kIdLookupExact, {8, 20, 176, 20}, tr("&Exact"));
    m_contains =
        Make<QRadioButton>(m_matchGroup, kIdLookupContains, {8, 44, 176, 20}, tr("Input Field &Contains Input Value"));
    m_caseSensitive = Make<QCheckBox>(m_matchGroup, kIdLookupCaseSensitive, {8, 68, 176, 20}, tr("Case &Sensitive"));
    // Exact and Contains exclude each other; Case Sensitive stays outside the group and is set on
    // its own.
    auto* match = new QButtonGroup(this);
    match->addButton(m_exact);
    match->addButton(m_contains);

    m_notFoundGroup = Make<QGroupBox>(this, kIdLookupNotFoundGroup, {groupsLeft, 104, 190, 180});
    m_notFoundGroup->setTitle(tr("&Output when no match is found"));
    m_passThrough =
        Make<QRadioButton>(m_notFoundGroup, kIdLookupPassThrough, {8, 20, 176, 20}, tr("&Value from Input Field"));
    m_null = Make<QRadioButton>(m_notFoundGroup, kIdLookupNull, {8, 44, 176, 20}, tr("&Null value"));
    m_default = Make<QRadioButton>(m_notFoundGroup, kIdLookupDefault, {8, 68, 176, 20}, tr("&Default value"));
    m_defaultText = Make<QLineEdit>(m_notFoundGroup, kIdLookupDefaultText, {26, 92, 156, 22});
    m_nullAsNotFound = Make<QCheckBox>(m_notFoundGroup, kIdLookupNullAsNotFound, {8, 122, 176, 48},
                                       tr("Treat null input field values as \"no match\""));
    resize(std::max(width(), m_notFoundGroup->geometry().right() + 11), height());
    auto* notFound = new QButtonGroup(this);
    notFound->addButton(m_passThrough);
    notFound->addButton(m_null);
    notFound->addButton(m_default);

    m_add = Make<QPushButton>(this, kIdLookupAdd, {10, 296, 75, 24}, tr("&Add"));
    m_delete = Make<QPushButton>(this, kIdLookupDelete, {92, 296, 75, 24}, tr("De&lete"));
    m_getValues = Make<QPushButton>(this, kIdLookupGetValues, {174, 296, 160, 24}, tr("Get Input Field Values"));

    // Choosing another input field or another not-found option recomputes the dependent controls;
    // row and selection changes only affect the Delete button.
    connect(m_inputList, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    for (QRadioButton* button : {m_passThrough, m_null, m_default})
        connect(button, &QRadioButton::clicked, this, [this] { UpdateControls(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_getValues, &QPushButton::clicked, this, [this] { OnGetInputFieldValues(); });
    connect(m_grid, &CBaseGrid::rowChanged, this, [this] { UpdateDeleteButton(); });
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateDeleteButton(); });
}

// Null when the display field's field is not a CLookupField; every caller checks for this.
CLookupField* CTableLookupPage::Lookup() const
{
    return dynamic_cast<CLookupField*>(m_field.GetField());
}

// The grid is filled before the input list so that the SetColumnTypes call from UpdateControls
// colours the rows loaded. m_initialized is set only after all controls hold their values, so
// signals raised while filling do not run UpdateControls early.
bool CTableLookupPage::OnInitDialog()
{
    m_grid->Initialize();
    if (const CLookupField* lookup = Lookup()) {
        const std::vector<std::string>& inputs = lookup->GetInputTexts();
        const std::vector<std::string>& outputs = lookup->GetOutputTexts();
        // A definition is shown whole, however long: leaving the page stores
        // what the grid holds, and nothing of it may be lost.
        m_grid->AppendRows(&inputs, &outputs, false);
    }
    FillInputFieldList();
    if (const CLookupField* lookup = Lookup()) {
        (lookup->GetMatchBehavior() == kMatchPartial ? m_contains : m_exact)->setChecked(true);
        m_caseSensitive->setChecked(lookup->IsCaseSensitive());
        switch (lookup->GetNotFoundBehavior()) {
        case kNotFoundEmpty: m_null->setChecked(true); break;
        case kNotFoundDefault: m_default->setChecked(true); break;
        // Any not-found behaviour other than empty or default is shown as pass-through.
        default: m_passThrough->setChecked(true); break;
        }
        m_defaultText->setText(cp1252::toQString(lookup->GetDefaultText()));
        m_nullAsNotFound->setChecked(lookup->GetNullAsNotFound());
    }
    // Delete waits for a whole-row selection, reported through the grid's selection signals.
    m_delete->setEnabled(false);
    m_initialized = true;
    UpdateControls();

    // The grid stretches with the page, the option groups follow its right edge, and the buttons
    // stay at its bottom-left.
    CDlgItemResizer& resizer = Resizer();
    resizer.Add(m_grid, kAnchorAll);
    resizer.Add(m_matchGroup, kAnchorRight | kAnchorTop);
    resizer.Add(m_notFoundGroup, kAnchorRight | kAnchorTop);
    for (QPushButton* button : {m_add, m_delete, m_getValues})
        resizer.Add(button, kAnchorLeft | kAnchorBottom);
    return true;
}

// Lists every display field that has a field and is not a filter, limited to the selected
// template's level when that callback is given (-1 means any level). The page's own field is
// excluded by a case-insensitive name match, so a lookup cannot pick itself.
void CTableLookupPage::FillInputFieldList()
{
    const int level = m_services.selectedTemplate ? m_services.selectedTemplate() : -1;
    const CTableField* own = m_field.GetField();
    const std::string ownName = own ? own->GetName() : std::string();
    std::vector<std::string> names;
    for (int position = 0; position < m_fields.GetDisplayFieldCount(); ++position) {
        const CDisplayField* display = m_fields.GetDisplayFieldAt(position);
        const CTableField* field = display ? display->GetField() : nullptr;
        if (!field || field->IsFilter())
            continue;
        if (level >= 0 && field->GetLevel() != level)
            continue;
        if (!ownName.empty() && cp1252::equalsNoCase(field->GetName(), ownName))
            continue;
        names.push_back(field->GetName());
    }
    // The list is sorted, as the user reads it.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return CompareCollated(a, b, true) < 0; });
    // Blocked so that adding each item does not run UpdateControls.
    const QSignalBlocker blocker(m_inputList);
    m_inputList->clear();
    for (const std::string& name : names)
        m_inputList->addItem(cp1252::toQString(name));
    const CLookupField* lookup = Lookup();
    int selected = -1;
    // Selects the first name equal to the stored input field name, ignoring case; with no match
    // the index stays -1 and nothing is selected.
    for (std::size_t k = 0; lookup && k < names.size(); ++k) {
        if (cp1252::equalsNoCase(names[k], lookup->GetInputFieldName())) {
            selected = static_cast<int>(k);
            break;
        }
    }
    m_inputList->setCurrentIndex(selected);
}

// Finds the field by the name shown; null when nothing is selected or no field has that name.
CTableField* CTableLookupPage::GetInputField() const
{
    if (m_inputList->currentIndex() < 0)
        return nullptr;
    return m_fields.FindField(cp1252::fromQString(m_inputList->currentText()));
}

void CTableLookupPage::UpdateControls()
{
    // Does nothing before OnInitDialog has filled the controls.
    if (!m_initialized)
        return;
    const CTableField* input = GetInputField();
    const CLookupField* lookup = Lookup();
    m_getValues->setEnabled(input != nullptr);
    m_grid->SetColumnTypes(input, lookup);

    // With no input field the type is 0, which counts as non-text, so Exact is forced.
    const int inputType = input ? input->GetType() : 0;
    const bool text = IsTextType(inputType);
    if (!text) {
        m_exact->setChecked(true);
        m_contains->setChecked(false);
    }
    m_contains->setEnabled(text);
    m_caseSensitive->setEnabled(text);

    // Pass-through needs a lookup field whose type is compatible with the input's. If it is
    // checked but no longer allowed, Null is checked instead, and the button group then clears
    // pass-through.
    const bool passThrough = lookup && AreLookupTypesCompatible(inputType, lookup->GetType());
    m_passThrough->setEnabled(passThrough);
    if (!passThrough && m_passThrough->isChecked())
        m_null->setChecked(true);
    m_defaultText->setEnabled(m_default->isChecked());
}

void CTableLookupPage::UpdateDeleteButton()
{
    // Enabled only while whole rows are selected.
    m_delete->setEnabled(!m_grid->GetSelectedRows().empty());
}

void CTableLookupPage::OnAdd()
{
    m_grid->AddRow();
    m_grid->setFocus();
}

void CTableLookupPage::OnDelete()
{
    m_grid->DeleteRows(m_grid->GetSelectedRows());
    m_grid->setFocus();
    // The deleted rows took the selection with them, so Delete is disabled until rows are selected
    // again.
    m_delete->setEnabled(false);
}

void CTableLookupPage::OnGetInputFieldValues()
{
    CTableField* input = GetInputField();
    if (!input) {
        ShowMessage(MB_ICONSTOP, lookupmsg::kNoInputField);
        m_inputList->setFocus();
        return;
    }
    DistinctValues values;
    {
        // The wait cursor is restored at the end of this block, before any message below is shown.
        const WaitCursor wait;
        values = GetDistinctFieldValues(input, m_fields);
    }
    // Inputs already in the grid, compared as values where they convert (a
    // date typed as 1/5/2024 is the 01/05/2024 gathered), else as texts,
    // without regard to case.
    const int type = input->GetType();
    const int decimals = input->GetDecimals();
    const auto less = [](const Variant& a, const Variant& b) { return CompareLookupValues(a, b, true) == 0; };
    std::vector<Variant> present;
    std::vector<std::string> presentTexts;
    // Inputs that are blank after trailing blanks are trimmed are skipped. Each other input adds
    // its lowercase text, plus its converted value when it converts to the input field's type and
    // decimals.
    for (int row = 1; row <= m_grid->GetRowCount(); ++row) {
        std::string text = m_grid->GetCellText(row, CTableLookupGrid::kInputColumn);
        TrimTrailingBlanks(text);
        if (text.empty())
            continue;
        Variant value;
        if (ConvertTextToVariant(text, type, decimals, -1, value))
            present.push_back(std::move(value));
        presentTexts.push_back(cp1252::toLower(text));
    }
    std::sort(present.begin(), present.end(), less);
    std::sort(presentTexts.begin(), presentTexts.end());
    std::vector<std::string> fresh;
    // Iterated by non-const reference so that each kept text can be moved into fresh.
    for (std::string& text : values.texts) {
        Variant value;
        if (ConvertTextToVariant(text, type, decimals, -1, value)) {
            // A gathered text is left out when its converted value matches a value already present
            // under the comparison used here, or when its lowercase form is among the present
            // texts.
            const auto it = std::lower_bound(present.begin(), present.end(), value, less);
            if (it != present.end() && CompareLookupValues(*it, value, true) == 1)
                continue;
        }
        if (std::binary_search(presentTexts.begin(), presentTexts.end(), cp1252::toLower(text)))
            continue;
        fresh.push_back(std::move(text));
    }
    // AppendRows adds only as many rows as the grid has room for. The message reports the row
    // limit when the gathering itself was cut short or when some fresh values found no room.
    const int added = m_grid->AppendRows(&fresh, nullptr);
    if (values.more || static_cast<std::size_t>(added) < fresh.size())
        ShowMessage(MB_ICONEXCLAMATION, lookupmsg::kRowsLeftOut, static_cast<int>(kMaxLookupRows));
}

// ---- Leaving the page -----------------------------------------------------------------

bool CTableLookupPage::OnSetActive()
{
    // Each activation reapplies the column types and option states from the current input field
    // and lookup field.
    UpdateControls();
    return true;
}

// The checks run in a fixed order and stop at the first failure, which shows its message and
// focuses the control at fault: an input field is chosen, it is not circular, the grid's table is
// valid, and, when Default is chosen, the default text is valid.
bool CTableLookupPage::CheckDefinition()
{
    const CTableField* input = GetInputField();
    if (!input) {
        ShowMessage(MB_ICONSTOP, lookupmsg::kNoInputField);
        m_inputList->setFocus();
        return false;
    }
    const CTableField* own = m_field.GetField();
    const std::string ownName = own ? own->GetName() : std::string();
    // Circular when the input is the page's own field itself, has its name ignoring case, or is a
    // calculated field that depends on that name. IsCalculated is taken to mean the field is a
    // CCalcField, which the static_cast relies on.
    bool circular = own && input == own;
    if (!circular && !ownName.empty()) {
        circular = cp1252::equalsNoCase(input->GetName(), ownName) ||
                   (input->IsCalculated() && static_cast<const CCalcField*>(input)->DependsOnName(ownName));
    }
    if (circular) {
        ShowMessage(MB_ICONSTOP, lookupmsg::kCircularReference);
        m_inputList->setFocus();
        return false;
    }
    // ValidateTable returns true once it has reported a problem. Case is ignored unless Case
    // Sensitive is checked, so inputs that differ only in case count as duplicates.
    if (m_grid->ValidateTable(!m_caseSensitive->isChecked())) {
        m_grid->setFocus();
        return false;
    }
    if (m_default->isChecked()) {
        const std::optional<std::string> text = cp1252::fromQStringExact(m_defaultText->text());
        const CLookupField* lookup = Lookup();
        Variant value;
        if (!text) {
            // A letter Windows-1252 has no byte for: the message names it.
            ShowOutsideCharacterSet(MB_ICONSTOP, m_defaultText->text());
            m_defaultText->setFocus();
            return false;
        }
        // The default text must convert to the lookup field's own type and decimals; with no
        // lookup field it always fails.
        if (!lookup ||
            !ConvertTextToVariant(*text, lookup->GetType(), lookup->GetDecimals(), -1, value)) {
            ShowMessage(MB_ICONSTOP, lookupmsg::kInvalidOutput);
            m_defaultText->setFocus();
            return false;
        }
    }
    return true;
}

// Stores every setting even when the default text cannot be held. Only then does it return false,
// with the old default text kept.
bool CTableLookupPage::StoreDefinition()
{
    CLookupField* lookup = Lookup();
    // With no lookup field there is nothing to store.
    if (!lookup)
        return true;
    // A default text Windows-1252 cannot hold is kept as it was: the check of
    // OK refuses it, and nothing is stored in a form that changed it.
    const std::optional<std::string> defaultText = cp1252::fromQStringExact(m_defaultText->text());
    const CTableField* input = GetInputField();
    // An empty name is stored when no input field is chosen.
    lookup->SetInputFieldName(input ? input->GetName() : std::string());
    lookup->SetMatchBehavior(m_contains->isChecked() ? kMatchPartial : kMatchExact);
    lookup->SetCaseSensitive(m_caseSensitive->isChecked());
    // Default wins over Null, and any other choice stores pass-through.
    lookup->SetNotFoundBehavior(m_default->isChecked() ? kNotFoundDefault
                                : m_null->isChecked()  ? kNotFoundEmpty
                                                       : kNotFoundPassThrough);
    if (defaultText)
        lookup->SetDefaultText(*defaultText);
    lookup->SetNullAsNotFound(m_nullAsNotFound->isChecked());
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    // Rows without an input are dropped by ReadTable.
    m_grid->ReadTable(inputs, outputs);
    lookup->SetTable(std::move(inputs), std::move(outputs));
    return defaultText.has_value();
}

bool CTableLookupPage::OnKillActive()
{
    // A page that was never shown has empty controls, and storing them would overwrite the
    // definition.
    if (!m_initialized)
        return true; // never shown: nothing changed
    const CHelpPropertySheet* sheet = GetSheet();
    const bool inOK = sheet && sheet->IsInOK();
    // Outside OK, switching pages stores the edits unchecked. The result of StoreDefinition is not
    // needed here, since in OK CheckDefinition has already refused a default text that cannot be
    // held.
    if (inOK && !CheckDefinition())
        return false;
    StoreDefinition();
    // The field-limits callback runs after storing, and only in OK.
    if (inOK && m_checkFieldLimits && !m_checkFieldLimits())
        return false;
    return true;
}

} // namespace tarnwick
