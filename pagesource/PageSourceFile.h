#pragma once
// One open report behind a library handle: cooks each raw line into the text every
// caller sees, decides where pages start, and keeps the page index.

#include "pagesource/BufferedReader.h"
#include "pagesource/PageFeed.h"
#include "pagesource/PageIndex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagefeed {

// GetLine results.
enum LineResult : int { kNoLine = 0, kLine = 1, kNewPageLine = 2 };

// Bounds that keep every line inside the fixed line buffers.
constexpr int kDefaultMaxLineSize = 256;
constexpr int kLineLimit = PGF_LINE_LIMIT;
constexpr unsigned kMaxPageSizeLimit = 65535; // line counts are kept in 16 bits
constexpr int kLeadCountLimit = 4095;         // the index file keeps 12 bits of it

// A report of this size or more is huge and always gets wide index records.
constexpr std::uint64_t kHugeFileSize = 2147483648ull;

class CPageSourceFile : public CBufferedReader {
public:
    explicit CPageSourceFile(int maxLineSize = kDefaultMaxLineSize);
    ~CPageSourceFile() override;

    // False when the path does not fit pathBufferLength - 1 characters or cannot be opened.
    bool Open(const char* path, std::uint32_t pathBufferLength);
    void Close();

    // Cooks the next line: kNoLine at the end, kLine, or kNewPageLine when it starts
    // a page. lineIndex is the count of lines already read in the current page.
    // The text stays in Text() (NUL-terminated) until the next call.
    int GetLine(int lineIndex);
    // The same, copying at most bufferLength - 1 bytes of the text and a NUL into
    // buffer; on kNoLine the buffer is left as it was.
    int GetLine(char* buffer, std::size_t bufferLength, int lineIndex);
    const char* Text() const { return m_text; }
    std::size_t TextLength() const { return m_cookedLength; }

    // Page index (built lazily).
    bool BuildIndexToPage(int page);
    bool GoToPage(int page);
    std::uint16_t GetLinesInPage(int page);
    void RebuildIndex();
    void SetPageIndexFileName(const char* path);
    bool GetPageIndexFileName(char* buffer, std::uint32_t length) const;
    bool SavePageIndexFile(char* buffer, std::uint32_t length);
    bool ReopenPageIndexFile();

    bool FindPageWithString(const char* text, std::uint32_t textBufferLength, int startPage, bool matchCase,
                            int pageCount, bool forward, int* foundPage);

    // Settings.
    void SetCtrlCharInfo(int leadCount, bool ignoreFormFeeds, bool ignoreControl);
    void SetMaxLineSize(int length);
    void SetMaxPageSize(int lines);
    void SetTrapLine(int lines) { m_trapLine = static_cast<unsigned>(lines); }
    void SetHolePageLines(int lines) { m_holePageLines = static_cast<unsigned>(lines); }
    void SetHeaderTest(PGFPageHeaderTest test);
    void SetPageHeaderLength(int length);
    void SetBatchMode(bool batch) { m_ix.batchMode = batch; }
    void SetFileIsAnsi(bool ansi);

    bool IsIndexAllBuilt() const { return m_ix.indexAllBuilt; }
    int PagesIndexed() const { return m_ix.pagesIndexed; }
    int EstimatedPages() const { return m_ix.estimatedPages; }
    bool IsHuge() const { return m_endOfData >= kHugeFileSize; }
    bool WideRecords() const { return m_ix.wideRecords; }
    int LeadCount() const { return m_ix.leadCount; }
    bool IgnoreFormFeeds() const { return m_ix.ignoreFormFeeds; }
    bool IgnoreControl() const { return m_ix.ignoreControl; }
    unsigned MaxPageSize() const { return m_maxPageSize; }
    int MaxLineSize() const { return m_maxLineSize; }
    // Start of the last page found by GetLine (for the page index).
    std::uint64_t PageStart() const { return m_pageStart; }
    std::uint64_t LineStart() const { return m_lineStart; }
    const CPageIndex* Index() const { return m_index.get(); }

private:
    // A line cooked while the index scanned a page. Reading the page right
    // after gives these back instead of cooking every line a second time; what
    // depends on the caller's line index is worked out again on each read.
    struct ScannedLine {
        std::uint64_t rawStart = 0;  // where the raw line begins
        std::uint64_t lineStart = 0; // where its text begins (after form feeds)
        std::uint64_t next = 0;      // the read position after it
        std::size_t textOffset = 0;  // its cooked text in m_scannedText
        std::size_t length = 0;
        bool pageMark = false;       // a form feed or the header test starts a page here
    };
    // Where a page that starts at a position ends, by today's page rules.
    struct PageExtent {
        unsigned lines = 0;
        std::uint64_t next = 0; // start of the following page
        bool atEnd = false;     // the page runs to the end of the report
    };
    void ResizeBuffers();
    bool BuildIndexOnce(int target);
    PageExtent ScanPage(std::uint64_t position);
    bool PageNeedsCheck(int page) const;
    bool CheckPageFromFile(int page);
    GRIndex* LocatePage(int page);
    unsigned EffectiveTrapLine() const;
    void WarnLongLine();
    int CookLine(int lineIndex);
    int ReplayLine(const ScannedLine& line, int lineIndex);
    const ScannedLine* FindScannedLine(std::uint64_t rawStart);
    void ForgetScannedLines();

    std::string m_path;
    std::uint64_t m_lineStart = 0;
    std::uint64_t m_pageStart = 0;
    std::uint64_t m_endOfData = 0;
    IndexOwnerState m_ix;               // declared before the index, which refers to it
    std::unique_ptr<CPageIndex> m_index;
    std::vector<bool> m_pagesChecked;   // pages of the index file already read against the report
    unsigned m_maxPageSize = 0;
    unsigned m_trapLine = 0;
    unsigned m_holePageLines = 0;
    PGFPageHeaderTest m_headerTest = nullptr;
    unsigned m_pageHeaderLength = 0;
    bool m_longLineWarned = false;
    bool m_fileIsAnsi = false;
    int m_maxLineSize;
    std::vector<char> m_raw;    // maximum line size + 260, and room for a closing line feed
    std::vector<char> m_cooked; // the larger of the maximum line size and the header length, + 1
    std::size_t m_cookedLength = 0;
    const char* m_text = nullptr; // the current line's text: in m_cooked, or a line kept from a scan
    // The lines of the page scanned last, in file order, while the settings
    // that shape cooked text stay the same (any change forgets them).
    std::vector<ScannedLine> m_scannedLines;
    std::vector<char> m_scannedText;    // their texts, each with a NUL, in the first m_scannedBytes bytes
    std::size_t m_scannedBytes = 0;
    std::size_t m_nextScanned = 0; // where the next sequential read is expected
    bool m_recordScan = false;     // a page scan is running: cooked lines are kept
};

} // namespace pagefeed
