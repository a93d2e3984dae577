#pragma once
// The report document behind the report view: opens the current report
// through the input file list, owns the view's page cache and selection, counts
// the report's pages (with progress when that takes long), maps pages to a
// scroll range within 30000 and keeps the view's display settings.

#include "core/NumberUtils.h"
#include "engine/PageCache.h"
#include "engine/SelectionBox.h"

#include <atomic>
#include <string>

namespace tarnwick {

class CExtFileList;
class ExternalFile;

class CPelicorDoc final : public IPageCacheOwner {
public:
    static constexpr int kScrollLimit = 30000;

    explicit CPelicorDoc(CExtFileList* files = nullptr);
    ~CPelicorDoc() override;
    CPelicorDoc(const CPelicorDoc&) = delete;
    CPelicorDoc& operator=(const CPelicorDoc&) = delete;

    // Opens the report; its title becomes the report file's name.
    bool OpenReport(const std::string& path);
    void CloseInputFiles();
    // The document's title, in UTF-8 as the file name it is made of; empty
    // without a report.
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    // The title becomes the text of string 94, which is empty.
    void ResetTitle();
    void ResetPageCount();
    void UpdateScrollRange();
    // TRUE when the user cancelled; stoppedAt receives where counting stood.
    bool CountPages(int& stoppedAt);
    bool CountPagesTo(int lastPage, int& stoppedAt, bool showProgress);
    bool RequestScrollToPage(int page, int verticalPosition, int scrollBarPosition);
    void ScrollToRequestedPage();
    int CountSelectedLines(const PBox& box);
    void LoadViewSettings();
    void SaveViewSettings();
    int ScrollPositionOf(int page) const;

    GRPages& GetPages() { return m_pages; }
    PBox& GetSelection() { return m_selection; }
    int GetPagesCounted() const { return m_pagesCounted; }
    int GetPageCount() const { return m_pageCount; }
    bool IsCountingFinished() const { return m_countingFinished; }
    bool IsScrollByPage() const { return m_scrollByPage; }
    double GetScrollScale() const { return m_scrollScale; }
    int GetLinesPerPage() const { return m_linesPerPage; }
    int GetScrollRange() const { return m_scrollRange; }
    int GetWidestLine() const { return m_widestLine.load(std::memory_order_relaxed); }

    // Display settings.
    int GetWhiteLines() const override { return m_whiteLines; }
    void NoteWidestLine(int width) override;
    bool GetUseGreenBar() const { return m_useGreenBar; }
    void SetUseGreenBar(bool on) { m_useGreenBar = on; }
    COLORREF GetGreenBarColor() const { return m_greenBarColor; }
    COLORREF GetHighlightedTextColor() const { return m_highlightText; }
    COLORREF GetHighlightedBkColor() const { return m_highlightBk; }
    const std::string& GetFontFace() const { return m_fontFace; }
    int GetFontPoints() const { return m_fontPoints; }
    // The view's font as the view made it (face in UTF-8, as the system
    // names it, and size in points).
    void SetViewFont(std::string face, int points);
    bool AreSettingsLoaded() const { return m_settingsLoaded; }

    // For testing the scroll arithmetic without a report.
    void SetCountsForTest(int pageCount, bool finished)
    {
        m_pageCount = m_pagesCounted = pageCount;
        m_countingFinished = finished;
        ApplyScrollArithmetic();
    }

private:
    ExternalFile* CurrentFile() const;
    CExtFileList* Files() const;
    void ApplyScrollArithmetic();

    CExtFileList* m_files;
    GRPages m_pages;
    PBox m_selection;
    int m_pagesCounted = 0;
    int m_pageCount = 1;
    bool m_countingFinished = false;
    bool m_scrollByPage = false;
    double m_scrollScale = 1.0;
    int m_linesPerPage = 1;
    int m_scrollRange = 0;
    std::atomic<int> m_widestLine{40};
    int m_whiteLines = 6;
    bool m_useGreenBar = false;
    COLORREF m_greenBarColor = 144 | (255 << 8) | (200 << 16);
    COLORREF m_highlightText = 0;
    COLORREF m_highlightBk = 192 | (192 << 8) | (192 << 16);
    std::string m_fontFace = "Courier New";
    std::string m_title;
    int m_fontPoints = 12;
    bool m_settingsLoaded = false;
    bool m_scrollRequested = false;
    int m_requestPage = 0;
    int m_requestVertical = 0;
    int m_requestScrollBar = 0;
};

// The one report document while it exists, else null.
CPelicorDoc* GetReportDoc();
// True when the input file list has a current report.
bool IsInputFileOpen();

} // namespace tarnwick
