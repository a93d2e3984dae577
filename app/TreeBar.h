#pragma once
// The dockable bar at the left of the main window holding the program's two
// trees: the template tree (input mode) and the element tree (output mode).
// Exactly one of them shows, chosen by the mode. The dock's own splitter
// resizes it; its docked size is kept so that a layout change keeps it.

#include <QDockWidget>

class QTreeView;

namespace tarnwick {

class CElementTreeCtrl;
class CTemplateTreeCtrl;

class CTreeBar : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kId = 32781;
    static constexpr int kElementTreeId = 175;
    static constexpr int kTemplateTreeId = 176;

    explicit CTreeBar(QWidget* parent);

    // 0 shows the template tree, 1 the element tree; other values change nothing.
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    CElementTreeCtrl* ElementTree() const { return m_elementTree; }
    CTemplateTreeCtrl* TemplateTree() const { return m_templateTree; }
    QTreeView* VisibleTree() const;

    // The docked size grows by the deltas; each side stays at least 1 pixel.
    void AdjustDockedSize(int dx, int dy);
    QSize DockedSize() const { return m_docked; }

signals:
    // A tree's selection changed to a new item: the views follow it.
    void selectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CElementTreeCtrl* m_elementTree = nullptr;
    CTemplateTreeCtrl* m_templateTree = nullptr;
    int m_mode = 0;
    QSize m_docked;
};

} // namespace tarnwick
