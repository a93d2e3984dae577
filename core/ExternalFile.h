#pragma once
// One report opened through the page-source library. Before every page access
// it hands the library the current input settings and the page-header
// template's trap line and length, so a change of either acts on the next access.

#include "core/InputSettings.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace tarnwick {

// The page header template as the page source needs it. The template engine
// installs the real one (template 0 of the level array); until one is installed,
// reports cannot be opened.
class IPageHeaderTemplate {
public:
    virtual ~IPageHeaderTemplate() = default;
    virtual int GetTrapLine() const = 0;
    // Compiled trap length: 0 turns the library's header test off.
    virtual int GetHeaderLength() const = 0;
    virtual bool IsHeaderLine(const char* line) const = 0;
};

// Installs the process-wide page header template (null removes it); returns the previous.
IPageHeaderTemplate* SetPageHeaderTemplate(IPageHeaderTemplate* header);
IPageHeaderTemplate* GetPageHeaderTemplate();

// The library's page-header test: the installed template's match of the line.
extern "C" int32_t IsPageHeaderLine(const char* line);

// The page-source library is not reentrant: every call into it, from the view
// and from the extraction, runs under this one process-wide lock. A thread may
// take it again while holding it (page counting holds it around many calls).
std::recursive_mutex& PageCacheLock();

// Bytes every caller's line buffer holds: the longest line (1000) and its NUL, with room.
inline constexpr int kLineBufferSize = 1025;

class ExternalFile {
public:
    explicit ExternalFile(const CInputSettings* settings = &GetInputSettings()) : m_settings(settings) {}
    ~ExternalFile();
    ExternalFile(const ExternalFile&) = delete;
    ExternalFile& operator=(const ExternalFile&) = delete;

    // Opens the report; with an index holder, the page index is kept in the file it
    // names (a new work file name is put there when it is empty). On failure no
    // handle stays open and GetErrorText says why.
    bool Open(const std::string& path, std::string* indexFileHolder = nullptr);
    void Close();
    bool IsOpen() const { return m_handle != 0; }

    // 0 no line, 1 a line, 2 a line that starts a page; length, when given,
    // receives the length of the text written to the buffer.
    int GetLine(char* buffer, int bufferLength, int lineIndex, int* length = nullptr);
    // The same for a caller that holds PageCacheLock() already (a page read
    // line after line), which is then not taken again for every line.
    int GetLineLocked(char* buffer, int bufferLength, int lineIndex, int* length = nullptr);
    bool GoToPage(int page);
    int GetLinesInPage(int page);
    bool FindPageWithString(const std::string& text, int startPage, int reserved, bool matchCase, int pageCount,
                            bool forward, int& foundPage);
    int GetTotalPages() const;
    bool IsIndexComplete() const;
    int GetPagesIndexed() const;
    void ApplyPageSize();
    void ApplyHolePageLines();
    void RebuildIndex();
    void SetPageIndexFileName(const std::string& path);
    // Reports converted to text are ANSI whatever the character-set setting says.
    void SetFileIsAnsi(bool ansi) { m_forceAnsi = ansi; }
    // A quiet reader never shows the page source's warnings (set before Open):
    // the user hears about a report once, from the reader that shows it.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

    unsigned GetWidestLine() const { return m_widestLine; }
    std::uint16_t GetHandle() const { return m_handle; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetErrorText() const { return m_errorText; }

private:
    void PushTemplateSettings();

    unsigned m_widestLine = 0;
    std::uint16_t m_handle = 0;
    std::string m_name;
    std::string m_errorText;
    const CInputSettings* m_settings;
    bool m_forceAnsi = false;
    bool m_quiet = false;
};

} // namespace tarnwick
