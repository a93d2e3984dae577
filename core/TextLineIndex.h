#pragma once
// The lines of a text file of any size, found once and streaming: a thread
// of the index's own reads the file through in large blocks (memchr for the
// line ends) and keeps a checkpoint at the start of every 64th line that is
// at least 4 KB past the last one, and at the first line start after 64 KB
// without one: its line number, its byte offset and the XML lexer's state
// there. That is all it keeps: at most one checkpoint for each 4 KB, however
// short the lines, so the index of a 1 GB file holds a few MB; any line is
// found from the checkpoint before it by reading less than 64 KB.
//
// The index grows while the file is read: LineCount() and the checkpoints
// cover what has been read so far, and a reader sees the file's first lines
// at once. The lexer, slower than finding line ends, runs on a second thread
// behind the first: until it has passed a checkpoint, the checkpoint's state
// is the state outside all markup, which is what a line of written XML
// almost always begins in. Lines end at LF; a CR before it belongs to no
// line's text.
//
// CTextLineReader reads the lines of a window (the lines in view and a
// margin) through the index, each cut to a given length, with the lexer's
// state at its start; CTextLineReader::LineOf turns a byte offset into its line.

#include "core/UniqueFd.h"
#include "core/XmlSyntax.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {

class CTextLineIndex {
public:
    struct Checkpoint {
        std::uint64_t line = 0;   // from 0
        std::uint64_t offset = 0; // of the line's first byte
        xmlsyntax::State state;   // the lexer's state there
    };

    // A line start is a checkpoint after this many lines and at least the
    // least bytes since the last, or after this many bytes whatever the lines.
    static constexpr std::uint64_t kLinesPerCheckpoint = 64;
    static constexpr std::uint64_t kLeastBytesPerCheckpoint = 4 * 1024;
    static constexpr std::uint64_t kBytesPerCheckpoint = 64 * 1024;

    // Opens the file and starts reading it on a thread of its own.
    explicit CTextLineIndex(const std::string& path);
    // Stops the reading thread.
    ~CTextLineIndex();
    CTextLineIndex(const CTextLineIndex&) = delete;
    CTextLineIndex& operator=(const CTextLineIndex&) = delete;

    // False when the file could not be opened, or its reading could not
    // start (ErrorNumber says why).
    bool IsOpen() const { return m_fd.valid(); }
    // The file could not be opened, or a read failed part way: the lines
    // found are not the file's (ErrorNumber says why).
    bool Failed() const { return m_failed.load(); }
    int ErrorNumber() const { return m_errno.load(); }
    const std::string& Path() const { return m_path; }
    int Fd() const { return m_fd.get(); }
    std::uint64_t FileSize() const { return m_size; }

    // The whole file has been read: LineCount is final.
    bool IsComplete() const { return m_complete.load(); }
    // Every checkpoint has its lexer state.
    bool IsLexed() const { return m_lexed.load(); }
    // The lines whose starts have been found (at least 1: an empty file has one empty line).
    std::uint64_t LineCount() const { return m_lines.load(); }
    // The bytes read so far.
    std::uint64_t IndexedBytes() const { return m_indexed.load(); }
    // Blocks until the file is read through and lexed (tests, the bench).
    void WaitComplete() const;
    // The file is no longer the one indexed: it ended before the index
    // reached its end, or its size, modification time or change time changed
    // (the change time also moves when the modification time is put back),
    // or another file took its name. Two stats at most. A file rewritten in
    // place within one step of the file system's clock keeps all of these:
    // the reader's reads tell it when its lines no longer fall where the
    // index has them (CTextLineReader::FoundChanged).
    bool FileChanged() const;

    // The last checkpoint at or before the line, and at or before the offset.
    Checkpoint AtOrBeforeLine(std::uint64_t line) const;
    Checkpoint AtOrBeforeOffset(std::uint64_t offset) const;
    // The first checkpoint after the offset, when the index has one.
    std::optional<Checkpoint> After(std::uint64_t offset) const;
    // The memory the checkpoints take.
    std::size_t MemoryBytes() const;

private:
    // Stops and joins the threads that were started.
    void StopThreads();
    void Run();
    void Lex();
    void Publish(std::vector<Checkpoint>& pending, std::uint64_t lines, std::uint64_t indexed);

    std::string m_path;
    UniqueFd m_fd;
    std::uint64_t m_size = 0;
    // What the file was when opened: a file changed since is not the one indexed.
    struct timespec m_modified {};
    struct timespec m_statusChanged {};
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::atomic<bool> m_shortened{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_doneSignal;
    std::vector<Checkpoint> m_checkpoints; // by line and by offset alike, ascending
    std::atomic<std::uint64_t> m_lines{1};
    std::atomic<std::uint64_t> m_indexed{0};
    std::atomic<bool> m_complete{false};
    std::atomic<bool> m_lexed{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_errno{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::thread m_lexer;
};

// One line of a window.
struct TextLine {
    std::uint64_t number = 0; // from 0
    std::uint64_t offset = 0; // of its first byte
    // Its bytes, without the line end; while the index still reads, a line
    // whose end it has not reached counts the bytes read so far.
    std::uint64_t length = 0;
    std::string text;         // its first bytes (no CR LF), at most the cut
    bool cut = false;         // text holds less than the line
    xmlsyntax::State state;   // the lexer's state at its start
};

class CTextLineReader {
public:
    explicit CTextLineReader(const CTextLineIndex& index) : m_index(index) {}

    // Up to count lines from first on, a line the index knows (fewer at the
    // file's end; while the index still reads, lines past those it has
    // found are found as they are read), each cut to maxBytes, at most
    // kBytesPerCheckpoint (at a character's start).
    std::vector<TextLine> Read(std::uint64_t first, std::size_t count, std::size_t maxBytes);
    // The line that holds the byte at offset, with the offset of its start.
    std::pair<std::uint64_t, std::uint64_t> LineOf(std::uint64_t offset);
    // A read found the file other than the index has it: fewer bytes, a
    // line start where the index has none or none where it has one, or
    // fewer or more lines. The file changed; the lines read up to there were
    // given. A file rewritten with its line ends where they were is not
    // told by this.
    bool FoundChanged() const { return m_changed; }

private:
    // Makes bytes [offset, offset + want) (or up to the file's end) readable
    // at m_buffer; false on a read error or a file shorter than indexed.
    bool Fill(std::uint64_t offset, std::size_t want);
    // The bytes of a line that runs on past what was read of it, without its line end.
    std::uint64_t LongLineLength(std::uint64_t offset, std::optional<std::uint64_t> next, std::size_t available);
    const char* At(std::uint64_t offset) const { return m_buffer.data() + (offset - m_start); }
    std::size_t Available(std::uint64_t offset) const { return static_cast<std::size_t>(m_start + m_length - offset); }

    const CTextLineIndex& m_index;
    std::vector<char> m_buffer;
    std::uint64_t m_start = 0;
    std::size_t m_length = 0;
    bool m_changed = false;
};

} // namespace tarnwick
