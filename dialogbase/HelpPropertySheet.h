#pragma once
// CHelpPropertySheet: the base of every property sheet: a tab control of
// pages (objectName "12320") with OK, Cancel and Help below, a help context
// as for dialogs, and a size grip while resizable (from the start). A page
// can refuse to be left: the sheet asks the active page before any change of
// page and before OK, and stays where it is when the page says no, which
// Qt's tab widget cannot do by itself.
//
// WM_SET_ACTIVE_PAGE arrives as a posted event (PostSetActivePage), so a page
// can ask for another page from inside its own handlers.

#include "dialogbase/DlgItemResizer.h"

#include <QDialog>
#include <QEvent>
#include <QString>

#include <vector>

class QPushButton;
class QTabWidget;

namespace tarnwick {

class CPropertyPage;

class CSetActivePageEvent : public QEvent {
public:
    explicit CSetActivePageEvent(int index);
    int Index() const { return m_index; }

private:
    int m_index;
};

class CHelpPropertySheet : public QDialog {
    Q_OBJECT
public:
    // caption: the text of the caption string id; startPage -1 means 0.
    CHelpPropertySheet(unsigned captionId, QWidget* parent = nullptr, int startPage = -1);
    ~CHelpPropertySheet() override;

    // The sheet takes the page as a child.
    void AddPage(CPropertyPage* page, const QString& title);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_activeIndex; }
    CPropertyPage* GetActivePage() const { return GetPage(m_activeIndex); }
    // Activates the page unless the active one refuses to be left; false then
    // or for an index outside the pages.
    bool SetActivePage(int index);
    // WM_SET_ACTIVE_PAGE: the page is activated later, from the event loop.
    void PostSetActivePage(int index);
    // The first page whose tab title equals the title without regard to case.
    bool SelectPageByTitle(const QString& title);

    void SetHelpId(unsigned helpId);
    unsigned GetHelpId() const { return m_helpId; }
    // Window text = caption + name, or caption + "Untitled" for an empty name.
    void SetCaptionName(const char* name);
    void SetResizable(bool resizable);

    // Set only while OK is being processed (pages tell a closing OK from a page change).
    bool IsInOK() const { return m_inOK; }
    // The page that was active when the sheet closed, and its tab title.
    int GetLastActiveIndex() const { return m_lastActiveIndex; }
    const QString& GetLastActiveTitle() const { return m_lastActiveTitle; }

    QTabWidget* TabControl() const { return m_tabs; }
    void EnsureInitialized();
    void OnOK();
    void OnCancel();

protected:
    virtual bool OnInitDialog();
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void OnTabChanged(int index);
    void RememberActivePage();
    void ShowHelp();

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
    CDlgItemResizer m_resizer;
    QSize m_initialSize;
    bool m_resizable = true;
    bool m_initialized = false;
    QString m_caption;
    int m_lastActiveIndex;
    QString m_lastActiveTitle;
    int m_activeIndex = -1;
    bool m_inOK = false;
    unsigned m_helpId = 0;
    unsigned m_savedHelpContext = 0;
};

} // namespace tarnwick
