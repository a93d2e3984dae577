#pragma once
// CPropertyPage: one page of a CHelpPropertySheet. A page may refuse to be
// left (OnKillActive false, after telling the user why): the sheet then stays
// on it, for a change of tab as for OK. CResizablePage keeps the controls it
// adds to its resizer anchored while the sheet grows.

#include "dialogbase/DlgItemResizer.h"

#include <QString>
#include <QWidget>

namespace tarnwick {

class CHelpPropertySheet;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    // A page template by id: the objectName is the id.
    explicit CPropertyPage(int templateId, QWidget* parent = nullptr);

    // Runs OnInitDialog once, when the page is first activated.
    void EnsureInitialized();
    CHelpPropertySheet* GetSheet() const;

    // The page is about to become active.
    virtual bool OnSetActive() { return true; }
    // The page is about to be left (another page, or OK): false keeps it.
    virtual bool OnKillActive() { return true; }
    // The sheet closes with OK (every page, after the active one accepted) or Cancel.
    virtual void OnOK() {}
    virtual void OnCancel() {}

protected:
    virtual bool OnInitDialog() { return true; }

private:
    bool m_initialized = false;
};

class CResizablePage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CResizablePage(int templateId, QWidget* parent = nullptr);
    CDlgItemResizer& Resizer() { return m_resizer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CDlgItemResizer m_resizer;
};

} // namespace tarnwick
