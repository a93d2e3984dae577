// The report view's commands: their actions, enabling, fonts, green bars and
// the selection's status text.

#include "inputui/GViewWnd.h"

#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/FontDlg.h"
#include "engine/LevelArray.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "engine/TableField.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapFieldNames.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

// Ids of the resource strings the selection status loads: separate labels for one field or
// template and for several, and the name shown for an untitled one.
constexpr unsigned kFields = 3200, kField = 3201, kTemplates = 3202, kTemplate = 3203, kUntitled = 2019;

// One command: its id, its menu text with an optional key hint after a tab, and the shortcut that
// is actually bound.
struct CommandDef {
    int id;
    const char* text;
    QKeySequence key;
};

} // namespace

// Builds one QAction per definition, keyed by id in m_actions, and connects each to its handler.
// Entries with empty text have no menu label and are reached by their shortcut or by id through
// HandleCommand.
void CGViewWnd::MakeActions()
{
    using namespace reportcmd;
    const CommandDef defs[] = {
        {kFont, "&Font...", {}},
        {kResizeFont, "&Resize Font to Display Width", {}},
        {kGreenbar, "&Greenbar", {}},
        {kGreenbarHidden, "", {}},
        {kCopy, "&Copy\tCtrl+C", {}},
        {kEditCopy, "&Copy\tCtrl+C", {}},
        {kGoToPage, "Goto &Page...\tF5", QKeySequence(Qt::Key_F5)},
        {kNextBookmark, "Goto Next &Bookmark\tF2", QKeySequence(Qt::Key_F2)},
        {kToggleBookmark, "&Toggle Bookmark\tCtrl+F2", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {kPreviousBookmark, "", QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        {kRemoveBookmarks, "", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2)},
        {kNewTemplate, "&New template...", {}},
        {kEditSelectedTemplate, "", {}},
        {kEditTemplate, "&Edit template...", {}},
        {kEditField, "&Edit field...", {}},
        {kVerify, "&Verify\tCtrl+F8", {}},
        {kPreviousPage, "", {}},
        {kNextPage, "", {}},
        {kPrint, "&Print...\tCtrl+P", {}},
        {kPrintDirect, "", {}},
        {kPrintPreview, "Print Pre&view", {}},
        {kPageSetup, "Page Setup", {}},
        {kPrintSetup, "", {}},
    };
    for (const CommandDef& def : defs) {
        QString text = QString::fromLatin1(def.text);
        // Only the text before the tab becomes the label. "&Copy\tCtrl+C" shows as "&Copy", and
        // since its key is empty, Ctrl+C is not bound here.
        text = text.left(text.indexOf(QLatin1Char('\t')) < 0 ? text.size() : text.indexOf(QLatin1Char('\t')));
        auto* action = new QAction(text, this);
        action->setData(def.id);
        action->setObjectName(QString::number(def.id));
        // Only keyed actions are added to the widget, so their shortcuts fire while the view or
        // one of its children has focus.
        if (!def.key.isEmpty()) {
            action->setShortcut(def.key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        m_actions[def.id] = action;
    }
    // Connecting with this as context ties each connection to the view's lifetime.
    auto on = [this](int id, auto&& slot) {
        connect(m_actions[id], &QAction::triggered, this, std::forward<decltype(slot)>(slot));
    };
    on(kFont, [this] { OnFont(); });
    on(kResizeFont, [this] { OnResizeFontToWidth(); });
    on(kGreenbar, [this] { OnGreenbar(); });
    on(kGreenbarHidden, [this] { OnGreenbar(); });
    on(kGoToPage, [this] { OnGoToPage(); });
    on(kNextBookmark, [this] { OnNextBookmark(true); });
    on(kPreviousBookmark, [this] { OnNextBookmark(false); });
    on(kToggleBookmark, [this] { OnToggleBookmark(); });
    on(kRemoveBookmarks, [this] { OnRemoveBookmarks(); });
    on(kPreviousPage, [this] { OnPreviousPage(); });
    on(kNextPage, [this] { OnNextPage(); });
    on(kPrint, [this] { OnPrint(); });
    on(kPrintDirect, [this] { OnPrint(true); });
    on(kPrintPreview, [this] { OnPrintPreview(); });
    on(kPageSetup, [this] { OnPageSetup(); });
    on(kPrintSetup, [this] { OnPrintSetup(); });
    on(kNewTemplate, [this] { OnNewTemplate(); });
    on(kEditSelectedTemplate, [this] { OnEditSelectedTemplate(); });
    on(kEditTemplate, [this] { OnEditTemplateAtSelection(); });
    on(kEditField, [this] { OnEditFieldAtSelection(); });
    on(kVerify, [this] { OnVerify(); });
    on(kCopy, [this] { OnCopy(); });
    on(kEditCopy, [this] { OnCopy(); });
    // Only kGreenbar is checkable; kGreenbarHidden runs the same handler with no check mark.
    // UpdateCommands sets the check from the document.
    m_actions[kGreenbar]->setCheckable(true);
    // This must come after every action is created, because UpdateCommands dereferences
    // m_actions[kGreenbar] directly.
    UpdateCommands();
}

// Null for an id the view has no action for, such as kFind, which the context menu then takes from
// the frame.
QAction* CGViewWnd::Action(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CGViewWnd::OnUpdate()
{
    // The template tree's selection decides which templates are shown: that
    // one alone, or all when none is selected. While the trap bar edits, it
    // shows its own template alone and keeps the display to itself.
    if (!IsTemplateEditing()) {
        const int selected = SelectedTemplate();
        CLevelArray& levels = GetLevelArray();
        // A selection outside 0..kLevelCount-1 counts as none, so every template becomes visible.
        for (int i = 0; i < kLevelCount; ++i)
            levels[i].SetVisible(selected < 0 || selected >= kLevelCount || i == selected);
        levels.ResetRelationCache();
    }
    if (HasReport())
        RefreshTemplates();
    else
        OnReportClosed(); // nothing of a closed report stays on the screen
    viewport()->update();
    UpdateCommands();
    // Pane 1 holds the selection text that ShowSelectionStatus writes, so it is cleared here.
    SetStatus(1, QString());
}

std::unique_ptr<QMenu> CGViewWnd::CreateContextMenu()
{
    using namespace reportcmd;
    // Refreshes the enabled states before the menu shows the shared actions.
    UpdateCommands();
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("54"));
    // Find and Find Next are the window's: it searches whichever view is active.
    const int entries[] = {kFont,     kResizeFont,   kGreenbar,       0, kCopy, 0, kFind,        kFindNext,
                           kGoToPage, kNextBookmark, kToggleBookmark, 0, kNewTemplate, kEditTemplate, kEditField,
                           kVerify};
    // A 0 adds a separator. Any other id uses the view's own action first, then the frame's window
    // command, and is skipped when neither exists.
    for (int id : entries) {
        if (id == 0) {
            menu->addSeparator();
        } else if (QAction* action = Action(id)) {
            menu->addAction(action);
        } else if (QAction* windows = m_frame ? m_frame->WindowCommand(id) : nullptr) {
            menu->addAction(windows);
        }
    }
    return menu;
}

void CGViewWnd::contextMenuEvent(QContextMenuEvent* event)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    // From the keyboard the menu opens at the centre of the window.
    menu->exec(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos());
}

// Returns true for every id the view owns, even when the action is disabled and does not fire, so
// the caller does not pass the command on. Returns false only for unknown ids.
bool CGViewWnd::HandleCommand(int id)
{
    QAction* action = Action(id);
    if (!action)
        return false;
    UpdateCommands();
    if (action->isEnabled())
        action->trigger();
    return true;
}

// Same lookup as HandleCommand; when false is returned, enabled and checked are left untouched.
bool CGViewWnd::CommandState(int id, bool& enabled, bool& checked)
{
    QAction* action = Action(id);
    if (!action)
        return false;
    UpdateCommands();
    enabled = action->isEnabled();
    checked = action->isChecked();
    return true;
}

void CGViewWnd::UpdateCommands()
{
    using namespace reportcmd;
    const bool report = HasReport();
    auto enable = [this](int id, bool on) {
        if (QAction* a = Action(id))
            a->setEnabled(on);
    };
    enable(kFont, true);
    for (int id : {kResizeFont, kGoToPage, kNextBookmark, kToggleBookmark, kPreviousBookmark, kRemoveBookmarks})
        enable(id, report);
    enable(kGreenbar, report);
    enable(kGreenbarHidden, report);
    // m_doc is dereferenced with no null check, so the view needs a document before this runs.
    m_actions[kGreenbar]->setChecked(m_doc->GetUseGreenBar());
    for (int id : {kPrint, kPrintDirect, kPrintPreview})
        enable(id, report && !m_previewActive);
    enable(kPageSetup, true);
    enable(kPrintSetup, true);
    // Pages are numbered from 1.
    enable(kPreviousPage, report && m_topPage > 1);
    // Next page stays enabled while page counting is unfinished, even on the last counted page.
    enable(kNextPage, report && (!m_doc->IsCountingFinished() || m_topPage < m_doc->GetPageCount()));
    // A template opens in the trap bar only while none is edited, no build
    // reads the templates and a report gives samples.
    const bool canEdit = report && !IsTemplateEditing() && !IsEngineBusy() && m_frame;
    enable(kNewTemplate, canEdit);
    enable(kEditSelectedTemplate, canEdit && SelectedTemplate() >= 0);
    // Hit collection locks the page cache and walks the selection, so it runs only when editing is
    // possible and no verify is busy. Otherwise the empty hits disable Edit template and Edit
    // field.
    const ReportHits hits = canEdit && !IsVerifyBusy() ? CollectHitsUnderSelection() : ReportHits();
    enable(kEditTemplate, !hits.templates.empty());
    enable(kEditField, !hits.fields.empty());
    enable(kVerify, OnUpdateVerify());
    enable(kCopy, report);
    enable(kEditCopy, report);
}

// Adds to hits without duplicates; line numbers are 1-based.
void CGViewWnd::CollectHitsAtLine(int page, int line, int column, int width, ReportHits& hits)
{
    const PlPage* p = Cache().GetPage(page);
    if (!p || p->GetLineCount() <= 0 || line < 1 || line > p->GetLineCount())
        return;
    const PlLine* pl = p->GetLine(line);
    if (!pl)
        return;
    // Without a multi-column region every line is one column.
    const CLevelArray& levels = GetLevelArray();
    for (int i = 0; i < kLevelCount; ++i)
        if (levels[i].IsVisible() && pl->GetLevelLine(i, 0) < levels[i].GetNoOfLines()
            && std::find(hits.templates.begin(), hits.templates.end(), i) == hits.templates.end())
            hits.templates.push_back(i);
    // Templates are collected even without a column range; fields need column >= 0 and width > 0.
    if (column < 0 || width <= 0)
        return;
    for (int s = 0; s < pl->GetSegmentCount(); ++s) {
        int start = 0, length = 0;
        // A segment counts only when it covers the whole range. A segment starting at 10 with
        // length 5 covers 10..14: column 11 width 3 passes (14 is not above 15), but column 12
        // width 4 is skipped (16 > 15).
        if (!pl->GetSegment(s, start, length) || start > column || start + length < column + width)
            continue;
        if (const CTableField* f = pl->GetSegmentField(s);
            f && std::find(hits.fields.begin(), hits.fields.end(), f) == hits.fields.end())
            hits.fields.push_back(f);
    }
}

// Empty when nothing is selected or the selection spans more than one page.
ReportHits CGViewWnd::CollectHitsUnderSelection()
{
    ReportHits hits;
    PBox box = m_doc->GetSelection();
    if (box.IsEmpty())
        return hits;
    box.Normalize();
    if (box.startPage != box.endPage)
        return hits;
    // Columns are inclusive, so left 3 and right 7 give width 5.
    const int width = box.rightColumn - box.leftColumn + 1;
    // The lock covers every line's lookup, since CollectHitsAtLine reads the cache without
    // locking.
    std::lock_guard guard(PageCacheLock());
    for (int l = box.startLine; l <= box.endLine; ++l) {
        ReportHits line;
        CollectHitsAtLine(box.startPage, l, box.leftColumn, width, line);
        if (l == box.startLine) {
            hits = std::move(line);
            continue;
        }
        // Only what every line of the selection hits counts.
        std::erase_if(hits.templates, [&](int t) {
            return std::find(line.templates.begin(), line.templates.end(), t) == line.templates.end();
        });
        std::erase_if(hits.fields, [&](const CTableField* f) {
            return std::find(line.fields.begin(), line.fields.end(), f) == line.fields.end();
        });
    }
    return hits;
}

void CGViewWnd::ShowSelectionStatus()
{
    const ReportHits hits = CollectHitsUnderSelection();
    const CLevelArray& levels = GetLevelArray();
    CTrapBar* bar = GetTrapBar();
    const QString untitled = cp1252::toQString(LoadResString(kUntitled));
    QString text;
    QStringList names;
    // Fields come first. With the trap bar open, a template hit shows the bar session's name
    // instead of the hit templates' names.
    if (!hits.fields.empty()) {
        for (const CTableField* f : hits.fields) {
            // A field the bar named by its place has no name of its own yet.
            const bool placeName = bar && f->IsReal()
                && !HasOwnName(static_cast<const CRealField*>(f), bar->Session().StartIndex());
            names << (placeName ? untitled : cp1252::toQString(f->GetName()));
        }
        text = cp1252::toQString(LoadResString(hits.fields.size() == 1 ? kField : kFields)) + names.join(", ");
    } else if (bar && !hits.templates.empty()) {
        const std::string& name = bar->Session().NameText();
        text = cp1252::toQString(LoadResString(kTemplate)) + (name.empty() ? untitled : cp1252::toQString(name));
    } else if (!hits.templates.empty()) {
        for (int t : hits.templates)
            names << cp1252::toQString(levels[t].GetName());
        text = cp1252::toQString(LoadResString(hits.templates.size() == 1 ? kTemplate : kTemplates))
            + names.join(", ");
    }
    SetStatus(1, text);
    if (bar)
        ShowTopPage();
}

void CGViewWnd::OnFont()
{
    // Fixed fonts only: the report's columns must stay in line.
    CFontDlg dialog(this, true);
    // The face the report shows: the stored one, or what stands in for it
    // when the machine lacks it or it is not fixed-pitch.
    dialog.SetCurrentFont(QFontInfo(m_font).family(), m_doc->GetFontPoints());
    if (dialog.exec() != QDialog::Accepted || dialog.GetFaceName().isEmpty())
        return;
    const int points = dialog.GetPointSize();
    // A point size of 0 or less keeps the document's current size.
    ApplyFont(dialog.GetFaceName(), points > 0 ? points : m_doc->GetFontPoints());
    setFocus();
}

// Tries the sizes in ascending order and keeps the largest one that still fits. For example, if 10
// fits and 11 needs a scroll range, it goes back to 10. If 6 already overflows it stays at 6; if
// 20 fits it stays at 20.
void CGViewWnd::OnResizeFontToWidth()
{
    const QString face = QString::fromStdString(m_doc->GetFontFace());
    const int sizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20};
    int previous = 0;
    for (int size : sizes) {
        ApplyFont(face, size);
        // A scroll maximum of 0 or 1 still counts as fitting.
        if (horizontalScrollBar()->maximum() > 1) {
            // The widest line no longer fits: back to the size before.
            if (previous)
                ApplyFont(face, previous);
            return;
        }
        previous = size;
    }
}

} // namespace tarnwick
