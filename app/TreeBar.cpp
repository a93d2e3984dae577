/*
 * Docks the element tree and the template tree in one bar and shows only one of them at a time:
 * mode 0 shows the template tree, mode 1 the element tree. A selection in either tree comes out as
 * the bar's selectionChanged. The bar remembers its docked size from the user's resizing and from
 * AdjustDockedSize, which applies it through the main window.
 */
#include "app/TreeBar.h"

#include "app/ProgramSettings.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeCtrlEx.h"
#include "outputui/ElementTreeCtrl.h"

#include <QMainWindow>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {

namespace {

// The Base role is what the tree paints its item area with, so this colours the tree's background.
void setBackground(QTreeView* tree, const QColor& color)
{
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, color);
    tree->setPalette(palette);
}

} // namespace

CTreeBar::CTreeBar(QWidget* parent) : QDockWidget(tr("Tree"), parent)
{
    setObjectName(QString::number(kId));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);

    // A third of the frame's size, as the bar starts.
    const QSize frame = parent ? parent->size() : QSize(600, 440);
    // For example, a 600 by 440 frame gives 200 by 146; the floor of 1 keeps a tiny frame from
    // giving an empty size.
    m_docked = QSize(std::max(1, frame.width() / 3), std::max(1, frame.height() / 3));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 6, 6, 6);
    m_elementTree = new CElementTreeCtrl(body);
    m_elementTree->setObjectName(QString::number(kElementTreeId));
    m_templateTree = new CTemplateTreeCtrl(body);
    m_templateTree->setObjectName(QString::number(kTemplateTreeId));
    setBackground(m_elementTree, programsettings::ElementTreeColor());
    setBackground(m_templateTree, programsettings::TemplateTreeColor());
    layout->addWidget(m_elementTree);
    layout->addWidget(m_templateTree);
    setWidget(body);

    // Only a new current item is reported; losing the current item is not.
    connect(m_templateTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            emit selectionChanged();
    });
    // The element tree tells every move, to none as well: the Properties tab
    // shows what the tree highlights, nothing included.
    connect(m_elementTree, &CElementTreeCtrl::elementSelectionChanged, this, &CTreeBar::selectionChanged);
    // Starts in mode 0, with the template tree shown.
    SetMode(0);
}

void CTreeBar::SetMode(int mode)
{
    // Any other mode is ignored, leaving the shown tree as it was.
    if (mode != 0 && mode != 1)
        return;
    m_mode = mode;
    m_elementTree->setVisible(mode == 1);
    m_templateTree->setVisible(mode == 0);
}

QTreeView* CTreeBar::VisibleTree() const
{
    return m_mode == 1 ? static_cast<QTreeView*>(m_elementTree) : static_cast<QTreeView*>(m_templateTree);
}

void CTreeBar::AdjustDockedSize(int dx, int dy)
{
    // The change is applied only along the dock's resizable direction: docked left or right the
    // width counts, otherwise the height. For example, a width of 200 with dx -50 becomes 150, and
    // a result below 1 becomes 1.
    m_docked = QSize(std::max(1, m_docked.width() + dx), std::max(1, m_docked.height() + dy));
    if (auto* frame = qobject_cast<QMainWindow*>(parentWidget())) {
        const Qt::DockWidgetArea area = frame->dockWidgetArea(this);
        const bool vertical = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        frame->resizeDocks({this}, {vertical ? m_docked.width() : m_docked.height()},
                           vertical ? Qt::Horizontal : Qt::Vertical);
    }
}

void CTreeBar::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    // The user dragged the dock's splitter: that is the docked size now.
    if (!isFloating() && event->size().isValid())
        m_docked = event->size().expandedTo(QSize(1, 1));
}

} // namespace tarnwick
