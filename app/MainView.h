#pragma once
// The main window's central view: a tab strip over five child views, of which
// one shows. Input mode offers Report, Table and Properties; output mode
// Properties and Browse. Each mode remembers its last tab.

#include "app/CommandRules.h"

#include <QWidget>

#include <array>
#include <functional>

class QTabBar;
class QStackedWidget;

namespace tarnwick {

class CKestraView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabControlId = 103;
    enum Child { kReport = 0, kTable = 1, kElementProperties = 2, kTemplateProperties = 3, kBrowse = 4, kChildCount };

    explicit CKestraView(QWidget* parent = nullptr);

    // The frame's template-editing flag: while it is set a click on a tab changes nothing.
    void SetEditingQuery(std::function<bool()> editing) { m_editing = std::move(editing); }

    // Puts a child view in place of the empty one of that index (the report,
    // table, property and preview views come with their own parts of the program).
    void SetChild(int index, QWidget* child);
    QWidget* ChildAt(int index) const;

    void BuildTabs(int mode);
    void SelectTab(int tab);
    void SwitchMode(int oldMode, int newMode, int tab);
    // After a profile is loaded in input mode the output mode starts at its first tab again.
    void ForgetLastOutputTab() { m_lastOutputTab = 0; }

    int CurrentTab() const { return m_curTab; }
    int TabCount() const;
    // The child index of the current tab, -1 when none.
    int CurrentChild() const { return m_curChild; }
    ChildView CurrentChildView() const;
    int LastInputTab() const { return m_lastInputTab; }
    int LastOutputTab() const { return m_lastOutputTab; }
    QTabBar* TabBar() const { return m_tabs; }
    // How often a child was shown (selecting the tab already shown does nothing).
    int ChildSwitches() const { return m_childSwitches; }
    // The preview was marked for rebuilding this many times.
    int BrowseRebuildRequests() const { return m_browseRebuilds; }

signals:
    // The user picked another tab: the other views update.
    void tabChangedByUser();
    // The shown child changed.
    void currentChildChanged(int child);
    // The preview tab was shown: it must rebuild.
    void browseViewShown();

private:
    void OnTabChange(int index);
    int childOfTab(int tab) const;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::array<QWidget*, kChildCount> m_children{};
    int m_curTab = -1;
    int m_curChild = -1;
    int m_lastInputTab = 0;
    int m_lastOutputTab = 0;
    bool m_building = false;
    int m_childSwitches = 0;
    int m_browseRebuilds = 0;
    std::function<bool()> m_editing;
};

} // namespace tarnwick
