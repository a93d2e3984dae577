#include "outputui/BrowseView.h"

#include "browsercontrol/BrowserWrapper.h"
#include "browsercontrol/ResScheme.h"
#include "browsercontrol/ResSchemeHandler.h"
#include "buildengine/ValidationErrorExcerpt.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlFileSeries.h"
#include "buildengine/XmlValidation.h"
#include "core/Messages.h"
#include "core/PathUtils.h"
#include "core/ShellServices.h"
#include "core/TextFind.h"
#include "core/Win1252.h"
#include "core/WorkFiles.h"
#include "dialogbase/FindProgressDlg.h"
#include "engine/ProcessObjects.h"
#include "outputui/BrowseViewHost.h"
#include "outputui/PreviewStylesheet.h"
#include "outputui/XmlTextView.h"
#include "schema/Profile.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tarnwick {

namespace {

constexpr unsigned kStrPosition = 848; // "%d of  %d"
constexpr unsigned kStrNoStylesheet = 442; // "Cannot access stylesheet \"%s\"."
constexpr unsigned kStrRendererEnded = 448; // "The preview of \"%s\" stopped. ..."
constexpr unsigned kStrCannotShow = 444;    // "Cannot show \"%s\" in the preview."
constexpr unsigned kStrCannotRead = 447;    // "Cannot show \"%s\" in the preview: %s."
constexpr unsigned kStrFileChanged = 443;   // "The file \"%s\" changed on disk since it was shown. ..."
constexpr unsigned kStrNotApplied = 449;    // "The stylesheet \"%s\" was not applied: the file is %s, ..."
constexpr unsigned kStrCopyCut = 454;      // "Only the first %s of the selection (%s) was copied. ..."
constexpr unsigned kStrSearching = 70;      // "Searching "
constexpr int kProgressNameChars = 25;
// The network error of a load that a newer one replaced.
constexpr int kErrorAborted = -3;
// A GUID name is rarely taken; a few tries cover the rare case.
constexpr int kErrorPageTries = 8;

QString NativePath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// A file size as the user reads it: "12.3 MB".
std::string SizeText(std::uintmax_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Lays out at once what was shown or hidden: a repaint before the posted
// layout runs would paint the tab's background where the text goes.
void LayOutNow(QWidget* view, QWidget* split)
{
    QCoreApplication::sendPostedEvents(view, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(split, QEvent::LayoutRequest);
}

} // namespace

// Loads local files and the program's pages only: a stylesheet instruction,
// an image or a frame in the shown XML may name any address, and none of
// them may reach the network.
class CBrowseView::RemoteBlocker final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl& url = info.requestUrl();
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("file"))
            info.block(!IsRegularFile(url.toLocalFile()));
        else if (scheme != QLatin1String(brightel::kResScheme))
            info.block(true);
    }

private:
    // A local file is read only when it is a regular one: a stylesheet named
    // as a pipe or a device would stall the page and keep the program from
    // ending. Asked without opening it.
    static bool IsRegularFile(const QString& path)
    {
        struct stat st {};
        return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
    }
};

// The page goes where the view sends it and nowhere else: links, forms,
// back and forward and dropped files change nothing.
class CBrowseView::PreviewPage final : public QWebEnginePage {
public:
    PreviewPage(QWebEngineProfile* profile, const QUrl* requested, QObject* parent)
        : QWebEnginePage(profile, parent), m_requested(requested)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return isMainFrame && url == *m_requested;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    const QUrl* m_requested;
};

CBrowseView::CBrowseView(IBrowseViewHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_written(std::make_unique<CXmlFileSeries>())
{
    setObjectName(QStringLiteral("BrowseView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("BrowseStylesheetNotice"));
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(4, 2, 4, 2);
    m_notice->hide();
    layout->addWidget(m_notice);
    // Stands in the page's place while the page cannot show its file.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("BrowseTroubleMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setContentsMargins(12, 12, 12, 12);
    m_message->hide();
    layout->addWidget(m_message, 1);
    // The page above, the text below; one of them, or a short error page
    // over the text of its file.
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(QStringLiteral("BrowseSplit"));
    m_split->setChildrenCollapsible(false);
    layout->addWidget(m_split, 1);
    m_text = new CXmlTextView(m_split);
    // Queued: the view finds it while painting, and the line replaces the view.
    connect(m_text, &CXmlTextView::fileChanged, this, &CBrowseView::OnTextTrouble, Qt::QueuedConnection);
    connect(m_text, &CXmlTextView::readFailed, this, &CBrowseView::OnTextTrouble, Qt::QueuedConnection);
    m_text->hide();
    // A copy cut to its bound says so where the stylesheet line goes.
    connect(m_text, &CXmlTextView::copyCut, this, [this](std::uint64_t copied, std::uint64_t selected) {
        m_notice->setText(cp1252::toQString(
            FormatResString(kStrCopyCut, SizeText(copied).c_str(), SizeText(selected).c_str())));
        m_notice->show();
    });
    if (!CBrowserWrapper::WebEngineCanRun())
        return;
    brightel::RegisterResScheme();
    // A profile of its own that keeps nothing on disk, serves the program's
    // pages and lets nothing remote through.
    m_profile = new QWebEngineProfile(this);
    m_profile->installUrlSchemeHandler(brightel::kResScheme, new brightel::CResSchemeHandler(m_profile));
    m_profile->setUrlRequestInterceptor(new RemoteBlocker(m_profile));
    m_view = new QWebEngineView(m_split);
    m_view->setObjectName(QStringLiteral("BrowseWebView"));
    auto* page = new PreviewPage(m_profile, &m_requested, m_view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_view->setPage(page);
    m_split->insertWidget(0, m_view);
    connect(page, &QWebEnginePage::loadFinished, this, &CBrowseView::OnLoadFinished);
    connect(page, &QWebEnginePage::loadingChanged, this, &CBrowseView::OnLoadingChanged);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &CBrowseView::OnRendererEnded);
}

CBrowseView::~CBrowseView()
{
    DeleteErrorPage();
    // The page goes before the profile it browses with.
    delete m_view;
    m_view = nullptr;
}

QWebEnginePage* CBrowseView::Page() const { return m_view ? m_view->page() : nullptr; }

QUrl CBrowseView::PageUrl(int pageId)
{
    const char* name = pageId == kPageNoXml ? "PreviewNoXml.htm"
                       : pageId == kPageBuilding ? "PreviewBuilding.htm"
                                                 : "PreviewBlank.htm";
    return QUrl(QString::fromStdString(BuildResourceUrl(name)));
}

void CBrowseView::OnInitialUpdate()
{
    m_initialised = true;
    ShowPage(kPageBlank);
}

bool CBrowseView::IsStale() const { return m_host.IsXmlOutOfDate(); }

void CBrowseView::OnUpdate()
{
    if (!m_initialised)
        OnInitialUpdate();
    if (IsStale() && !m_buildHeld) {
        const bool showedFiles = m_state == kStateShowing || m_state == kStateBuilt;
        m_state = kStateNothing;
        m_host.ShowFindDialog(false);
        // A build that waited for another job shows that page already.
        if (m_requested != PageUrl(kPageBuilding) || m_shows != Shows::Page || m_trouble != Trouble::None) {
            KeepKeyboardForText();
            ShowPage(kPageBuilding);
            LayOutNow(this, m_split);
            repaint();
        }
        if (StartPreviewBuild()) {
            m_buildHeld = true;
            m_state = kStateBuilding;
            // The files of the last build are not what the page shows.
            ShowPosition();
            return;
        }
        // The files the page showed are out of date and no build replaces
        // them now: they go, so that the status line and the series commands
        // say what the page says.
        if (showedFiles)
            m_host.XmlFileSeries().Clear(true);
        if (m_host.IsJobRunning()) {
            // Another job has the engine (the tables of a report just
            // loaded): the build starts at the update its end brings, and
            // the page says the XML is coming meanwhile; the text takes the
            // keyboard once it shows.
            ShowPosition();
            return;
        }
        m_host.ShowFindDialog(true);
    }
    if (m_state == kStateBuilding) {
        // An update while the build runs: the page keeps saying the XML is
        // being built; there is nothing else to show yet.
        ShowPosition();
        return;
    }

    CXmlFileSeries& series = m_host.XmlFileSeries();
    const bool validate = m_host.OutputOptions().validate;
    std::string name;
    // The build checked its files; what failed is shown by its error page
    // (nothing is loaded or checked here).
    if (m_state == kStateBuilt) {
        m_state = kStateShowing;
        m_shownAddress.clear();
        const char* first = series.MoveFirst();
        name = first ? first : "";
        if (validate && first) {
            // The first file that fails is shown, with the cursor on it; when
            // all pass, the first file.
            for (int index = 0; index < series.GetCount(); ++index) {
                if (const XmlParseError* failure = series.GetFailure(index)) {
                    name = ErrorPageFor(series.MoveTo(index), *failure);
                    break;
                }
            }
        }
    } else if (m_state == kStateShowing) {
        const char* current = series.GetCurrent();
        name = current ? current : "";
        if (const XmlParseError* failure = series.GetFailure(series.GetIndex()); failure && validate)
            name = ErrorPageFor(current, *failure);
    }

    // A page in trouble keeps its line until the user asks for the file again
    // (Refresh XML, a series command): a file that ended the renderer once
    // would end it again at every update.
    // The text view reads the file anew whenever the user asks for it.
    const bool reload = std::exchange(m_reload, false) && (m_trouble != Trouble::None || m_shows != Shows::Page);
    if (name.empty()) {
        ShowPage(kPageNoXml);
    } else if (name != m_shownAddress || reload) {
        ShowFile(name);
    }
    m_shownAddress = name;
    ShowPosition();
    LayOutNow(this, m_split);
    GiveTextTheKeyboard();
    repaint();
}

void CBrowseView::OnActivateView(bool activate)
{
    m_keyboardToText = activate;
    if (!(IsStale() && activate))
        m_host.ShowFindDialog(activate);
}

void CBrowseView::GiveTextTheKeyboard()
{
    // Once, at the first update that shows what the tab stands for: the
    // text takes the keyboard from the widget the last tab left it with, or
    // that Qt gave it to when the text went. A line in the text's place
    // keeps it waiting: Refresh XML brings the text back.
    if (m_trouble != Trouble::None)
        return;
    if (std::exchange(m_keyboardToText, false) && m_shows != Shows::Page && m_text->isVisible())
        m_text->setFocus(Qt::OtherFocusReason);
}

void CBrowseView::KeepKeyboardForText()
{
    // The window's own focus widget, not the application's: a dialog that
    // just closed (Output Options) may not have the window active again yet.
    const QWidget* focus = window()->focusWidget();
    if (focus && isAncestorOf(focus))
        m_keyboardToText = true;
}

void CBrowseView::Refresh()
{
    MarkOutOfDate();
    OnUpdate();
}

void CBrowseView::OnBuildFinished(bool succeeded)
{
    m_state = succeeded ? kStateBuilt : kStateNothing;
    if (succeeded) {
        m_host.XmlFileSeries().TakeFiles(*m_written);
        m_builtStylesheet = m_buildingStylesheet;
    } else {
        m_written->Clear(true);
        // A build writes over the files of the preview before: once it
        // failed, none is left to show or to step through.
        m_host.XmlFileSeries().Clear(true);
    }
}

bool CBrowseView::StartPreviewBuild()
{
    if (!m_host.CanBuildXml())
        return false;
    m_host.CloseTableRowset();
    const ProfileOutputOptions& options = m_host.OutputOptions();
    CXMLContext context;
    // The preview's files are temporary: without an export folder they go
    // into the private work folder rather than the file system's root.
    std::string folder = GetFolderSetting(kFolderXmlExport);
    if (folder.empty())
        folder = GetWorkFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    context.SetFolder(folder);
    context.SetPreview(true);
    context.SetFileSeries(m_written.get());
    context.SetSchema(options.validationFile, options.validate);
    m_buildingStylesheet = {};
    if (options.includeStylesheet) {
        context.SetStylesheet(options.stylesheet, options.GetStylesheetType());
        m_buildingStylesheet = {options.stylesheet, !options.stylesheetIsCss, std::nullopt};
    }
    if (options.includeProcessingInstructions)
        context.SetProcessingInstructions(options.processingInstructions);
    return m_host.StartPreviewBuild(context);
}

bool CBrowseView::CanMove(SeriesStep step) const
{
    CXmlFileSeries& series = m_host.XmlFileSeries();
    switch (step) {
    case SeriesStep::First:
    case SeriesStep::Last:
        return series.GetCount() > 0;
    case SeriesStep::Next:
        return series.GetCurrent() && !series.IsAtLast();
    case SeriesStep::Previous:
        return series.GetCurrent() && !series.IsAtFirst();
    }
    return false;
}

void CBrowseView::Move(SeriesStep step)
{
    m_reload = true;
    CXmlFileSeries& series = m_host.XmlFileSeries();
    switch (step) {
    case SeriesStep::First:
        series.MoveFirst();
        break;
    case SeriesStep::Last:
        series.MoveLast();
        break;
    case SeriesStep::Next:
        if (!series.IsAtLast())
            series.MoveNext();
        break;
    case SeriesStep::Previous:
        if (!series.IsAtFirst())
            series.MovePrev();
        break;
    }
}

// ---- What is shown ---------------------------------------------------------------

void CBrowseView::ShowPage(int pageId)
{
    ClearTrouble();
    m_notice->hide();
    SetShows(Shows::Page);
    Navigate(PageUrl(pageId));
}

void CBrowseView::SetShows(Shows shows)
{
    m_shows = shows;
    if (shows == Shows::Page)
        m_text->Close();
    if (m_view)
        m_view->setVisible(shows != Shows::Text);
    m_text->setVisible(shows != Shows::Page);
    if (shows == Shows::PageAndText)
        m_split->setSizes({m_split->height() / 3, m_split->height() - m_split->height() / 3});
}

bool CBrowseView::ShowText(const std::string& path)
{
    // The page lets go of what it showed.
    const QUrl blank(QStringLiteral("about:blank"));
    if (m_requested != blank) {
        m_requested = blank;
        if (QWebEnginePage* page = Page())
            page->load(m_requested);
    }
    ++m_findGeneration;
    m_finding = false;
    m_sequenceValid = false;
    return m_text->Open(path);
}

void CBrowseView::ShowFile(const std::string& path)
{
    ClearTrouble();
    if (!m_errorPage.empty() && path == m_errorPage) {
        m_notice->hide();
        // A short page of a large file: the file's text below it, at the error line.
        if (m_errorPageLine > 0 && ShowText(m_errorPageFile)) {
            SetShows(Shows::PageAndText);
            m_text->MarkLine(static_cast<std::uint64_t>(m_errorPageLine - 1));
        } else {
            SetShows(Shows::Page);
        }
        NavigateToFile(path);
        return;
    }
    const std::string& stylesheet = m_builtStylesheet.location;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // The stylesheet decides how the file looks: the page engine shows it,
    // up to the size it lays out in reasonable time and memory.
    if (!stylesheet.empty() && (error || size <= kLargestStyledFile)) {
        SetShows(Shows::Page);
        UpdateStylesheetNotice(path);
        NavigateToFile(path);
        return;
    }
    if (!ShowText(path)) {
        SetShows(Shows::Text);
        SetTrouble(Trouble::LoadFailed, path, m_text->ErrorNumber());
        return;
    }
    SetShows(Shows::Text);
    if (!stylesheet.empty()) {
        m_notice->setText(QuoteIntoText(FormatResString(kStrNotApplied, kQuoteMarker, SizeText(size).c_str(),
                                                        SizeText(kLargestStyledFile).c_str()),
                                        PathToQString(stylesheet)));
        m_notice->show();
    } else {
        m_notice->hide();
    }
}

void CBrowseView::SetTrouble(Trouble trouble, const std::string& file, int error)
{
    m_trouble = trouble;
    // A search under way has no page left to answer it.
    ++m_findGeneration;
    m_finding = false;
    m_sequenceValid = false;
    const QString path = PathToQString(file);
    if (trouble == Trouble::LoadFailed && error != 0)
        m_message->setText(QuoteIntoText(
            FormatResString(kStrCannotRead, kQuoteMarker, std::generic_category().message(error).c_str()), path));
    else
        m_message->setText(FormatResStringQuoting(trouble == Trouble::RendererEnded ? kStrRendererEnded
                                                  : trouble == Trouble::FileChanged ? kStrFileChanged
                                                                                    : kStrCannotShow,
                                                  path));
    KeepKeyboardForText();
    m_notice->hide();
    m_split->hide();
    m_message->show();
    emit troubleChanged();
}

void CBrowseView::ClearTrouble()
{
    if (m_trouble == Trouble::None)
        return;
    m_trouble = Trouble::None;
    m_message->hide();
    m_split->show();
    emit troubleChanged();
}

void CBrowseView::OnTextTrouble()
{
    // Only for the file the view shows still: a newer one was opened since.
    if (m_shows == Shows::Page || m_trouble != Trouble::None)
        return;
    if (m_text->ReadFailed())
        SetTrouble(Trouble::LoadFailed, m_text->Path(), m_text->ErrorNumber());
    else if (m_text->FileChanged())
        SetTrouble(Trouble::FileChanged, m_text->Path());
}

void CBrowseView::OnRendererEnded()
{
    // The text view needs no renderer.
    if (m_shows == Shows::Text)
        return;
    // One of the view's own pages is loaded again: it is small, and says
    // what the view has to say. Once only, should no renderer last.
    if (!m_requested.isLocalFile()) {
        if (m_trouble == Trouble::None && !m_requested.isEmpty() && !m_ownPageReloaded) {
            m_ownPageReloaded = true;
            if (QWebEnginePage* page = Page())
                page->load(m_requested);
        }
        return;
    }
    if (m_trouble == Trouble::RendererEnded)
        return;
    SetTrouble(Trouble::RendererEnded, m_requested.toLocalFile().toStdString());
}

void CBrowseView::OnLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.url() != m_requested ||
        !m_requested.isLocalFile() || m_trouble != Trouble::None)
        return;
    // A load that a newer one replaced failed for no fault of the file.
    if (info.errorCode() == kErrorAborted)
        return;
    SetTrouble(Trouble::LoadFailed, m_requested.toLocalFile().toStdString());
}

void CBrowseView::NavigateToFile(const std::string& path)
{
    // The page reports where it went as an absolute file URL; only an
    // absolute request matches it.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    Navigate(QUrl::fromLocalFile(NativePath(error ? path : absolute.lexically_normal().string())));
}

void CBrowseView::Navigate(const QUrl& url)
{
    m_requested = url;
    m_sequenceValid = false;
    // A search under way belongs to the page that goes.
    ++m_findGeneration;
    m_finding = false;
    if (QWebEnginePage* page = Page())
        page->load(url);
}

void CBrowseView::OnLoadFinished(bool ok)
{
    m_sequenceValid = false;
    if (ok)
        m_ownPageReloaded = false;
    QWebEnginePage* page = Page();
    emit pageLoaded(page ? page->url() : QUrl(), ok);
}

void CBrowseView::UpdateStylesheetNotice(const std::string& shown)
{
    // An XML file whose stylesheet the page cannot read shows blank or
    // bare: the line above it says why.
    Stylesheet& stylesheet = m_builtStylesheet;
    const std::string& location = stylesheet.location;
    bool unread = false;
    if (!shown.empty() && shown != m_errorPage && !location.empty()) {
        const std::string folder = std::filesystem::path(shown).parent_path().string();
        if (!stylesheet.readableFrom || stylesheet.readableFrom->first != folder)
            stylesheet.readableFrom.emplace(folder, PreviewCanReadStylesheet(shown, location, stylesheet.xsl));
        unread = !stylesheet.readableFrom->second;
    }
    if (unread) {
        m_notice->setText(FormatResStringQuoting(kStrNoStylesheet, PathToQString(location)));
    }
    m_notice->setVisible(unread);
}

void CBrowseView::ShowPosition()
{
    const CXmlFileSeries& series = m_host.XmlFileSeries();
    if (series.GetCount() < 1 || !ShowsSeries()) {
        m_host.SetStatusText({});
        return;
    }
    // The position is the cursor's; without a cursor it reads 0.
    m_host.SetStatusText(FormatResString(kStrPosition, series.GetIndex() + 1, series.GetCount()));
}

std::string CBrowseView::ErrorPageFor(const std::string& file, const XmlParseError& failure)
{
    // The page already shown for this file serves again.
    if (!m_errorPage.empty() && m_errorPageFile == file && std::filesystem::exists(m_errorPage))
        return m_errorPage;
    DeleteErrorPage();
    const std::string folder = GetWorkFolder();
    // A large file is not listed whole: the page gives the lines around the
    // error, and the file's text is shown at the error line.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    const bool excerpt = !error && size > kLargestListedFile && failure.line > 0;
    for (int attempt = 0; attempt < kErrorPageTries; ++attempt) {
        std::string path;
        if (!MakeUniqueFileName(path, "HTM", folder, true))
            break;
        errno = 0;
        if (excerpt ? WriteValidationErrorExcerpt(failure, file, kErrorNeighbours, path)
                    : WriteValidationErrorPage(failure, path)) {
            m_errorPage = path;
            m_errorPageFile = file;
            m_errorPageLine = excerpt ? failure.line : 0;
            return path;
        }
        if (errno != EEXIST)
            break;
    }
    return file;
}

void CBrowseView::DeleteErrorPage()
{
    if (m_errorPage.empty())
        return;
    std::error_code error;
    std::filesystem::remove(m_errorPage, error);
    m_errorPage.clear();
    m_errorPageFile.clear();
    m_errorPageLine = 0;
}

// ---- Find --------------------------------------------------------------------------

bool CBrowseView::CanFind() const
{
    // Nothing to search while the page is not the series' file.
    return m_host.XmlFileSeries().GetCount() > 0 && ShowsSeries() && m_trouble == Trouble::None;
}

void CBrowseView::DoFindNext()
{
    const COV_FIND_STATE& state = GetFindState();
    // The preview holds any letter: it is searched for the text as typed.
    if (!SetFindTextAsTyped(QString::fromStdString(FindTextAsTyped(state)), state.searchDown, state.matchCase)) {
        FinishFind(false, false);
        return;
    }
    if (m_shows != Shows::Page) {
        bool cancelled = false;
        const bool found = FindInText(cancelled, m_findClock);
        FinishFind(found, cancelled);
        return;
    }
    FindNext([](bool found) { FinishFind(found, false); });
}

bool CBrowseView::SetFindText(const std::string& text, bool forward, bool matchCase)
{
    return SetFindTextAsTyped(cp1252::toQString(text), forward, matchCase);
}

bool CBrowseView::SetFindTextAsTyped(const QString& text, bool forward, bool matchCase)
{
    if (text.isEmpty())
        return false;
    m_findText = text;
    m_forward = forward;
    m_matchCase = matchCase;
    return true;
}

// One Find Next as the page answers it, step by step.
struct CBrowseView::Search {
    QPointer<CBrowseView> view;
    QPointer<QWebEnginePage> page;
    QString text;
    QWebEnginePage::FindFlags flags; // the search's direction and case
    QWebEnginePage::FindFlags back;  // the same, the other way
    bool forward = true;
    int generation = 0; // the page it searches; a new page drops the search
    std::function<void(bool)> done;
};

CBrowseView* CBrowseView::Live(const std::shared_ptr<Search>& search)
{
    CBrowseView* view = search->view;
    return view && view->m_findGeneration == search->generation ? view : nullptr;
}

bool CBrowseView::FindInText(bool& cancelled, std::function<std::int64_t()> clock)
{
    cancelled = false;
    m_searchBytes = 0;
    const CTextLineIndex* index = m_text->Index();
    if (!index || m_findText.isEmpty())
        return false;
    CTextFinder finder(m_findText.toStdString(), m_matchCase);
    const auto selection = m_text->Selection();
    // Find First, or nothing selected yet: the whole file, from its start
    // going down, from its end going up; else on from the selection.
    const bool whole = std::exchange(m_startOver, false) || !selection;
    const int fd = index->Fd();
    const std::uint64_t size = index->FileSize();
    std::string name = m_text->Path();
    AbbreviatePath(name, kProgressNameChars);
    // Every file the view shows counts anew: a new index may take the old
    // one's address and descriptor, its generation never.
    const int generation = m_findGeneration;
    const auto searched = [this, generation] { return m_findGeneration == generation; };
    std::optional<CTextFinder::Match> match;
    {
        CFindProgressDlg progress(this, std::move(clock));
        progress.SetShownText(cp1252::toQString(LoadResString(kStrSearching)) + PathToQString(name));
        // Stops once another file is shown: the descriptor is no longer the searched file's.
        const auto probe = [&progress, &searched](std::uint64_t) {
            progress.PumpMessages();
            return !progress.IsCancelled() && searched();
        };
        if (m_forward)
            match = finder.Forward(fd, size, whole ? 0 : selection->first + 1, probe);
        else
            match = finder.Backward(fd, size, whole ? size : selection->first, probe);
        cancelled = finder.Stopped();
        m_searchBytes = finder.BytesRead();
        progress.hide();
    }
    // The view may have shown another file while the search pumped.
    if (!searched())
        return false;
    if (match)
        m_text->Select(match->offset, match->length);
    return match.has_value();
}

void CBrowseView::FindNext(std::function<void(bool found)> done)
{
    if (m_shows != Shows::Page) {
        bool cancelled = false;
        done(FindInText(cancelled));
        return;
    }
    QWebEnginePage* page = Page();
    if (!page || m_findText.isEmpty()) {
        done(false);
        return;
    }
    // One search at a time: the page counts its matches for the search under way.
    if (m_finding)
        return;
    m_finding = true;

    auto search = std::make_shared<Search>();
    search->view = this;
    search->generation = m_findGeneration;
    search->page = page;
    search->text = m_findText;
    if (!m_forward)
        search->flags |= QWebEnginePage::FindBackward;
    if (m_matchCase)
        search->flags |= QWebEnginePage::FindCaseSensitively;
    search->back = search->flags ^ QWebEnginePage::FindBackward;
    search->forward = m_forward;
    search->done = std::move(done);

    const bool fresh = m_startOver || !m_sequenceValid || m_sequenceText != m_findText
                       || m_sequenceCase != m_matchCase;
    m_startOver = false;
    if (fresh) {
        m_sequenceText = m_findText;
        m_sequenceCase = m_matchCase;
        m_sequenceValid = true;
        m_lastMatch = 0;
        // Ends the page's last search, so that this one counts afresh.
        page->findText(QString());
    }
    page->findText(search->text, search->flags, [search, fresh](const QWebEngineFindTextResult& result) {
        if (CBrowseView* view = Live(search))
            view->OnFindAnswer(search, fresh, result.numberOfMatches(), result.activeMatch());
    });
}

// The page numbers its matches from 1 in document order and wraps round at
// either end. A new search covers the whole page: it goes on to the first
// match going down, the last going up, wherever the page began. A search
// that comes round an end finds nothing more and puts the last match back.
void CBrowseView::OnFindAnswer(const std::shared_ptr<Search>& search, bool fresh, int count, int active)
{
    if (count <= 0 || active <= 0) {
        m_sequenceValid = false;
        EndSearch(search, false);
        return;
    }
    if (fresh) {
        const int target = search->forward ? 1 : count;
        const int ahead = search->forward ? (count - active + 1) % count : active % count;
        const int behind = (count - ahead) % count;
        m_lastMatch = target;
        auto arrived = [search] {
            if (CBrowseView* view = Live(search))
                view->EndSearch(search, true);
        };
        if (ahead <= behind)
            StepMatches(search, ahead, search->flags, arrived);
        else
            StepMatches(search, behind, search->back, arrived);
        return;
    }
    if (search->forward ? active > m_lastMatch : active < m_lastMatch) {
        m_lastMatch = active;
        EndSearch(search, true);
        return;
    }
    StepMatches(search, 1, search->back, [search] {
        if (CBrowseView* view = Live(search))
            view->EndSearch(search, false);
    });
}

void CBrowseView::StepMatches(const std::shared_ptr<Search>& search, int steps, QWebEnginePage::FindFlags flags,
                              std::function<void()> then)
{
    if (steps <= 0) {
        then();
        return;
    }
    if (!search->page) {
        if (CBrowseView* view = Live(search))
            view->EndSearch(search, false);
        return;
    }
    search->page->findText(search->text, flags,
                           [search, steps, flags, then = std::move(then)](const QWebEngineFindTextResult&) mutable {
                               StepMatches(search, steps - 1, flags, std::move(then));
                           });
}

void CBrowseView::EndSearch(const std::shared_ptr<Search>& search, bool found)
{
    m_finding = false;
    search->done(found);
}

} // namespace tarnwick
