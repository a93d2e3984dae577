#pragma once
// CBrowseView: the Browse tab of output mode. It shows the XML the current
// profile writes, one file of the frame's file series at a time, or the error
// page of a file that failed validation, or one of its own pages (nothing
// yet, building, no XML). A file is shown as its text, in colour, by a view
// of the program's own whose cost does not grow with the file; a file with a
// stylesheet of the user's is laid out by the page engine, up to the size
// that engine lays out in reasonable time and memory. The XML is built on
// request only: Refresh XML and the output-option commands allow one build
// (MarkOutOfDate); the next update that finds the XML out of date starts it.
//
// What it shows is written by the program but holds the report's text and
// whatever stylesheet address the options name, so the view runs no script,
// offers no channel to the program, refuses every navigation it did not ask
// for and loads nothing but local files and the program's own pages.

#include "dialogbase/FindTarget.h"

#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QLabel;
class QSplitter;
class QWebEngineProfile;
class QWebEngineView;

namespace tarnwick {

class CXmlFileSeries;
class CXmlTextView;
struct XmlParseError;
class IBrowseViewHost;

class CBrowseView : public QWidget, public IFindTarget {
    Q_OBJECT
public:
    // The view's own pages.
    static constexpr int kPageBlank = 151;
    static constexpr int kPageNoXml = 152;
    static constexpr int kPageBuilding = 154;

    // What the view is doing.
    static constexpr int kStateNothing = 0;
    static constexpr int kStateBuilding = 1;
    static constexpr int kStateShowing = 2;
    static constexpr int kStateBuilt = 3;

    // The frame's four commands through the series.
    enum class SeriesStep { First, Previous, Next, Last };

    // Why the page cannot show the file it stands for; a line in its place
    // names the file and says why.
    enum class Trouble {
        None,
        RendererEnded, // the page's renderer ended (it ran out of memory, or was killed)
        LoadFailed,    // the file could not be loaded
        FileChanged,   // the file shown as its text changed on disk since it was shown
    };
    // What the tab shows: a page of the web engine (the view's own pages, a
    // file with a stylesheet of the user's, an error page), the file as its
    // text, or a short error page above the text of the file it is about.
    enum class Shows { Page, Text, PageAndText };
    // The largest file with a stylesheet of the user's that the page engine
    // is given: a 2 MB file with a CSS stylesheet lays out in about a second
    // with some 240 MB of its renderer's memory, a 4 MB one in three seconds
    // with 390 MB. A larger file is shown as its text, with a line that says
    // the stylesheet was not applied.
    static constexpr std::uintmax_t kLargestStyledFile = 2u << 20;
    // The largest file whose error page lists it whole; a larger one gets
    // the lines around its error, and its text is shown at the error line.
    static constexpr std::uintmax_t kLargestListedFile = 2u << 20;
    // The lines listed either side of the error line on a short error page.
    static constexpr long kErrorNeighbours = 10;

    explicit CBrowseView(IBrowseViewHost& host, QWidget* parent = nullptr);
    ~CBrowseView() override;

    // When first displayed: the empty page.
    void OnInitialUpdate();
    // Any update of the document's views: may start a build, then shows what
    // the state and the series give.
    void OnUpdate();
    // Activation of the tab: the find dialog follows the view unless the XML
    // is out of date and the view is being activated; the file's text, when
    // the tab shows it, takes the keyboard (after the build, when one starts).
    // So does the text that comes back after a build or a trouble line
    // replaced it while the keyboard was in the tab.
    void OnActivateView(bool activate);

    // Refresh XML and the output-option commands: the next update may build.
    void MarkOutOfDate() { m_buildHeld = false; }
    // MarkOutOfDate, then an update.
    void Refresh();
    // Refresh XML: the next update loads the shown file again, with a new
    // renderer when the last one ended.
    void ReloadPage() { m_reload = true; }
    // The page could not show its file, and loading it again may: Refresh
    // XML is worth offering though the XML is not out of date.
    bool NeedsReload() const { return m_trouble != Trouble::None; }
    Trouble PageTrouble() const { return m_trouble; }
    Shows Showing() const { return m_shows; }
    // The text view of the tab (shown for files without a stylesheet).
    CXmlTextView* TextView() const { return m_text; }
    // The line shown in the page's place while it is in trouble.
    const QLabel* TroubleMessage() const { return m_message; }
    // The series stands for what the page shows: not while a build replaces
    // it (the page says the XML is being built, or that there is none).
    bool ShowsSeries() const { return m_state != kStateBuilding; }
    // The frame's completion of a preview build, once its worker has ended:
    // the frame's series takes the files the build wrote (a failed build's
    // files are deleted).
    void OnBuildFinished(bool succeeded);

    // The XML is out of date (also the rule of Refresh XML).
    bool IsStale() const;
    // Starts a preview build from the document's output options; false when
    // no build can run or the engine refuses. The build's worker lists its
    // files in a series of the view's own, never in the frame's, which the
    // window reads meanwhile; the view must outlive a build it started.
    bool StartPreviewBuild();

    // Enabling of the series commands (the frame adds: the preview is the
    // current tab), and the move itself; the frame then updates the views,
    // which load the file moved to even when it is the one shown.
    bool CanMove(SeriesStep step) const;
    void Move(SeriesStep step);

    // ---- Find ----
    unsigned FindTitleId() const override { return kFindTitleBrowser; }
    bool CanFind() const override;
    // The find state's search; FinishFind runs when the page answers.
    void DoFindNext() override;
    void RestartSearch() override { m_startOver = true; }
    bool SearchesTextAsTyped() const override { return true; }
    // The search of the next FindNext (text in Windows-1252); false for an empty text.
    bool SetFindText(const std::string& text, bool forward, bool matchCase);
    // The same with the text as typed, any letter included.
    bool SetFindTextAsTyped(const QString& text, bool forward, bool matchCase);
    // Searches once; done gets the answer when the page gives it (at once
    // when there is nothing to search).
    void FindNext(std::function<void(bool found)> done);

    // Find in the text view: searches the file streaming, with the find
    // progress window (clock: its seconds, for tests); cancelled says
    // whether Cancel stopped it.
    bool FindInText(bool& cancelled, std::function<std::int64_t()> clock = {});
    // The clock of the find progress window of the window's Find Next (tests).
    void SetFindClock(std::function<std::int64_t()> clock) { m_findClock = std::move(clock); }
    // The bytes the last search of the text view read.
    std::uint64_t LastSearchBytes() const { return m_searchBytes; }

    // A search waits for the page's answer.
    bool IsFinding() const { return m_finding; }
    // The number (from 1) of the match the last search stopped at; 0 none.
    int CurrentMatch() const { return m_sequenceValid ? m_lastMatch : 0; }

    // ---- State (tests and the frame read it) ----
    int State() const { return m_state; }
    bool IsBuildHeld() const { return m_buildHeld; }
    // The file or page last navigated to by an update; empty for the view's pages.
    const std::string& ShownAddress() const { return m_shownAddress; }
    const std::string& ErrorPagePath() const { return m_errorPage; }
    // The URL the view last asked its page to load.
    const QUrl& RequestedUrl() const { return m_requested; }
    // The line above the page that says its stylesheet cannot be read.
    const QLabel* StylesheetNotice() const { return m_notice; }
    // Null where the web engine cannot run.
    QWebEnginePage* Page() const;

    // The URL of one of the view's pages.
    static QUrl PageUrl(int pageId);

signals:
    // The page has finished loading what the view asked for.
    void pageLoaded(const QUrl& url, bool ok);
    // The page went into trouble or out of it: what the commands offer changes.
    void troubleChanged();

private:
    class PreviewPage;
    class RemoteBlocker;

    void ShowPage(int pageId);
    void Navigate(const QUrl& url);
    void NavigateToFile(const std::string& path);
    // The error page of a file whose check failed in the build (the page
    // shown for it already, or a new one); the file itself when no page can
    // be written.
    std::string ErrorPageFor(const std::string& file, const XmlParseError& failure);
    void DeleteErrorPage();
    void ShowPosition();
    void OnLoadFinished(bool ok);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRendererEnded();
    // Loads the file into the page (a stylesheet of the user's decides how
    // it looks, or it is a page), or shows it as its text.
    void ShowFile(const std::string& path);
    void SetShows(Shows shows);
    // Shows the file as its text; false when it cannot be opened.
    bool ShowText(const std::string& path);
    // error: why the file could not be read (an errno value), named in the line; 0 none.
    void SetTrouble(Trouble trouble, const std::string& file, int error = 0);
    // The text view found its file changed, or could not read it through.
    void OnTextTrouble();
    void ClearTrouble();
    // The stylesheet line for the file about to be shown (hidden for the
    // view's own pages and error pages).
    void UpdateStylesheetNotice(const std::string& shown);
    // The text takes the keyboard when the tab was just activated and shows it.
    void GiveTextTheKeyboard();
    // What the tab shows is about to go while the keyboard is in it (a build
    // replaces it, a line stands in the text's place): the text takes the
    // keyboard when it shows again.
    void KeepKeyboardForText();

    struct Search;
    void OnFindAnswer(const std::shared_ptr<Search>& search, bool fresh, int count, int active);
    static void StepMatches(const std::shared_ptr<Search>& search, int steps, QWebEnginePage::FindFlags flags,
                            std::function<void()> then);
    void EndSearch(const std::shared_ptr<Search>& search, bool found);
    // The view of a search still under way on the page it began on; else null.
    static CBrowseView* Live(const std::shared_ptr<Search>& search);

    IBrowseViewHost& m_host;
    std::unique_ptr<CXmlFileSeries> m_written; // the files of the build under way
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_message = nullptr;
    QSplitter* m_split = nullptr;
    CXmlTextView* m_text = nullptr;
    Shows m_shows = Shows::Page;
    std::uint64_t m_searchBytes = 0;
    std::function<std::int64_t()> m_findClock;
    // The stylesheet a build writes into its files, and the one of the files shown.
    struct Stylesheet {
        std::string location; // empty: none
        bool xsl = false;
        // Whether the files of one folder can read it, once asked: the files
        // of a series share their folder, so stepping through it reads the
        // stylesheet once.
        std::optional<std::pair<std::string, bool>> readableFrom;
    };
    Stylesheet m_buildingStylesheet;
    Stylesheet m_builtStylesheet;
    QUrl m_requested;

    std::string m_shownAddress;
    bool m_buildHeld = true;
    std::string m_errorPage;
    std::string m_errorPageFile; // the XML file the error page is about
    long m_errorPageLine = 0;    // a short page's error line: the text view shows the file there
    int m_state = kStateNothing;
    bool m_initialised = false;
    Trouble m_trouble = Trouble::None;
    bool m_reload = false;
    // One of the view's own pages lost its renderer: it is loaded again once.
    bool m_ownPageReloaded = false;
    // The tab was activated, or what it showed went with the keyboard in it,
    // and it has not yet shown what it stands for.
    bool m_keyboardToText = false;

    // The search, and where the page's answers stand.
    QString m_findText;
    bool m_forward = true;
    bool m_matchCase = false;
    bool m_startOver = false;
    bool m_finding = false;
    QString m_sequenceText; // the text and case the page's matches were counted for
    bool m_sequenceCase = false;
    bool m_sequenceValid = false;
    int m_lastMatch = 0;
    int m_findGeneration = 0;
};

} // namespace tarnwick
