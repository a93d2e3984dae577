/*
 * Implements the template property pane for the template selected in the frame's template tree. It
 * shows where the template stands towards its parent, the application's fields that belong to it,
 * and its filter expression. Selection, engine state, field table and after-change hooks all come
 * from the ITemplatePaneFrame given at construction. OnUpdate refreshes all three parts. The
 * command slots open dialogs, write their results into the level array or field table, then tell
 * the frame what to rebuild and refill the list. Buttons need an idle engine, and each slot
 * rechecks its button's enabled state before acting.
 */
#include "inputui/TemplatePropertyView.h"

#include "buildengine/KnitChecks.h"
#include "buildengine/WorkTableRename.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/DisplayField.h"
#include "engine/FieldUpkeep.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LevelTypes.h"
#include "engine/LookupField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/TemplatePaneFrame.h"
#include "inputui/TemplatePaneText.h"
#include "inputui/TemplatePropertiesDlg.h"
#include "outputui/CriteriaDialog.h"
#include "outputui/FieldPropertiesNames.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldSheetApply.h"
#include "outputui/FieldStyleDialogs.h"
#include "resources/HelpMap.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace tarnwick {

namespace {

// Loads a string-table text and converts it from Windows-1252 to a QString.
QString Text(unsigned id)
{
    return cp1252::toQString(LoadResString(id));
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(ControlName(id));
    return button;
}

// Word wrap lets a long relation text take several lines within the grid's first column.
QLabel* MakeLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    label->setObjectName(ControlName(id));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // the lines name templates
    return label;
}

// A parent index inside 0..kLevelCount-1 counts as a parent; -1 or any other out-of-range value
// means the template sits under the root.
bool HasParent(const PlLevel& level)
{
    return level.GetParent() >= 0 && level.GetParent() < kLevelCount;
}

// The relation text with the template's and its parent's names put in.
QString RelationText(unsigned id, const PlLevel& level, const CLevelArray& levels)
{
    // Only called after HasParent has held for the record, so the parent index is in range.
    const std::string parent = levels[level.GetParent()].GetName();
    return cp1252::toQString(FormatTemplateRelationText(LoadResString(id), level.GetName().c_str(), parent.c_str()));
}

} // namespace

// The frame is held by reference, since the interface is abstract, and is used by every update and
// command, so it must outlive the pane.
CTemplatePropertyView::CTemplatePropertyView(ITemplatePaneFrame& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame)
{
    setObjectName(ControlName(kId));
    setProperty(resources::kHelpContextProperty, kHelpTopic);
    CreateControls();
}

CTemplatePropertyView::~CTemplatePropertyView() = default;

void CTemplatePropertyView::CreateControls()
{
    auto* context = new QGroupBox(tr("Context"), this);
    auto* grid = new QGridLayout(context);
    m_direction = MakeLabel(context, kIdDirection);
    m_relationship = MakeLabel(context, kIdRelationship);
    m_duplicates = MakeLabel(context, kIdDuplicates);
    m_change = MakeButton(context, kIdChange, tr("&Change..."));
    grid->addWidget(m_direction, 0, 0);
    grid->addWidget(m_relationship, 1, 0);
    grid->addWidget(m_duplicates, 2, 0);
    grid->addWidget(m_change, 0, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);

    auto* fields = new QGroupBox(tr("Fields"), this);
    auto* rows = new QVBoxLayout(fields);
    m_list = new CListCtrlEx(0, fields);
    m_list->setObjectName(ControlName(kIdList));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 0 holds the field name, which Edit and Delete later use to find the field again in
    // the field table; column 1 shows the type and column 2 the source kind.
    m_list->AddColumn(Text(templatepanetext::kNameColumn), 0);
    m_list->AddColumn(Text(templatepanetext::kTypeColumn), 1);
    m_list->AddColumn(Text(templatepanetext::kSourceColumn), 2);
    // The fields stand in the order of the table's columns, as the table view
    // shows them. The columns are laid out whenever the list gets its width:
    // the pane's own size comes before the list's is settled.
    m_list->viewport()->installEventFilter(this);
    rows->addWidget(m_list, 1);
    auto* fieldButtons = new QHBoxLayout;
    m_add = MakeButton(fields, kIdAdd, tr("&Add..."));
    m_edit = MakeButton(fields, kIdEdit, tr("&Edit..."));
    m_delete = MakeButton(fields, kIdDelete, tr("&Delete..."));
    fieldButtons->addWidget(m_add);
    fieldButtons->addWidget(m_edit);
    fieldButtons->addWidget(m_delete);
    fieldButtons->addStretch(1);
    rows->addLayout(fieldButtons);

    auto* filter = new QGroupBox(tr("Filter"), this);
    auto* filterRow = new QHBoxLayout(filter);
    m_filterText = new QPlainTextEdit(filter);
    m_filterText->setObjectName(ControlName(kIdFilterText));
    m_filterText->setReadOnly(true);
    // Caps the read-only filter box at four lines of its current font.
    m_filterText->setMaximumHeight(m_filterText->fontMetrics().lineSpacing() * 4);
    m_filter = MakeButton(filter, kIdFilter, tr("&Filter..."));
    filterRow->addWidget(m_filterText, 1);
    filterRow->addWidget(m_filter, 0, Qt::AlignTop);

    m_help = MakeButton(this, kIdHelp, tr("&Help"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(context);
    layout->addWidget(fields, 1);
    layout->addWidget(filter);
    layout->addWidget(m_help, 0, Qt::AlignLeft);

    connect(m_change, &QPushButton::clicked, this, &CTemplatePropertyView::OnChange);
    connect(m_add, &QPushButton::clicked, this, &CTemplatePropertyView::OnAdd);
    connect(m_edit, &QPushButton::clicked, this, &CTemplatePropertyView::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CTemplatePropertyView::OnDelete);
    connect(m_filter, &QPushButton::clicked, this, &CTemplatePropertyView::OnFilter);
    connect(m_help, &QPushButton::clicked, this, &CTemplatePropertyView::OnHelp);
    // A selection change re-enables Edit and Delete; a double click runs OnEdit, which checks the
    // button state itself.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CTemplatePropertyView::UpdateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
}

void CTemplatePropertyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitColumns();
}

bool CTemplatePropertyView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    // The event is passed on after FitColumns, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void CTemplatePropertyView::FitColumns()
{
    // Name 40 %, Type 30 %, Source the rest, leaving room for a vertical
    // scroll bar; no column narrower than its heading and its texts.
    const QAbstractItemView& view = *m_list;
    const int width = m_list->viewport()->width();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Shares are rounded tenths of the viewport width. For a 503-pixel viewport and a 17-pixel
    // scroll bar, name = (2012+5)/10 = 201 and type = (1509+5)/10 = 151. Source gets
    // 503-201-151-17 = 134. Each width is then raised to what its heading or widest text needs.
    const int name = (width * 4 + 5) / 10;
    const int type = (width * 3 + 5) / 10;
    // std::max keeps the source share from going negative in a narrow pane.
    const int shares[] = {name, type, std::max(0, width - name - type - scrollBar)};
    for (int column = 0; column < 3; ++column) {
        const int needed = std::max(view.sizeHintForColumn(column), m_list->header()->sectionSizeHint(column));
        m_list->setColumnWidth(column, std::max(shares[column], needed));
    }
}

// ---------------------------------------------------------------- showing

void CTemplatePropertyView::OnUpdate()
{
    // Order: field list, then filter text, then context. UpdateContext ends by updating the
    // buttons again, and the empty message clears the status line.
    FillFieldList();
    ShowFilterText();
    UpdateContext();
    emit statusMessage(QString());
}

void CTemplatePropertyView::FillFieldList(const std::string& selectName)
{
    // Sort column and direction are read before clearing and applied again after refilling, so a
    // user's sort survives an update; a negative column means unsorted.
    const int sortColumn = m_list->GetSortColumn();
    const int sortDirection = m_list->GetSortDirection();
    m_list->DeleteAllItems();
    // With no template selected, or the root selected (-1), the list stays empty.
    const int level = m_frame.SelectedTemplate();
    if (level >= 0 && level < kLevelCount) {
        const CReportDB& fields = m_frame.ApplicationFields();
        // Display fields without a table field, and fields of other templates, are skipped; the
        // rest are added in field-table order.
        for (int i = 0; i < fields.GetDisplayFieldCount(); ++i) {
            const CDisplayField* display = fields.GetDisplayFieldAt(i);
            const CTableField* field = display ? display->GetField() : nullptr;
            if (!field || field->GetLevel() != level)
                continue;
            const int row = m_list->AddItem(m_list->GetItemCount(), 0, cp1252::toQString(field->GetName()));
            m_list->SetItemText(row, 1, cp1252::toQString(GetFieldTypeName(display)));
            m_list->SetItemText(row, 2, cp1252::toQString(GetFieldKindName(display)));
        }
    }
    if (sortColumn >= 0)
        m_list->SortByColumn(sortColumn, sortDirection, false);
    FitColumns();
    // The row is found after sorting, so the index is the displayed one. The match is
    // case-insensitive and the first one wins; an empty name selects nothing.
    if (!selectName.empty()) {
        for (int i = 0; i < m_list->GetItemCount(); ++i) {
            if (cp1252::equalsNoCase(cp1252::fromQString(m_list->GetItemText(i, 0)), selectName)) {
                m_list->SelectItem(i);
                m_list->scrollToItem(m_list->topLevelItem(i));
                break;
            }
        }
    }
    UpdateButtons();
}

void CTemplatePropertyView::ShowFilterText()
{
    const int level = m_frame.SelectedTemplate();
    // With the root or no template selected, the box is cleared.
    if (level < 0 || level >= kLevelCount) {
        m_filterText->clear();
        return;
    }
    const PlLevel& record = GetLevelArray()[level];
    const std::string& expression = record.GetCriteria().GetExpression();
    // The expression is shown only when the filter is on and the expression is not empty; a stored
    // expression with the filter off shows the not-filtered text.
    if (record.IsFilterOn() && !expression.empty())
        m_filterText->setPlainText(cp1252::toQString(expression));
    else
        m_filterText->setPlainText(Text(templatepanetext::kNotFiltered));
}

void CTemplatePropertyView::UpdateContext()
{
    const int level = m_frame.SelectedTemplate();
    // Without a template, all three lines get the root texts.
    if (level < 0 || level >= kLevelCount) {
        m_direction->setText(Text(templatepanetext::kRootDirection));
        m_relationship->setText(Text(templatepanetext::kRootRelationship));
        m_duplicates->setText(Text(templatepanetext::kRootDuplicates));
    } else {
        const CLevelArray& levels = GetLevelArray();
        const PlLevel& record = levels[level];
        if (!HasParent(record)) {
            m_direction->setText(Text(templatepanetext::kNoParentDirection));
            m_relationship->setText(Text(templatepanetext::kNoParentRelationship));
        } else {
            // Direction and relationship use the same numbering as the Template Context dialog; an
            // unknown value leaves that line blank.
            const int direction = record.GetDirection();
            m_direction->setText(direction == 0   ? RelationText(templatepanetext::kPrecedes, record, levels)
                                 : direction == 1 ? RelationText(templatepanetext::kFollows, record, levels)
                                                  : QString());
            // Indexed by relationship: 0 one for each, 1 many for each, 2 one for many.
            static constexpr unsigned kRelations[] = {templatepanetext::kOneForEach, templatepanetext::kManyForEach,
                                                      templatepanetext::kOneForMany};
            const int relationship = record.GetRelationship();
            m_relationship->setText(relationship >= 0 && relationship <= 2
                                        ? RelationText(kRelations[relationship], record, levels)
                                        : QString());
        }
        // The suppression line is set for a template with or without a parent.
        m_duplicates->setText(Text(record.GetSuppressRepeatedRows() ? templatepanetext::kSuppressed
                                                                    : templatepanetext::kNotSuppressed));
    }
    UpdateButtons();
}

void CTemplatePropertyView::UpdateButtons()
{
    // Every command button needs an idle engine. Change, Add and Filter also need a selected
    // template; Edit and Delete need a selected row.
    const bool idle = m_frame.IsEngineIdle();
    const int level = m_frame.SelectedTemplate();
    const bool chosen = idle && level >= 0 && level < kLevelCount;
    const bool row = idle && GetSelectedItem() >= 0;
    m_change->setEnabled(chosen);
    m_add->setEnabled(chosen);
    m_filter->setEnabled(chosen);
    m_edit->setEnabled(row);
    m_delete->setEnabled(row);
}

int CTemplatePropertyView::GetSelectedItem() const
{
    return m_list->GetSelectedItem();
}

// ---------------------------------------------------------------- commands

void CTemplatePropertyView::OnChange()
{
    // The dialog edits the level record in place and returns Accepted only when something changed,
    // so the frame's template-change handling runs just then.
    const int level = m_frame.SelectedTemplate();
    if (!m_change->isEnabled() || level < 0 || level >= kLevelCount)
        return;
    CTemplatePropertiesDlg dialog(this, GetLevelArray(), level);
    if (dialog.exec() == QDialog::Accepted)
        m_frame.OnTemplatesChanged();
}

void CTemplatePropertyView::OnAdd()
{
    const int level = m_frame.SelectedTemplate();
    if (!m_add->isEnabled() || level < 0 || level >= kLevelCount)
        return;
    // Report fields are offered while a report is loaded to cut them from.
    const std::optional<NewFieldStyleChoice> choice = AskNewFieldStyle(this, m_frame.IsReportLoaded());
    if (!choice)
        return;
    // A report field is not built here: the frame switches to the trap bar on this template, and
    // the list is refilled right away.
    if (choice->reportField) {
        m_frame.DefineReportFields(level);
        FillFieldList();
        return;
    }
    // The lookup style makes a lookup field and every other style a formula field. Both start
    // unnamed and are wrapped in a display field of width 20.
    std::unique_ptr<CTableField> made;
    if (choice->style == kStyleLookup)
        made = std::make_unique<CLookupField>("", 0, 20, 0, true);
    else
        made = std::make_unique<CFormulaField>("", 0, 20, 0, true);
    CDisplayField field(std::move(made));
    field.SetDisplayWidth(20);
    CReportDB& app = m_frame.ApplicationFields();
    CFieldPropertiesSheet sheet(&field, this, 0, false, app, nullptr, 0, m_frame.OutputTree(),
                                CFormulaEditorServices{[this] { return m_frame.SelectedTemplate(); }});
    if (sheet.exec() == QDialog::Accepted) {
        // The level is set only after OK and before the sheet's result is applied, so the new
        // field belongs to the selected template.
        field.SetLevel(level);
        const FieldSheetResult result = ApplyFieldSheet(sheet, nullptr, m_frame.FieldChangeHost());
        // A field change marks the profile modified and lays out the table's columns now; mapping
        // changes go to the element hook separately.
        if (result.fieldChanged) {
            m_frame.SetProfileModified();
            m_frame.SetupTableColumns();
        }
        if (result.mappingsChanged)
            m_frame.OnElementsChanged();
    }
    // The list is refilled after OK or Cancel alike; the field's name then selects its row, and an
    // empty name selects none.
    FillFieldList(field.GetField()->GetName());
}

void CTemplatePropertyView::OnEdit()
{
    const int row = GetSelectedItem();
    if (!m_edit->isEnabled() || row < 0)
        return;
    CReportDB& app = m_frame.ApplicationFields();
    // The field is found by the name in column 0; a name no longer in the table ends the command
    // silently.
    const std::string name = cp1252::fromQString(m_list->GetItemText(row, 0));
    CDisplayField* display = app.FindDisplayField(name);
    if (!display || !display->GetField())
        return;
    // The sheet works on a copy, so the original display field is only touched when
    // ApplyFieldSheet runs.
    CDisplayField copy(*display, true);
    CFieldPropertiesSheet sheet(&copy, this, display->GetMaximumWidth(&app), display->AllowsAdvancedPage(), app,
                                nullptr, -1, m_frame.OutputTree(),
                                CFormulaEditorServices{[this] { return m_frame.SelectedTemplate(); }});
    if (sheet.exec() != QDialog::Accepted)
        return;

    // Captured before ApplyFieldSheet, so the comparisons below see the field as it was before the
    // edit.
    const CTableField& before = *display->GetField();
    const std::string oldName = before.GetName();
    const std::string newName = copy.GetField()->GetName();
    const bool nameChanged = oldName != newName;
    const bool typeChanged = before.GetType() != copy.GetField()->GetType();
    const bool report = before.IsReal();
    const bool calculated = before.IsCalculated();
    const int level = before.GetLevel();
    const bool hiddenChanged = display->IsHidden() != copy.IsHidden();
    // Refused: the field, its column and its mappings stay as they were.
    const FieldSheetResult result = ApplyFieldSheet(sheet, display, m_frame.FieldChangeHost());
    if (result.refused)
        return;
    const bool changed = result.fieldChanged;
    if (changed && hiddenChanged)
        m_frame.SetTableColumnsChanged();
    // Out-of-date tables take priority: the rowset is closed and the template's filter rechecked.
    // Otherwise a renamed field whose IsReal holds gets its work-table column renamed, and
    // otherwise a changed calculated field has the filter evaluated again. For example, a rename
    // while tables are out of date renames no column.
    if (app.AreTablesOutOfDate()) {
        m_frame.CloseTableRowset();
        CheckTemplateFilter(m_frame.SelectedTemplate());
    } else if (changed && nameChanged && report) {
        m_frame.CloseTableRowset();
        // Only a work database that exists has a column to rename.
        if (const std::string connection = GetWorkDbConnectionString(); !connection.empty())
            RenameWorkTableColumn(level, oldName, newName, connection);
    } else if (changed && calculated) {
        m_frame.ReapplyTableFilter();
    }
    if (result.mappingsChanged)
        m_frame.OnElementsChanged();
    // A name or type change refills the list, reselecting the row by its new name, and shows the
    // filter text again.
    if (nameChanged || typeChanged) {
        FillFieldList(newName);
        ShowFilterText();
    }
}

void CTemplatePropertyView::OnDelete()
{
    const int row = GetSelectedItem();
    if (!m_delete->isEnabled() || row < 0)
        return;
    CReportDB& app = m_frame.ApplicationFields();
    const std::string name = cp1252::fromQString(m_list->GetItemText(row, 0));
    CDisplayField* display = app.FindDisplayField(name);
    if (!display || !display->GetField())
        return;
    // The confirmation names the field as the field table holds it, not the list's text.
    const std::string shown = display->GetField()->GetName();
    // Anything but OK in the confirmation cancels the delete.
    if (ShowMessage(MB_OKCANCEL | MB_ICONQUESTION, templatepanetext::kDeleteField, shown.c_str()) != IDOK)
        return;
    // Read before ApplyFieldChange; the display field is not used after that call.
    const bool calculated = display->GetField()->IsCalculated();
    ApplyFieldChange(app, GetLevelArray(), display, nullptr, m_frame.FieldChangeHost());
    // Same order as in OnEdit: out-of-date tables close the rowset and recheck the filter.
    // Otherwise removing a calculated field evaluates the filter again and lays out the columns
    // now.
    if (app.AreTablesOutOfDate()) {
        m_frame.CloseTableRowset();
        CheckTemplateFilter(m_frame.SelectedTemplate());
    } else if (calculated) {
        m_frame.ReapplyTableFilter();
        m_frame.SetupTableColumns();
    }
    FillFieldList();
    ShowFilterText();
}

void CTemplatePropertyView::OnFilter()
{
    const int level = m_frame.SelectedTemplate();
    if (!m_filter->isEnabled() || level < 0 || level >= kLevelCount)
        return;
    PlLevel& record = GetLevelArray()[level];
    // The dialog edits the record's criteria in place, so a copy is kept first; ApplyFilterResult
    // passes it on as the old filter.
    const CCriteriaObject kept = record.GetCriteria();
    CCriteriaDialog dialog(&record.GetCriteria(), record.GetName().c_str(), this,
                           CFormulaEditorServices{[this] { return m_frame.SelectedTemplate(); }});
    dialog.SetFilterOn(record.IsFilterOn());
    if (dialog.exec() == QDialog::Accepted)
        ApplyFilterResult(level, kept, dialog.IsFilterOn());
}

void CTemplatePropertyView::ApplyFilterResult(int level, const CCriteriaObject& kept, bool filterOn)
{
    if (level < 0 || level >= kLevelCount)
        return;
    PlLevel& record = GetLevelArray()[level];
    // The hooks and the rowset close run for every accepted dialog, even when the filter ends up
    // off or empty. Only a filter that is on and has an expression goes on to the engine.
    m_frame.MarkXmlPreviewOutOfDate();
    m_frame.SetProfileModified();
    m_frame.CloseTableRowset();
    record.SetFilterOn(filterOn);
    ShowFilterText();
    CCriteriaObject& criteria = record.GetCriteria();
    if (criteria.GetExpression().empty() || !record.IsFilterOn())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CReportDB& app = m_frame.ApplicationFields();
    // Criteria without a name get a new one from NewGuidName and are passed as a new filter with
    // no old one. Named criteria are passed with the kept copy as their old version.
    if (criteria.GetName().empty()) {
        criteria.SetName(NewGuidName());
        app.ApplyFilterChange(nullptr, &criteria);
    } else {
        app.ApplyFilterChange(&kept, &criteria);
    }
    // The wait cursor covers both the filter change and the evaluation of the template's work
    // table.
    m_frame.EvaluateTemplateFilter(level);
    QApplication::restoreOverrideCursor();
}

void CTemplatePropertyView::OnHelp()
{
    // A help context of 0 falls back to the pane's own topic.
    const unsigned context = GetCurrentHelpContext();
    ShowHelpTopic(context ? context : kHelpTopic);
}

bool CTemplatePropertyView::CanCopy() const
{
    // Copy is offered only from the filter box, when it has focus and a selection; the field list
    // is never copied.
    return m_filterText->hasFocus() && m_filterText->textCursor().hasSelection();
}

void CTemplatePropertyView::OnCopy()
{
    if (CanCopy())
        m_filterText->copy();
}

// Turns the template's filter off when it is on but its expression is empty, or when its criteria
// fail Validate against the current field table. This can happen after Edit or Delete have changed
// that table.
void CTemplatePropertyView::CheckTemplateFilter(int level)
{
    if (level < 0 || level >= kLevelCount)
        return;
    PlLevel& record = GetLevelArray()[level];
    if (!record.IsFilterOn())
        return;
    const CCriteriaObject& criteria = record.GetCriteria();
    if (criteria.GetExpression().empty() || !criteria.Validate(&m_frame.ApplicationFields()))
        record.SetFilterOn(false);
}

} // namespace tarnwick
