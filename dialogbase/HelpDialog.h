#pragma once
// CHelpDialog: the base of every dialog. It gives the dialog a help context
// (made the application's current one by SetHelpId and restored when the
// dialog goes away, so message boxes shown meanwhile use it); the Help button
// (objectName "57670" or "9") and F1 open its help page. While resizable it
// has a size grip, cannot be made smaller than its first size, and keeps the
// controls added to its resizer anchored to its edges.
//
// Controls are placed by geometry, as in a dialog template; each carries its
// id as objectName. OnInitDialog runs once, just before the dialog is first
// shown, after the derived class has made its controls.

#include "dialogbase/DlgItemResizer.h"

#include <QDialog>
#include <QString>

namespace tarnwick {

class CHelpDialog : public QDialog {
    Q_OBJECT
public:
    // A dialog template by id: the objectName is the id.
    explicit CHelpDialog(int dialogId, QWidget* parent = nullptr);
    // A dialog template by name.
    explicit CHelpDialog(const QString& templateName, QWidget* parent = nullptr);
    ~CHelpDialog() override;

    void SetHelpId(unsigned helpId);
    unsigned GetHelpId() const { return m_helpId; }
    // The size grip, the minimum size and the control layout, on or off.
    // Derived dialogs call it before or during OnInitDialog.
    virtual void SetResizable(bool resizable);
    bool IsResizable() const { return m_resizable; }

    // Runs OnInitDialog once; show() and exec() call it.
    void EnsureInitialized();
    CDlgItemResizer& Resizer() { return m_resizer; }
    // Opens the help page of the dialog's help id.
    void ShowHelp();

protected:
    // Anchors OK, Cancel and the Help buttons, fixes the minimum size and
    // applies the resizable setting. Derived dialogs fill their controls,
    // then call the base, or call it first and adjust.
    virtual bool OnInitDialog();

    void showEvent(QShowEvent* event) override;
    // A title set once the dialog is up still fits its title bar.
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyResizable();

    CDlgItemResizer m_resizer;
    QSize m_initialSize;
    bool m_resizable = false;
    bool m_initialized = false;
    unsigned m_helpId = 0;
    unsigned m_savedHelpContext = 0;
    bool m_helpRestored = false;
};

} // namespace tarnwick
