/*
 * Wraps one page-source library handle for one report. Every public call takes the process-wide
 * recursive PageCacheLock and does nothing unless a handle is open and the library is loaded. Page
 * accesses first push the current input settings and the installed page-header template's trap
 * line and length, so a change to either takes effect on the next access. The template is kept in
 * an atomic global, which the library reaches through the C-linkage IsPageHeaderLine callback that
 * Open installs.
 */
#include "core/ExternalFile.h"

#include "core/ByteCopy.h"
#include "core/PageSourceBinding.h"
#include "core/PathUtils.h"
#include "core/WorkFiles.h"

#include <QString>

#include <atomic>
#include <cstring>

namespace tarnwick {

namespace {

// The pointer is atomic so the template can be swapped while readers on other threads call
// IsPageHeaderLine.
std::atomic<IPageHeaderTemplate*> g_pageHeader{nullptr};

// The report's name for display: shortened to 25 characters, in lower case.
std::string DisplayName(const std::string& path)
{
    std::string name = path;
    // AbbreviatePath shortens this local copy in place; the caller's path stays untouched.
    AbbreviatePath(name, 25);
    // Paths are native UTF-8: lower-case them as text, not byte by byte.
    return QString::fromStdString(name).toLower().toStdString();
}

} // namespace

// The exchange installs the new template and returns the previous one in a single atomic step.
IPageHeaderTemplate* SetPageHeaderTemplate(IPageHeaderTemplate* header) { return g_pageHeader.exchange(header); }

IPageHeaderTemplate* GetPageHeaderTemplate() { return g_pageHeader.load(); }

extern "C" int32_t IsPageHeaderLine(const char* line)
{
    IPageHeaderTemplate* header = g_pageHeader.load();
    // With no template installed, or a null line, no line counts as a page header.
    return header && line && header->IsHeaderLine(line) ? 1 : 0;
}

std::recursive_mutex& PageCacheLock()
{
    // A function-local static is built on first use, and that initialization is thread-safe, so
    // the lock exists before any reader needs it.
    static std::recursive_mutex lock;
    return lock;
}

ExternalFile::~ExternalFile() { Close(); }

bool ExternalFile::Open(const std::string& path, std::string* indexFileHolder)
{
    std::lock_guard guard(PageCacheLock());
    const CPageSourceLibrary& lib = GetPageSourceLibrary();
    // State from an earlier report is reset before the previous handle is closed. The library gets
    // the path length including its NUL, and a handle of 0 counts as a failure even when the call
    // reports success.
    m_widestLine = 0;
    m_errorText.clear();
    Close();
    if (!lib.IsLoaded() ||
        !lib.Open(&m_handle, path.c_str(), static_cast<std::uint32_t>(path.size() + 1)) || m_handle == 0) {
        m_handle = 0;
        m_errorText = "EXTFILE 232";
        return false;
    }
    if (!GetPageHeaderTemplate()) {
        // Nothing can tell page headers apart: a handle left open here would never
        // be used again, so it is closed at once.
        m_errorText = "EXTFILE 156";
        Close();
        return false;
    }
    // The header test is installed before batch mode, page size and hole-page lines, and all of
    // these are set before any page is read.
    lib.SetTestPageHeaderFunction(m_handle, &IsPageHeaderLine);
    m_name = DisplayName(path);
    lib.SetBatchMode(m_handle, m_quiet ? 1 : 0);
    ApplyPageSize();
    ApplyHolePageLines();
    if (indexFileHolder) {
        // An empty holder receives a new PGX work file name, written back so a later open of the
        // same report reuses it.
        if (indexFileHolder->empty())
            *indexFileHolder = MakeWorkFileName("PGX");
        SetPageIndexFileName(*indexFileHolder);
    }
    return true;
}

void ExternalFile::Close()
{
    std::lock_guard guard(PageCacheLock());
    // The handle is zeroed even when the library is no longer loaded, so IsOpen turns false either
    // way.
    if (m_handle != 0) {
        const CPageSourceLibrary& lib = GetPageSourceLibrary();
        if (lib.IsLoaded())
            lib.Close(m_handle);
        m_handle = 0;
    }
}

int ExternalFile::GetLine(char* buffer, int bufferLength, int lineIndex, int* textLength)
{
    std::lock_guard guard(PageCacheLock());
    return GetLineLocked(buffer, bufferLength, lineIndex, textLength);
}

int ExternalFile::GetLineLocked(char* buffer, int bufferLength, int lineIndex, int* textLength)
{
    const CPageSourceLibrary& lib = GetPageSourceLibrary();
    // A missing handle, an unloaded library, a null buffer or a non-positive length gives 0
    // without calling the library.
    if (!m_handle || !lib.IsLoaded() || !buffer || bufferLength <= 0)
        return 0;
    const int result = lib.GetLine(m_handle, buffer, bufferLength, lineIndex);
    if (result != 0) {
        // The last byte is forced to NUL so the search for the terminator stays inside the buffer.
        // The length found widens m_widestLine when it is the longest line read so far, and it is
        // reported only for a nonzero result.
        buffer[bufferLength - 1] = '\0';
        const auto length = static_cast<unsigned>(bytes::Find(buffer, static_cast<std::size_t>(bufferLength), '\0'));
        if (length > m_widestLine)
            m_widestLine = length;
        if (textLength)
            *textLength = static_cast<int>(length);
    }
    return result;
}

void ExternalFile::PushTemplateSettings()
{
    // Takes no lock of its own, because every caller already holds PageCacheLock. With no
    // template, the trap line and header length go as 0. The file counts as ANSI when that is
    // forced (converted text) or when OEM input is off, and the ANSI call is skipped if the
    // library does not provide it.
    const CPageSourceLibrary& lib = GetPageSourceLibrary();
    const IPageHeaderTemplate* header = GetPageHeaderTemplate();
    lib.SetTrapLine(m_handle, header ? header->GetTrapLine() : 0);
    if (lib.SetFileIsAnsi)
        lib.SetFileIsAnsi(m_handle, m_forceAnsi || !m_settings->oemInput ? 1 : 0);
    lib.SetCtrlCharInfo(m_handle, m_settings->leadingCharacters, m_settings->ignoreFormFeeds ? 1 : 0,
                        m_settings->ignoreLowAscii ? 1 : 0);
    lib.SetPageHeaderLength(m_handle, header ? header->GetHeaderLength() : 0);
}

bool ExternalFile::GoToPage(int page)
{
    std::lock_guard guard(PageCacheLock());
    if (!m_handle || !GetPageSourceLibrary().IsLoaded())
        return false;
    // The settings are pushed first, so page boundaries follow the current rules.
    PushTemplateSettings();
    return GetPageSourceLibrary().GoToPage(m_handle, page) != 0;
}

int ExternalFile::GetLinesInPage(int page)
{
    std::lock_guard guard(PageCacheLock());
    if (!m_handle || !GetPageSourceLibrary().IsLoaded())
        return 0;
    PushTemplateSettings();
    return GetPageSourceLibrary().GetNoLinesInPage(m_handle, page);
}

bool ExternalFile::FindPageWithString(const std::string& text, int startPage, int reserved, bool matchCase,
                                      int pageCount, bool forward, int& foundPage)
{
    std::lock_guard guard(PageCacheLock());
    if (!m_handle || !GetPageSourceLibrary().IsLoaded())
        return false;
    PushTemplateSettings();
    std::int32_t found = 0;
    // The search text is passed with its NUL counted in the length. foundPage is written whatever
    // the result.
    const bool ok = GetPageSourceLibrary().FindPageWithString(
                        m_handle, text.c_str(), static_cast<std::uint32_t>(text.size() + 1), startPage, reserved,
                        matchCase ? 1 : 0, pageCount, forward ? 1 : 0, &found) != 0;
    foundPage = found;
    return ok;
}

int ExternalFile::GetTotalPages() const
{
    std::lock_guard guard(PageCacheLock());
    // Gives 0 when no handle is open or the library is not loaded.
    return m_handle && GetPageSourceLibrary().IsLoaded() ? GetPageSourceLibrary().GetTotalPages(m_handle) : 0;
}

bool ExternalFile::IsIndexComplete() const
{
    std::lock_guard guard(PageCacheLock());
    return m_handle && GetPageSourceLibrary().IsLoaded() && GetPageSourceLibrary().IsIndexAllBuilt(m_handle) != 0;
}

int ExternalFile::GetPagesIndexed() const
{
    std::lock_guard guard(PageCacheLock());
    return m_handle && GetPageSourceLibrary().IsLoaded() ? GetPageSourceLibrary().GetIndexBuiltSoFar(m_handle) : 0;
}

void ExternalFile::ApplyPageSize()
{
    std::lock_guard guard(PageCacheLock());
    if (m_handle && GetPageSourceLibrary().IsLoaded())
        GetPageSourceLibrary().SetMaxPageSize(m_handle, ClampPageBreakLine(m_settings->pageBreakLine));
}

void ExternalFile::ApplyHolePageLines()
{
    std::lock_guard guard(PageCacheLock());
    if (m_handle && GetPageSourceLibrary().IsLoaded())
        GetPageSourceLibrary().SetHolePageLines(m_handle, m_settings->holePageLines);
}

void ExternalFile::RebuildIndex()
{
    std::lock_guard guard(PageCacheLock());
    if (m_handle && GetPageSourceLibrary().IsLoaded())
        GetPageSourceLibrary().RebuildIndex(m_handle);
}

void ExternalFile::SetPageIndexFileName(const std::string& path)
{
    std::lock_guard guard(PageCacheLock());
    if (m_handle && GetPageSourceLibrary().IsLoaded())
        GetPageSourceLibrary().SetPageIndexFileName(m_handle, path.c_str());
}

} // namespace tarnwick
