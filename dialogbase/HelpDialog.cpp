/*
 * Implements the base of every dialog. Construction records the application's current help
 * context, SetHelpId replaces it, and the destructor puts the recorded one back. On first show,
 * EnsureInitialized runs OnInitDialog once. That call fits controls and title to the font, records
 * the first size, anchors the OK, Cancel and Help buttons in the resizer and applies the resizable
 * setting. Afterwards resizeEvent lets the resizer move anchored controls, and F1 or a Help button
 * opens the page for m_helpId.
 */
#include "dialogbase/HelpDialog.h"

#include "dialogbase/FitTexts.h"

#include "dialogbase/DialogIds.h"
#include "core/Messages.h"
#include "resources/HelpMap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace tarnwick {

CHelpDialog::CHelpDialog(int dialogId, QWidget* parent) : CHelpDialog(ControlName(dialogId), parent) {}

CHelpDialog::CHelpDialog(const QString& templateName, QWidget* parent)
    : QDialog(parent), m_savedHelpContext(GetCurrentHelpContext())
{
    setObjectName(templateName);
}

CHelpDialog::~CHelpDialog()
{
    // The flag makes the saved context be restored only once.
    if (!m_helpRestored) {
        SetCurrentHelpContext(m_savedHelpContext);
        m_helpRestored = true;
    }
}

void CHelpDialog::SetHelpId(unsigned helpId)
{
    m_helpId = helpId;
    setProperty(resources::kHelpContextProperty, helpId);
    SetCurrentHelpContext(helpId);
}

void CHelpDialog::SetResizable(bool resizable)
{
    m_resizable = resizable;
    // Before initialization only the flag is kept; OnInitDialog applies it once the first size is
    // known.
    if (m_initialized)
        ApplyResizable();
}

void CHelpDialog::ApplyResizable()
{
    setSizeGripEnabled(m_resizable);
    if (m_resizable) {
        // A dialog made resizable before its first layout is measured keeps
        // the size it has so far.
        setMinimumSize(m_initialSize.isValid() ? m_initialSize : size());
        // Lifts the fixed maximum that an earlier non-resizable setFixedSize left.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // A dialog without the thick frame keeps its size.
        setFixedSize(size());
    }
}

void CHelpDialog::EnsureInitialized()
{
    if (m_initialized)
        return;
    m_initialized = true;
    OnInitDialog();
}

bool CHelpDialog::OnInitDialog()
{
    // Controls placed for one font make room for their texts in the one in use.
    if (!layout())
        GrowToFitTexts(*this);
    FitWindowTitle(*this);
    // Taken after growing and title fitting, so the resizable minimum is the fitted size.
    m_initialSize = size();
    auto* ok = findChild<QWidget*>(ControlName(kIdOk));
    auto* cancel = findChild<QWidget*>(ControlName(kIdCancel));
    // Buttons stacked in a column stay at the right edge; a row follows the corner.
    const unsigned anchor =
        ok && cancel && ok->geometry().left() == cancel->geometry().left() ? kAnchorRight : kAnchorRight | kAnchorBottom;
    for (int id : {kIdOk, kIdCancel, kIdHelpButton, kIdHelpCommand}) {
        if (auto* button = findChild<QWidget*>(ControlName(id)))
            m_resizer.Add(button, anchor);
    }
    for (int id : {kIdHelpButton, kIdHelpCommand}) {
        if (auto* button = findChild<QAbstractButton*>(ControlName(id)))
            connect(button, &QAbstractButton::clicked, this, &CHelpDialog::ShowHelp);
    }
    setWindowIcon(QApplication::windowIcon());
    ApplyResizable();
    return true;
}

void CHelpDialog::ShowHelp()
{
    ShowHelpTopic(m_helpId);
}

void CHelpDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && m_initialized)
        FitWindowTitle(*this);
}

void CHelpDialog::showEvent(QShowEvent* event)
{
    EnsureInitialized();
    QDialog::showEvent(event);
}

void CHelpDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_resizable)
        m_resizer.Layout(this);
}

void CHelpDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarnwick
