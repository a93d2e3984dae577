#pragma once
// A window of consecutive report pages read through the page-source library,
// one spare page for single-page reads, a sequential read position that walks
// the report line by line across pages, and text search. Every library call
// runs under the process-wide page lock; a cache object itself belongs to one
// thread (the view's to the user-interface thread, the extraction's to its worker).

#include "engine/PlPage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CExtFileList;
class ExternalFile;

// "MaxCachePages" of section "InputView" (default 10, at most 99).
int ReadMaxCachePages();

// Green-bar band offset of a page that ended in a page break.
int ComputeBandOffset(int whiteLines, int lines);

struct TablePosition {
    int page = 1;
    int line = 1;    // from 1
    int status = 1;  // 2 first line of a page, 1 any other line, 0 no further line
    int carried = 0; // kept for the caller
};

// Receives the widest line and supplies the band height; the report document.
class IPageCacheOwner {
public:
    virtual ~IPageCacheOwner() = default;
    virtual int GetWhiteLines() const = 0;
    virtual void NoteWidestLine(int width) = 0;
};

class CGPageCache {
public:
    // Reads the report of the list's open file with the cache's file id.
    explicit CGPageCache(CExtFileList* files = nullptr, IPageCacheOwner* owner = nullptr);
    ~CGPageCache();
    CGPageCache(const CGPageCache&) = delete;
    CGPageCache& operator=(const CGPageCache&) = delete;

    int GetMaxPages() const { return m_maxPages; }
    int GetFirstPage() const { return m_first; }
    int GetLastPage() const { return m_last; }
    void SetFirstPage(int page) { m_first = page; }
    void SetLastPage(int page) { m_last = page; }
    int GetCount() const { return m_count; }
    std::uint16_t GetFileId() const { return m_fileId; }
    void SetFileId(std::uint16_t id) { m_fileId = id; }
    bool Page1HasHeader() const { return m_page1HasHeader; }

    // The cached page, or null when it lies outside the window or was never loaded.
    PlPage* GetPage(int page) const;
    PlPage* GetSparePage() const { return m_pages[m_maxPages].get(); }
    bool LoadSparePage(int page) { return LoadPage(page, m_maxPages); }
    bool LoadPage(int page, int slot);
    // Moves the window over pages first..last (at most GetMaxPages() of them).
    void LoadPagesForBox(int firstPage, int lastPage, int startLine = 0, int endLine = 0);
    bool EnsurePageIndexed(int page);
    // Forgets every page held and the read position: the report they came from
    // was closed or replaced.
    void Clear();
    // Takes the current report of the file list and loads page 1, and page 2 as
    // well when page 1 has fewer than minLines lines.
    bool LoadFirstPages(int minLines);
    bool GetValidPage(int& page, int& line, int& status);

    TablePosition GetReadPosition(bool keep);
    bool SetReadPosition(const TablePosition& position);
    bool IsReadPositionValid();
    // Status of the line read (2 or 1), 0 when there is none. The buffer, when
    // given, holds kLineBufferSize bytes; text, when given, points into the cache
    // until the next call; line, when given, receives a copy of the text.
    int ReadNextLine(char* buffer, std::string_view* text = nullptr, std::string* line = nullptr);
    // As ReadNextLine, the text copied into line and padded with blanks to width
    // characters (a longer line whole), reusing the line's storage.
    int ReadNextLinePadded(std::string& line, int width);
    int GetPreviousLinePosition(int& page, int& line);

    bool FindInPage(int page, std::string_view text, bool matchCase, int& line, int& column);
    bool FindText(int startPage, std::string_view text, bool forward, bool matchCase, int& foundPage,
                  int& foundLine, int& foundColumn);

private:
    ExternalFile* File() const;
    void Rotate(int left);
    // The read of the next line: deliver receives its text, valid until the
    // window moves; viewValid tells whether it still is when this returns.
    template <class Deliver>
    int ReadNext(Deliver&& deliver, bool& viewValid);

    CExtFileList* m_files;
    IPageCacheOwner* m_owner;
    int m_maxPages;
    std::vector<std::unique_ptr<PlPage>> m_pages; // m_maxPages + 1, the last is the spare
    int m_count = 0;
    int m_first = 1;
    int m_last = 1;
    int m_boxStartLine = 0;
    int m_boxEndLine = 0;
    TablePosition m_read;
    TablePosition m_savedRead;
    std::uint16_t m_fileId = 0;
    bool m_page1HasHeader = true;
};

// The report document's page set: one cache.
class GRPages {
public:
    explicit GRPages(CExtFileList* files = nullptr, IPageCacheOwner* owner = nullptr) : m_cache(files, owner) {}
    CGPageCache& GetCache() { return m_cache; }
    PlPage* GetFirstCachedPage() const { return m_cache.GetPage(m_cache.GetFirstPage()); }
    bool LoadSparePage(int page) { return m_cache.LoadSparePage(page); }
    bool LoadFirstPages(int minLines) { return m_cache.LoadFirstPages(minLines); }
    // Analyses the held pages again after the templates or fields changed.
    void ReclassifyPages(const PageAnalysisEnv& env) { ReclassifyCachedPages(m_cache, env); }
    void ReclassifyPages() { ReclassifyPages(PageAnalysisEnv::Current()); }
    bool FindText(int startPage, std::string_view text, bool forward, bool matchCase, int& foundPage, int& foundLine,
                  int& foundColumn)
    {
        return m_cache.FindText(startPage, text, forward, matchCase, foundPage, foundLine, foundColumn);
    }

private:
    CGPageCache m_cache;
};

} // namespace tarnwick
