// The table view's commands that open dialogs and change the fields or the
// filter behind the table: each works on the shown template and, where it
// needs a field, on the field of the current cell's column, then rebuilds,
// re-filters or reopens the table as the change needs.

#include "outputui/TableView.h"

#include "buildengine/WorkTableRename.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/WorkFiles.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/FieldUpkeep.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LevelTypes.h"
#include "engine/LookupField.h"
#include "engine/PlLevel.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/CriteriaDialog.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldSheetApply.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/HideColumnsDialog.h"
#include "outputui/OutputFrame.h"
#include "outputui/SelectAddressBlockDialog.h"
#include "outputui/SelectVfDialog.h"
#include "outputui/TablePrint.h"
#include "dialogbase/PrintJob.h"
#include "outputui/TableViewHost.h"

#include <QApplication>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace tarnwick {

namespace {

bool IsTemplate(int level) { return level >= 0 && level < kLevelCount; }

} // namespace

// The font dialog offers no text colour: the grid keeps the window's text colour.
void CTableView::OnFont()
{
    // The dialog starts from the current table font; cancelling leaves the font and the grid
    // untouched.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_font, this);
    if (!ok)
        return;
    // Painting stays off while the font and the columns change, so the grid never shows the new
    // font with widths worked out for the old one.
    setUpdatesEnabled(false);
    SetTableFont(font);
    // Column widths are stored in whole characters, so they are set up again after the character
    // width changes: a 20-character field at 7 pixels per character is 140 pixels, and at 9 it
    // becomes 180.
    SetupColumns();
    setUpdatesEnabled(true);
    viewport()->update();
}

void CTableView::OnShowHideColumn()
{
    // The dialog edits the hidden flags of the shown template's fields directly in the field
    // table; only an accepted dialog marks the profile and rebuilds the columns from the visible
    // fields.
    CHideDialog dialog(this, &m_fields, m_level);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_host.SetProfileModified();
    SetupColumns();
    viewport()->update();
}

void CTableView::OnAddCalculatedField()
{
    // A new field needs a real template level for its sheet and for SetLevel.
    if (!IsTemplate(m_level))
        return;
    CCalcFieldStyleDlg style(this);
    if (style.exec() != QDialog::Accepted)
        return;
    std::unique_ptr<CTableField> made;
    // Only the formula and lookup styles make a field; any other style returns before a sheet
    // opens.
    if (style.m_style == kStyleFormula)
        made = std::make_unique<CFormulaField>("", 0, 20, 0, true);
    else if (style.m_style == kStyleLookup)
        made = std::make_unique<CLookupField>("", 0, 20, 0, true);
    else
        return;
    // The new field starts visible, at column -1, 20 characters wide, matching the width given to
    // the table field.
    CDisplayField field(std::move(made));
    field.SetHidden(false);
    field.SetColumn(-1);
    field.SetDisplayWidth(20);
    // The editor services get a copy of the level, so the lambda does not depend on m_level after
    // this point.
    const int level = m_level;
    CFieldPropertiesSheet sheet(&field, this, 0, false, m_fields, nullptr, 0, &m_frame.ElementTree(),
                                CFormulaEditorServices{[level] { return level; }});
    if (sheet.exec() == QDialog::Accepted) {
        // The level is set only after acceptance and before the sheet is applied.
        field.SetLevel(level);
        // Unlike OnProperties, no existing display field is passed here.
        const FieldSheetResult result = ApplyFieldSheet(sheet, nullptr, m_host.FieldChangeHost());
        if (result.fieldChanged) {
            m_host.SetProfileModified();
            SetupColumns();
        }
        // The element views are refreshed only when data item mappings changed, whether or not the
        // field itself did.
        if (result.mappingsChanged)
            m_frame.OnElementsChanged();
    }
    // The grid repaints even when the sheet was cancelled.
    viewport()->update();
}

void CTableView::OnCalculatedFields()
{
    // The dialog gets callbacks so it can set up the columns and mark the profile modified itself
    // while it runs.
    CObjectListContext context{&m_fields, &m_frame.ElementTree(), m_level, [this] { SetupColumns(); },
                               [this] { m_host.SetProfileModified(); }};
    const int level = m_level;
    CSelectVfDialog dialog(context, this, m_host.FieldChangeHost(), CFormulaEditorServices{[level] { return level; }});
    dialog.exec();
    // However the dialog closed, the filter is evaluated again and the query reopened, because the
    // calculated fields it depends on may have changed.
    ReapplyFilter(true);
    SetupColumns();
}

void CTableView::OnAddressBlocks()
{
    CObjectListContext context{&m_fields, &m_frame.ElementTree(), m_level, [this] { SetupColumns(); },
                               [this] { m_host.SetProfileModified(); }};
    CSelectAddressBlockDialog dialog(context, this);
    // Only an accepted dialog re-filters; the columns are set up again either way.
    if (dialog.exec() == QDialog::Accepted)
        ReapplyFilter(true);
    SetupColumns();
}

void CTableView::OnFilter()
{
    if (!IsTemplate(m_level))
        return;
    PlLevel& record = GetLevelArray()[m_level];
    // The dialog edits the record's criteria in place, so a copy of the old criteria is kept for
    // ApplyFilterChange.
    const CCriteriaObject kept = record.GetCriteria();
    const int level = m_level;
    CCriteriaDialog dialog(&record.GetCriteria(), record.GetName().c_str(), this,
                           CFormulaEditorServices{[level] { return level; }});
    // The dialog starts from the template's current on or off state.
    dialog.SetFilterOn(record.IsFilterOn());
    if (dialog.exec() == QDialog::Accepted)
        ApplyFilterChange(kept, dialog.IsFilterOn());
}

void CTableView::ApplyFilterChange(const CCriteriaObject& kept, bool filterOn)
{
    PlLevel& record = GetLevelArray()[m_level];
    m_host.MarkXmlPreviewOutOfDate();
    m_host.SetProfileModified();
    // The rowset closes before the filter changes and is evaluated, and it opens again at the end.
    CloseRowset();
    record.SetFilterOn(filterOn);
    CCriteriaObject& criteria = record.GetCriteria();
    // Switched off, the whole table shows without evaluating anything.
    if (!criteria.GetExpression().empty() && record.IsFilterOn()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // A criteria object without a name is new: it gets a generated name and is applied with no
        // old criteria; a named one replaces the kept copy.
        if (criteria.GetName().empty()) {
            criteria.SetName(NewGuidName());
            m_fields.ApplyFilterChange(nullptr, &criteria);
        } else {
            m_fields.ApplyFilterChange(&kept, &criteria);
        }
        m_host.EvaluateTemplateFilter(m_level);
        QApplication::restoreOverrideCursor();
    }
    // The query reopens whether or not a filter was evaluated.
    OpenTableQuery();
    viewport()->update();
}

void CTableView::OnDeleteField()
{
    const auto cell = CurrentCell();
    // The field comes from the current cell's column; with no current cell or no field behind it,
    // nothing happens.
    CDisplayField* display = cell ? GetColumnField(cell->second) : nullptr;
    if (!display || !display->GetField())
        return;
    const std::string name = display->GetField()->GetName();
    // Without the question's text the field goes without asking.
    if (HasResString(tabletext::kDeleteFieldQuestion) &&
        ShowMessage(MB_OKCANCEL | MB_ICONQUESTION, tabletext::kDeleteFieldQuestion, name.c_str()) != IDOK)
        return;
    // The renames in address blocks, data items and filters come with the change.
    m_model.SetColumns({});
    // A null new field makes this a deletion, applied after the model's columns were emptied.
    ApplyFieldChange(m_fields, GetLevelArray(), display, nullptr, m_host.FieldChangeHost());
    m_host.SetProfileModified();
    // When the deletion leaves the work tables out of date, they are rebuilt and the grid stays
    // empty until that job ends, so no re-filtering happens here.
    if (m_fields.AreTablesOutOfDate()) {
        RebuildTables();
        return;
    }
    ReapplyFilter(true);
    SetupColumns();
}

void CTableView::OnProperties()
{
    const auto cell = CurrentCell();
    CDisplayField* display = cell ? GetColumnField(cell->second) : nullptr;
    if (!display || !display->GetField())
        return;
    // The sheet edits a copy; the real display field changes only through ApplyFieldSheet.
    CDisplayField copy(*display, true);
    const int level = m_level;
    CFieldPropertiesSheet sheet(&copy, this, display->GetMaximumWidth(&m_fields), display->AllowsAdvancedPage(),
                                m_fields, &m_fields, -1, &m_frame.ElementTree(),
                                CFormulaEditorServices{[level] { return level; }});
    if (sheet.exec() != QDialog::Accepted)
        return;

    // These values are read before the sheet is applied, because afterwards the table may hold a
    // new object for the field.
    const CTableField& before = *display->GetField();
    const std::string oldName = before.GetName();
    const std::string newName = copy.GetField()->GetName();
    const bool report = before.IsReal();
    const bool calculated = before.IsCalculated();
    const int fieldLevel = before.GetLevel();
    // The model lets go of the old field before the table replaces it.
    if (DisplayFieldsDiffer(display, &copy) != 0)
        m_model.SetColumns({});
    const FieldSheetResult result = ApplyFieldSheet(sheet, display, m_host.FieldChangeHost());
    // A refused change still sets up the columns, since the model may have just been emptied.
    if (result.refused) {
        SetupColumns();
        return;
    }
    const bool changed = result.fieldChanged;
    if (m_fields.AreTablesOutOfDate()) {
        RebuildTables();
    } else {
        // A renamed report field has its work table column renamed in place, with the rowset
        // closed and the model busy; this happens only when a work database connection string
        // exists.
        if (changed && oldName != newName && report) {
            // The report field's column in the work table takes the new name.
            m_model.SetBusy(true);
            CloseRowset();
            if (const std::string connection = GetWorkDbConnectionString(); !connection.empty())
                RenameWorkTableColumn(fieldLevel, oldName, newName, connection);
            m_model.SetBusy(false);
            OpenTableQuery();
        } else if (changed && calculated) {
            ReapplyFilter(true);
        }
        m_model.InvalidateRow();
        // Set up again whatever changed: the table may hold a new object for the field.
        SetupColumns();
        viewport()->update();
    }
    // The element views follow the data items once the table has its new state.
    if (result.mappingsChanged)
        m_frame.OnElementsChanged();
}

int CTableView::Print(QPrinter& printer)
{
    // The table's page setup is applied to the printer, and the job is titled with the window
    // title minus Qt's "[*]" modified marker.
    CTablePrinter table(m_model, m_font, m_host.TablePageSetup());
    table.SetUpPrinter(printer);
    CPrintJob job(printer, window());
    if (!job.Start(window()->windowTitle().remove(QStringLiteral("[*]"))))
        return 0;
    const int pages = table.Print(job, printer);
    // The page breakdown is recorded even when finishing fails, but the count is returned only for
    // a completed job.
    m_printedPages = {pages, table.RowsPerPage(), table.BandStarts()};
    return job.Finish() ? pages : 0;
}

std::unique_ptr<QPrintPreviewDialog> CTableView::MakePrintPreview()
{
    auto preview = std::make_unique<QPrintPreviewDialog>(this);
    preview->setObjectName(QStringLiteral("TablePrintPreview"));
    // This setup gives the dialog's printer its first page layout; each paint request below builds
    // a fresh table printer from the current model, font and page setup.
    CTablePrinter(m_model, m_font, m_host.TablePageSetup()).SetUpPrinter(*preview->printer());
    connect(preview.get(), &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        CTablePrinter table(m_model, m_font, m_host.TablePageSetup());
        table.SetUpPrinter(*printer);
        CPrintJob job(*printer, window(), true);
        if (job.Start(window()->windowTitle().remove(QStringLiteral("[*]"))))
            m_printedPages = {table.Print(job, *printer), table.RowsPerPage(), table.BandStarts()};
        job.Finish();
    });
    return preview;
}

void CTableView::OnPrint()
{
    // The page setup is applied before the print dialog, so the dialog opens with it.
    QPrinter printer(QPrinter::HighResolution);
    CTablePrinter(m_model, m_font, m_host.TablePageSetup()).SetUpPrinter(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Print(printer);
}

void CTableView::OnPrintPreview()
{
    // The preview window is destroyed when exec returns.
    const std::unique_ptr<QPrintPreviewDialog> preview = MakePrintPreview();
    preview->exec();
}

} // namespace tarnwick
