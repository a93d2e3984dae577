/*
 * Shows one page of a stack under a tab strip. Page 0 is a blank widget and child i sits at page
 * i+1, so the five children keep fixed pages while the strip is rebuilt for each mode. Each tab
 * stores its child index as tab data, and that is how a tab finds its page. SelectTab is the one
 * place that changes the shown page, counts switches and emits the child signals, and BuildTabs,
 * SwitchMode and OnTabChange all go through it. m_building mutes the strip's own currentChanged
 * while the code moves the selection itself.
 */
#include "app/MainView.h"

#include "app/ViewHost.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "inputui/GViewWnd.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

// One tab: the resource string that labels it and the Child index stored as its tab data.
struct TabDef {
    unsigned stringId;
    int child;
};

// Tabs by mode.
constexpr TabDef kInputTabs[] = {{214, CKestraView::kReport}, {215, CKestraView::kTable},
                                 {216, CKestraView::kTemplateProperties}};
constexpr TabDef kOutputTabs[] = {{216, CKestraView::kElementProperties}, {217, CKestraView::kBrowse}};

// Object names of the five children, in Child order; SetChild gives a replacement the same name as
// the slot it fills.
constexpr int kChildIds[CKestraView::kChildCount] = {59649, 59650, 59651, 59652, 59653};

// The report view; it makes the report document and becomes the program's report view.
QWidget* NewReportView(QWidget* parent)
{
    auto* view = new CGViewWnd(nullptr, parent);
    view->OnInitialUpdate();
    return view;
}

} // namespace

CKestraView::CKestraView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KestraView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QString::number(kTabControlId));
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);

    // The page area hosts the child views (and the trap bar, which lays itself out in it).
    SetViewHostWnd(m_stack);
    auto* empty = new QWidget(m_stack);
    m_stack->addWidget(empty); // shown while no tab is selected
    for (int i = 0; i < kChildCount; ++i) {
        // Only the report slot gets a real view here; the others are blank placeholders until
        // SetChild replaces them.
        QWidget* child = i == kReport ? NewReportView(m_stack) : new QWidget(m_stack);
        child->setObjectName(QString::number(kChildIds[i]));
        m_children[static_cast<std::size_t>(i)] = child;
        m_stack->addWidget(child);
    }
    connect(m_tabs, &QTabBar::currentChanged, this, &CKestraView::OnTabChange);
}

void CKestraView::SetChild(int index, QWidget* child)
{
    // An out-of-range index or a null child leaves the slot unchanged.
    if (index < 0 || index >= kChildCount || !child)
        return;
    QWidget*& slot = m_children[static_cast<std::size_t>(index)];
    // Read before the swap, because removing the shown widget makes the stack show another page.
    const bool current = m_stack->currentWidget() == slot;
    child->setObjectName(QString::number(kChildIds[index]));
    // Inserting at the old widget's position before removing it keeps every child on page index+1;
    // the old widget is deleted once pending events are handled.
    m_stack->insertWidget(m_stack->indexOf(slot), child);
    m_stack->removeWidget(slot);
    slot->deleteLater();
    slot = child;
    if (current)
        m_stack->setCurrentWidget(child);
}

QWidget* CKestraView::ChildAt(int index) const
{
    return index >= 0 && index < kChildCount ? m_children[static_cast<std::size_t>(index)] : nullptr;
}

int CKestraView::TabCount() const { return m_tabs->count(); }

int CKestraView::childOfTab(int tab) const
{
    if (tab < 0 || tab >= m_tabs->count())
        return -1;
    return m_tabs->tabData(tab).toInt();
}

ChildView CKestraView::CurrentChildView() const
{
    switch (m_curChild) {
    case kReport:
        return ChildView::Report;
    case kTable:
        return ChildView::Table;
    case kElementProperties:
        return ChildView::ElementProperties;
    case kTemplateProperties:
        return ChildView::TemplateProperties;
    case kBrowse:
        return ChildView::Browse;
    default:
        return ChildView::None;
    }
}

void CKestraView::BuildTabs(int mode)
{
    if (mode != 0 && mode != 1)
        return;
    // Removing and adding tabs makes QTabBar emit currentChanged; the flag keeps OnTabChange from
    // taking that for a user's pick.
    m_building = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    const auto add = [this](const TabDef& def) {
        const std::string text = LoadResString(def.stringId);
        if (text.empty())
            return; // a tab without its text is left out
        const int index = m_tabs->addTab(cp1252::toQString(text));
        m_tabs->setTabData(index, def.child);
    };
    if (mode == 0)
        for (const TabDef& def : kInputTabs)
            add(def);
    else
        for (const TabDef& def : kOutputTabs)
            add(def);
    // No tab is left selected, and neither the shown page nor m_curChild changes here.
    m_tabs->setCurrentIndex(-1);
    m_building = false;
    // The strip changed under the shown child: the current tab is the one that shows it.
    m_curTab = -1;
    // If the shown child has a tab on the new strip, m_curTab points at it (the last match wins);
    // otherwise it stays -1.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (childOfTab(i) == m_curChild)
            m_curTab = i;
}

void CKestraView::SelectTab(int tab)
{
    // An out-of-range tab means none: childOfTab(-1) gives -1 and the blank page 0 is shown.
    if (tab < 0 || tab >= m_tabs->count())
        tab = -1;
    const int newChild = childOfTab(tab);
    if (newChild == m_curChild && tab == m_curTab)
        return;
    m_curTab = tab;
    m_building = true;
    m_tabs->setCurrentIndex(tab);
    m_building = false;
    // Another tab for the same child only moves the strip: no switch is counted and no signal is
    // emitted.
    if (newChild == m_curChild)
        return;
    m_curChild = newChild;
    ++m_childSwitches;
    // Child n is page n+1, so kBrowse (4) shows page 5.
    m_stack->setCurrentIndex(newChild < 0 ? 0 : newChild + 1);
    if (newChild == kBrowse) {
        ++m_browseRebuilds;
        emit browseViewShown();
    }
    emit currentChildChanged(newChild);
}

void CKestraView::SwitchMode(int oldMode, int newMode, int tab)
{
    if (oldMode != newMode) {
        (oldMode == 0 ? m_lastInputTab : m_lastOutputTab) = m_curTab < 0 ? 0 : m_curTab;
        // This sets m_curChild to -1, so BuildTabs finds no current tab and the SelectTab below
        // always switches the page.
        SelectTab(-1);
        BuildTabs(newMode);
        if (tab < 0)
            tab = newMode == 0 ? m_lastInputTab : m_lastOutputTab;
    } else if (tab < 0) {
        return;
    }
    SelectTab(tab);
}

void CKestraView::OnTabChange(int index)
{
    if (m_building)
        return;
    if (m_editing && m_editing()) {
        // No tab change while a template is edited.
        m_building = true;
        // The strip goes back to the tab still shown; the muting keeps this from coming back here.
        m_tabs->setCurrentIndex(m_curTab);
        m_building = false;
        return;
    }
    SelectTab(index);
    // Emitted after every click that is let through, whether or not SelectTab switched the page.
    emit tabChangedByUser();
}

} // namespace tarnwick
