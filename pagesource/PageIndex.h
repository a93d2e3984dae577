#pragma once
// The page index: start, end and line count of every page found so far. One block
// of 512 records is held in memory; the other blocks live in the page index file,
// which also lets a later open of the same report reuse the index.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pagefeed {

// One page. end 0: the page runs to the end of the file.
struct GRIndex {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint16_t lines = 0;
};

// The page source's fields that the index reads and sets.
struct IndexOwnerState {
    bool indexAllBuilt = false;
    int pagesIndexed = 0;
    int estimatedPages = 0;
    std::uint64_t lastIndexedEnd = 0; // end of page pagesIndexed (0: none or the end of the file)
    bool wideRecords = false;
    bool widthFixed = false;
    std::int16_t leadCount = 0;
    bool ignoreFormFeeds = false;
    bool ignoreControl = false;
    bool batchMode = false;
    std::uint64_t reportSize = 0;
};

// Recomputes the estimated page count from the pages indexed so far.
void UpdateEstimate(IndexOwnerState& owner);

class CPageIndex {
public:
    static constexpr int kBlockRecords = 512;
    static constexpr int kNarrowRecordSize = 8;
    static constexpr int kWideRecordSize = 14;
    static constexpr int kHeaderSize = 8;

    explicit CPageIndex(IndexOwnerState& owner);
    ~CPageIndex();
    CPageIndex(const CPageIndex&) = delete;
    CPageIndex& operator=(const CPageIndex&) = delete;

    // The record of a page, created on first use; null when its block cannot be had.
    GRIndex* Lookup(int page);
    bool WriteBlock(int block);
    bool LoadBlock(int block);

    // Names the index file: loads it when it exists and is not empty (and can be
    // trusted), creates it empty otherwise. An empty path means no named file.
    void SetFileName(const std::string& path);
    const std::string& FileName() const { return m_fileName; }
    // Writes the block in memory and closes the file (the owner builds the index first).
    bool Save();
    bool Reopen();
    void Clear(bool force);
    void Reset(bool force);

    // A block read back from the file did not fit the index: the owner rebuilds it.
    bool Untrusted() const { return m_untrusted; }
    // Pages that came from the index file rather than from reading the report.
    int PagesFromFile() const { return m_pagesIndexedWhenLoaded; }
    int SlotCount() const { return m_slotCount; }
    int CurrentBlock() const { return m_currentBlock; }

private:
    int RecordSize() const { return m_owner.wideRecords ? kWideRecordSize : kNarrowRecordSize; }
    std::uint64_t BlockSize() const { return std::uint64_t(kBlockRecords) * RecordSize(); }
    bool EnsureFileForWrite();
    bool OpenExisting();
    void CloseFile();
    bool ReadRecords(int block, int count, bool wide, GRIndex* out);
    bool WriteRecords(int block, int count, bool wide, const GRIndex* records);
    bool WriteHeader();
    bool ConvertFileToWide();
    bool RecordsFit(int block, int count) const;
    bool LoadFromFile();
    void ForgetLoadedState();
    void CutShortAfterWriteFailure();
    void ReportWriteFailure();

    IndexOwnerState& m_owner;
    std::array<GRIndex, kBlockRecords> m_records{};
    int m_slotCount = 1;
    int m_recordsInFile = 0;
    int m_lastBlock = 0;
    int m_currentBlock = 0;
    int m_fd = -1;
    std::string m_fileName;
    int m_pagesIndexedWhenLoaded = 0;
    bool m_completeWhenLoaded = false;
    bool m_saved = false;
    bool m_widthDecided = false; // the file holds records of the current width
    bool m_untrusted = false;
    bool m_writeFailed = false;  // set by a failed write (disk full)
    std::vector<unsigned char> m_io;
};

} // namespace pagefeed
