#pragma once
// CBrowserMsgWnd: the help pane under a formula editor's expression. It shows
// the syntax and description of a function (or the help of an operator or a
// field type) in a small web view that looks like a tooltip, with the parts
// of the current argument in bold.
//
// The pane shows one of the program's own pages, the blank page, and never
// reloads it: each help goes into that page's body through the page's own
// script, handed over as a string value, never as script text. The page gets
// no channel to the program and no context menu, and navigates nowhere else.
// Where the web engine cannot run the pane stays empty.

#include <QString>
#include <QWidget>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace tarnwick {

class CBrowserMsgWnd : public QWidget {
    Q_OBJECT
public:
    explicit CBrowserMsgWnd(QWidget* parent = nullptr);
    ~CBrowserMsgWnd() override;

    // Navigates to the blank page; false when there is no web view.
    bool ShowBlankPage();
    // The HTML of the help string (empty for id 0 or a missing string) with
    // the argument in bold; the separator is the editor's argument separator.
    void ShowHelp(unsigned helpId, int argument, char separator);
    // Moves the bold to another argument (-1: none).
    void SetArgument(int argument);
    // Shows help already in HTML (argument spans made) with the current argument.
    void ShowHelpHtml(const QString& html);

    int GetArgument() const { return m_argument; }
    const QString& GetHelpHtml() const { return m_html; }
    // The page, or null without a web view (tests read the document through it).
    QWebEnginePage* Page() const;
    bool IsLoaded() const { return m_loaded; }

    // The URL of the blank page among the program's pages.
    static QString BlankPageUrl();

signals:
    // The page has finished loading the blank page.
    void pageLoaded();
    // The page holds the help and the highlight last asked for.
    void helpShown();

private:
    class HelpPage;

    void ApplyHelp(bool body);
    void OnLoadFinished(bool ok);

    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QString m_html;
    int m_argument = -1;
    bool m_loaded = false;
};

} // namespace tarnwick
