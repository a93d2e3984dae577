#pragma once
// The input report files: every report added until the list is cleared, with
// its page index file, its converted text (HTML reports) and its bookmarks.
// At most two reports are open at a time, one for the report view and one for
// the extraction, so both can read with their own library handles.

#include "core/ExternalFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

struct CReportBookmark {
    int absoluteLine = 0; // from 1 over the whole report
    int page = 0;
    int line = 0;
};

// Absolute line of (page, line): line plus the line counts of the pages before.
int GetAbsoluteLine(int page, int line, ExternalFile& file);
// FALSE when the report ends (a page of 0 lines) before the absolute line.
bool GetPageAndLine(int absoluteLine, int& page, int& line, ExternalFile& file);

// Bookmarks of one report, sorted by page, then line.
class CReportBookmarks {
public:
    bool IsBookmarked(int page, int line) const;
    void Toggle(int page, int line, ExternalFile& file);
    bool GetNext(int& page, int& line) const;
    bool GetPrevious(int& page, int& line) const;
    // After the page rules changed: page and line again from the absolute line;
    // bookmarks beyond the report's end are dropped.
    void Recompute(ExternalFile& file);
    const std::vector<CReportBookmark>& GetAll() const { return m_marks; }
    void Clear() { m_marks.clear(); }

private:
    std::vector<CReportBookmark> m_marks;
};

struct CExtFileInfo {
    std::string name;            // the report path
    std::string indexFileName;   // page index work file; empty until the first open
    std::uint16_t id = 0;
    std::uint16_t sequence = 0;
    int pageCount = 0;           // estimate taken when added
    std::string convertedName;   // converted text of an HTML report
    CReportBookmarks bookmarks;

    // The file the page source reads.
    const std::string& ReadPath() const { return convertedName.empty() ? name : convertedName; }
};

class CExtFileList {
public:
    static constexpr int kMaxFiles = 1024;

    CExtFileList() = default;
    ~CExtFileList();
    CExtFileList(const CExtFileList&) = delete;
    CExtFileList& operator=(const CExtFileList&) = delete;

    bool AddFile(const std::string& path, std::uint16_t& id, const std::string* indexFileName = nullptr);
    // Shows 1267 (too many files), 1202 (cannot open) or 1210 (project or model file).
    bool CanAddFile(const std::string& path, bool checkLimit);
    ExternalFile* OpenCurrentFile(const std::string& path, bool& wasOpen);
    ExternalFile* OpenFile(const std::string& path, std::uint16_t& id);
    std::string CloseCurrentFile();
    void CloseAll();

    ExternalFile* GetFile(std::uint16_t id) const;
    ExternalFile* GetCurrentFile() const { return m_current; }
    ExternalFile* GetExtractionFile() const { return m_extraction; }
    std::uint16_t GetCurrentFileId() const;
    CExtFileInfo* FindFile(const std::string& path, int* index = nullptr) const;
    std::optional<std::string> GetFileName(int index);
    std::optional<std::string> GetFirstFileName();
    int GetFileCount() const { return static_cast<int>(m_files.size()); }
    const CExtFileInfo* GetInfo(int index) const
    {
        return index >= 0 && index < GetFileCount() ? m_files[index].get() : nullptr;
    }
    CReportBookmarks* GetCurrentBookmarks() const { return m_currentBookmarks; }
    CReportBookmarks* GetBookmarks(const std::string& path) const;

    int GetPagesBefore(int n) const;
    int GetTotalPages() const;
    void SetCurrentIndex(int index) { m_currentIndex = static_cast<std::uint16_t>(index < 0 ? 0 : index); }
    bool IsHtmlMarkerLine(std::string_view line) const;
    int GetHtmlMode() const { return m_htmlMode; }
    const std::string& GetLastFileName() const { return m_lastFileName; }

    // After the input settings changed: the view's report is re-indexed, every
    // other report's page index is dropped, and the repaged notice goes out.
    void ApplyPageSettings();
    // The main window's WM_INPUT_REPAGED; installed by the shell.
    void SetRepagedNotifier(std::function<void()> notify) { m_repaged = std::move(notify); }

    // 1 an HTML report (html, htm or asp whose first non-blank byte in the first
    // 1000 is "<"), 0 not, -1 such a file cannot be read.
    static int IsHtmlReport(const std::string& path);

private:
    struct Slot {
        std::unique_ptr<ExternalFile> file;
        std::uint16_t id = 0;
        std::string name;
    };
    ExternalFile* OpenSlot(const std::string& path, bool forExtraction, bool& wasOpen, std::uint16_t& id);
    void EmptySlot(Slot& slot);
    static void DeleteWorkFiles(const CExtFileInfo& info);

    CReportBookmarks* m_currentBookmarks = nullptr;
    ExternalFile* m_current = nullptr;
    ExternalFile* m_extraction = nullptr;
    Slot m_slotA;
    Slot m_slotB;
    std::uint16_t m_nextId = 1;
    std::uint16_t m_currentIndex = 0;
    int m_nextSequence = 1;
    std::vector<std::unique_ptr<CExtFileInfo>> m_files;
    std::string m_lastFileName;
    int m_htmlMode = 0;
    std::function<void()> m_repaged;
};

// The process-wide list, made at start-up and deleted at exit by the shell.
CExtFileList* GetExtFileList();
void SetExtFileList(CExtFileList* list);

} // namespace tarnwick
