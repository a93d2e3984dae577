#pragma once
// CClipCopyObject: report text rows put on the clipboard as plain text, or
// offered as the data of a drag. The rows are gathered as Windows-1252 bytes
// with LF between them and turned into text only when handed over. At most
// one object is current in the process; making a new one replaces it.
//
// Bounds: "Export" "MaxClipboardRows" rows (default 8192, below 1 counts as
// 1) and kMaxTextBytes bytes of text. A row beyond either is not written, and
// the text gathered so far is what is handed over (message 1221 says so).

#include <QPointer>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class QMimeData;
class QObject;

namespace tarnwick {

class CClipCopyObject {
public:
    static constexpr int kDefaultMaxRows = 8192;
    // The most bytes of text one copy gathers: 16 MiB, twice what the
    // default row limit needs at the widest line the page source delivers.
    static constexpr std::size_t kMaxTextBytes = std::size_t{16} * 1024 * 1024;
    static constexpr unsigned kMsgTruncated = 1221;

    // Makes the current object (the one before it goes): the source of a drag,
    // whether to publish by drag instead of the clipboard, and whether one row
    // more counts against the limit. Callers keep the returned pointer for the
    // length of their copy; a drag's own loop may meanwhile make another current.
    static std::shared_ptr<CClipCopyObject> Create(QObject* source, bool dragDrop, bool extraRow);
    static std::shared_ptr<CClipCopyObject> Current();
    // Lets the current object go; the application calls it at exit.
    static void DeleteCurrent();

    CClipCopyObject(QObject* source, bool dragDrop, bool extraRow);
    ~CClipCopyObject();
    CClipCopyObject(const CClipCopyObject&) = delete;
    CClipCopyObject& operator=(const CClipCopyObject&) = delete;

    // Prepares a copy: empty text, empty data, no error. False when no memory
    // could be had; the caller gives up.
    bool Begin();
    // rows: the rows the text would have with the next one. Sets the rows-cut
    // flag when that (plus one with the extra-row flag) exceeds the limit.
    bool CanAddRow(int rows);
    bool IsWithinLimits() const { return !m_writeError && !m_rowsCut; }
    // The row's bytes and, with newline, LF.
    bool WriteTextRow(std::string_view row, bool newline);
    // The text gathered so far becomes the plain text of the data to hand over
    // (converted from Windows-1252), and a new empty text starts.
    void CacheData();
    // Hands the data to the clipboard, or starts a drag with it (copy, move
    // or link allowed; the result is not used).
    void Publish();
    // Message 1221 when a write failed or rows were cut; else nothing.
    void ReportTruncation() const;

    // The characters of line at columns first..last (0-based), a blank for every
    // column at or beyond the line's end: always last - first + 1 characters.
    static void SliceColumns(std::string_view line, int firstColumn, int lastColumn, std::string& out);

    int RowLimit() const { return m_rowLimit; }
    bool IsDragDrop() const { return m_dragDrop; }
    bool WriteFailed() const { return m_writeError; }
    bool RowsCut() const { return m_rowsCut; }
    // The text as gathered so far (Windows-1252).
    const std::string& PendingText() const { return m_text; }
    // The text the last Publish handed over.
    const QString& PublishedText() const { return m_published; }
    // A lower byte bound than kMaxTextBytes (tests reach it with small reports).
    void SetByteLimit(std::size_t bytes) { m_byteLimit = bytes; }

private:
    void WriteBytes(std::string_view bytes);

    QPointer<QObject> m_source;
    bool m_dragDrop;
    bool m_extraRow;
    std::unique_ptr<QMimeData> m_data;
    std::string m_text;
    QString m_published;
    bool m_writeError = false;
    bool m_rowsCut = false;
    int m_rowLimit;
    std::size_t m_byteLimit = kMaxTextBytes;
};

} // namespace tarnwick
