#include "core/TextLineIndex.h"

#include "core/ReadAt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tarnwick {

namespace {

// Blocks the index reads the file in.
constexpr std::size_t kIndexBlock = 4u << 20;
// The least a reader reads at once.
constexpr std::size_t kReadWindow = 256u << 10;

} // namespace

CTextLineIndex::CTextLineIndex(const std::string& path) : m_path(path)
{
    m_checkpoints.push_back({0, 0, {}});
    m_fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!m_fd || ::fstat(m_fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        m_errno = m_fd ? (S_ISREG(st.st_mode) ? errno : EINVAL) : errno;
        m_fd.reset();
        m_failed = true;
        m_complete = true;
        m_lexed = true;
        return;
    }
    m_size = static_cast<std::uint64_t>(st.st_size);
    m_modified = st.st_mtim;
    m_statusChanged = st.st_ctim;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    try {
        m_thread = std::thread([this] { Run(); });
        m_lexer = std::thread([this] { Lex(); });
    } catch (const std::system_error& e) {
        // No thread to be had: the index fails as a file that cannot be read
        // does, instead of ending the program with a thread left running.
        StopThreads();
        m_fd.reset();
        m_errno = e.code().value();
        m_failed = true;
        m_complete = true;
        m_lexed = true;
    }
}

CTextLineIndex::~CTextLineIndex() { StopThreads(); }

void CTextLineIndex::StopThreads()
{
    {
        // Under the lock: a thread about to wait sees it, or is woken by the notice.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_doneSignal.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_lexer.joinable())
        m_lexer.join();
}

void CTextLineIndex::Run()
{
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kIndexBlock, std::max<std::uint64_t>(m_size, 1))));
    std::vector<Checkpoint> pending;
    std::uint64_t position = 0;
    std::uint64_t lines = 1;
    Checkpoint last{0, 0, {}};
    while (position < m_size && !m_stop) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_size - position));
        const long long got = ReadAt(m_fd.get(), buffer.data(), want, position);
        if (got < 0) {
            m_errno = errno;
            m_failed = true;
            break;
        }
        if (got == 0) {
            m_shortened = true; // the file became shorter: it is not the one indexed
            break;
        }
        const char* block = buffer.data();
        const auto n = static_cast<std::size_t>(got);
        std::size_t at = 0;
        while (const void* end = std::memchr(block + at, '\n', n - at)) {
            at = static_cast<std::size_t>(static_cast<const char*>(end) - block) + 1;
            const std::uint64_t start = position + at;
            if (start >= m_size)
                break; // a line end at the file's end starts no line
            ++lines;
            const std::uint64_t distance = start - last.offset;
            if ((lines - 1 - last.line >= kLinesPerCheckpoint && distance >= kLeastBytesPerCheckpoint) ||
                distance >= kBytesPerCheckpoint) {
                last = {lines - 1, start, {}};
                pending.push_back(last);
            }
        }
        position += n;
        Publish(pending, lines, position);
    }
    {
        std::lock_guard lock(m_mutex);
        m_complete = true;
    }
    m_doneSignal.notify_all();
}

void CTextLineIndex::Lex()
{
    // Reads behind the line thread, in blocks, and gives each checkpoint in
    // a block the state the lexer has there.
    std::vector<char> buffer;
    std::vector<std::pair<std::size_t, xmlsyntax::State>> found; // checkpoint index and its state
    std::uint64_t position = 0;
    std::size_t next = 1; // the first checkpoint without its state
    xmlsyntax::State state;
    while (!m_stop) {
        std::uint64_t readable = 0;
        {
            std::unique_lock lock(m_mutex);
            m_doneSignal.wait(lock, [&] { return m_stop || m_complete || m_indexed.load() > position; });
            readable = m_indexed.load();
            if (m_stop || (readable <= position && m_complete))
                break;
        }
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kIndexBlock, readable - position));
        buffer.resize(want);
        const long long got = ReadAt(m_fd.get(), buffer.data(), want, position);
        if (got <= 0)
            break;
        const std::uint64_t end = position + static_cast<std::uint64_t>(got);
        std::vector<std::uint64_t> offsets;
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = next; i < m_checkpoints.size() && m_checkpoints[i].offset <= end; ++i)
                offsets.push_back(m_checkpoints[i].offset);
        }
        std::uint64_t lexed = position;
        found.clear();
        for (const std::uint64_t offset : offsets) {
            state = xmlsyntax::Scan(std::string_view(buffer.data() + (lexed - position), offset - lexed), state);
            lexed = offset;
            found.emplace_back(next++, state);
        }
        state = xmlsyntax::Scan(std::string_view(buffer.data() + (lexed - position), end - lexed), state);
        position = end;
        std::lock_guard lock(m_mutex);
        for (const auto& [index, at] : found)
            m_checkpoints[index].state = at;
    }
    {
        std::lock_guard lock(m_mutex);
        m_lexed = true;
    }
    m_doneSignal.notify_all();
}

void CTextLineIndex::Publish(std::vector<Checkpoint>& pending, std::uint64_t lines, std::uint64_t indexed)
{
    {
        // One step: a reader that sees the new count finds its checkpoints.
        std::lock_guard lock(m_mutex);
        m_checkpoints.insert(m_checkpoints.end(), pending.begin(), pending.end());
        m_lines = lines;
        m_indexed = indexed;
    }
    pending.clear();
    m_doneSignal.notify_all();
}

void CTextLineIndex::WaitComplete() const
{
    std::unique_lock lock(m_mutex);
    m_doneSignal.wait(lock, [this] { return m_complete.load() && m_lexed.load(); });
}

bool CTextLineIndex::FileChanged() const
{
    if (!m_fd)
        return false;
    if (m_shortened)
        return true;
    struct stat now {};
    const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    if (::fstat(m_fd.get(), &now) != 0 || static_cast<std::uint64_t>(now.st_size) != m_size ||
        !same(now.st_mtim, m_modified) || !same(now.st_ctim, m_statusChanged))
        return true;
    // Written anew under the same name: the index is of the file that was there.
    struct stat named {};
    return ::stat(m_path.c_str(), &named) != 0 || named.st_dev != m_device || named.st_ino != m_inode;
}

CTextLineIndex::Checkpoint CTextLineIndex::AtOrBeforeLine(std::uint64_t line) const
{
    std::lock_guard lock(m_mutex);
    auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), line,
                               [](std::uint64_t value, const Checkpoint& c) { return value < c.line; });
    return *std::prev(it);
}

CTextLineIndex::Checkpoint CTextLineIndex::AtOrBeforeOffset(std::uint64_t offset) const
{
    std::lock_guard lock(m_mutex);
    auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                               [](std::uint64_t value, const Checkpoint& c) { return value < c.offset; });
    return *std::prev(it);
}

std::optional<CTextLineIndex::Checkpoint> CTextLineIndex::After(std::uint64_t offset) const
{
    std::lock_guard lock(m_mutex);
    auto it = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                               [](std::uint64_t value, const Checkpoint& c) { return value < c.offset; });
    if (it == m_checkpoints.end())
        return std::nullopt;
    return *it;
}

std::size_t CTextLineIndex::MemoryBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_checkpoints.capacity() * sizeof(Checkpoint);
}

// ---- Reading lines -----------------------------------------------------------------

bool CTextLineReader::Fill(std::uint64_t offset, std::size_t want)
{
    const std::uint64_t size = m_index.FileSize();
    if (offset > size)
        return false;
    const std::uint64_t end = std::min<std::uint64_t>(offset + want, size);
    if (offset >= m_start && end <= m_start + m_length)
        return true;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(want, kReadWindow), size - offset));
    m_buffer.resize(count);
    const long long got = ReadAt(m_index.Fd(), m_buffer.data(), count, offset);
    if (got < 0 || static_cast<std::size_t>(got) < count) {
        // Fewer bytes than the index has: the file is shorter than it was.
        m_changed = m_changed || got >= 0;
        m_length = 0;
        return false;
    }
    m_start = offset;
    m_length = static_cast<std::size_t>(got);
    return true;
}

std::vector<TextLine> CTextLineReader::Read(std::uint64_t first, std::size_t count, std::size_t maxBytes)
{
    std::vector<TextLine> lines;
    // Complete first: the count read after it is final.
    const bool complete = m_index.IsComplete();
    const std::uint64_t known = m_index.LineCount();
    const std::uint64_t size = m_index.FileSize();
    if (first >= known || count == 0)
        return lines;
    // While the index still reads, the lines past those it has found are
    // found here: a screen is whole at once, from the file's first line on.
    const std::uint64_t end = complete ? std::min<std::uint64_t>(first + count, known) : first + count;
    const CTextLineIndex::Checkpoint from = m_index.AtOrBeforeLine(first);
    std::uint64_t line = from.line;
    std::uint64_t offset = from.offset;
    xmlsyntax::State state = from.state;
    constexpr std::size_t kLook = CTextLineIndex::kBytesPerCheckpoint + 1;
    // The next line start the index has: the walk must come to it exactly,
    // or the file's line ends are no longer where the index found them.
    std::optional<CTextLineIndex::Checkpoint> check = m_index.After(offset);
    // The lines the walk found the file to hold, once it came to its end.
    std::optional<std::uint64_t> fileLines;
    // A line end at the file's end starts no line.
    while (line < end && offset <= size && (offset < size || line == 0)) {
        if (check && (offset >= check->offset || line >= check->line)) {
            if (offset != check->offset || line != check->line) {
                m_changed = true;
                return lines;
            }
            check = m_index.After(offset);
        }
        if (!Fill(offset, kLook))
            break;
        const std::size_t available = std::min(Available(offset), kLook);
        const char* bytes = At(offset);
        const void* newline = available > 0 ? std::memchr(bytes, '\n', available) : nullptr;
        std::uint64_t length = 0;
        std::optional<std::uint64_t> next;
        std::optional<xmlsyntax::State> nextState;
        if (newline) {
            length = static_cast<std::uint64_t>(static_cast<const char*>(newline) - bytes);
            next = offset + length + 1;
        } else if (offset + available >= size) {
            length = size - offset; // the last line, without a line end
            fileLines = line + 1;
        } else if (const auto after = m_index.After(offset)) {
            // A line longer than a checkpoint's distance: the next line is a checkpoint.
            next = after->offset;
            length = after->offset - 1 - offset;
            nextState = after->state;
        } else {
            length = available; // its end is beyond what the index has read
        }
        std::uint64_t textLength = length;
        if (newline && textLength > 0 && bytes[textLength - 1] == '\r')
            --textLength;
        else if (!newline && offset + available < size)
            textLength = LongLineLength(offset, next, available);
        if (line >= first) {
            TextLine shown;
            shown.number = line;
            shown.offset = offset;
            shown.length = textLength;
            std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(textLength, std::min(maxBytes, available)));
            if (take < textLength)
                while (take > 0 && (static_cast<unsigned char>(bytes[take]) & 0xC0) == 0x80)
                    --take;
            if (take > 0)
                shown.text.assign(bytes, take);
            shown.cut = take < textLength;
            shown.state = state;
            lines.push_back(std::move(shown));
        }
        if (!next)
            break;
        // A line after the last one the whole file was found to hold.
        if (complete && line + 1 >= known && *next < size) {
            m_changed = true;
            return lines;
        }
        state = nextState ? *nextState : xmlsyntax::Scan(std::string_view(bytes, static_cast<std::size_t>(length) + 1), state);
        offset = *next;
        ++line;
        if (offset >= size)
            fileLines = line;
    }
    // The file ended before the lines the index counts: the lines asked for
    // are not there to be read.
    if (fileLines && *fileLines < known)
        m_changed = true;
    return lines;
}

std::uint64_t CTextLineReader::LongLineLength(std::uint64_t offset, std::optional<std::uint64_t> next,
                                              std::size_t available)
{
    const auto byteAt = [this](std::uint64_t at) {
        char byte = 0;
        return ReadAt(m_index.Fd(), &byte, 1, at) == 1 ? byte : '\0';
    };
    // Its end is the next checkpoint, or once the index has read the whole
    // file without one, the file's end.
    std::uint64_t end = 0;
    if (!next && m_index.IsComplete())
        if (const auto after = m_index.After(offset))
            next = after->offset;
    if (next) {
        end = *next - 1;
    } else if (m_index.IsComplete()) {
        end = m_index.FileSize();
        if (end > offset && byteAt(end - 1) == '\n')
            --end;
        else
            return end - offset;
    } else {
        return std::max<std::uint64_t>(available, m_index.IndexedBytes() > offset ? m_index.IndexedBytes() - offset : 0);
    }
    if (end > offset && byteAt(end - 1) == '\r')
        --end;
    return end - offset;
}

std::pair<std::uint64_t, std::uint64_t> CTextLineReader::LineOf(std::uint64_t offset)
{
    const CTextLineIndex::Checkpoint from = m_index.AtOrBeforeOffset(offset);
    std::uint64_t line = from.line;
    std::uint64_t start = from.offset;
    std::uint64_t at = from.offset;
    while (at < offset) {
        if (!Fill(at, static_cast<std::size_t>(std::min<std::uint64_t>(offset - at, kReadWindow))))
            break;
        const std::size_t span = static_cast<std::size_t>(std::min<std::uint64_t>(Available(at), offset - at));
        if (span == 0)
            break;
        const char* bytes = At(at);
        std::size_t i = 0;
        while (const void* end = std::memchr(bytes + i, '\n', span - i)) {
            i = static_cast<std::size_t>(static_cast<const char*>(end) - bytes) + 1;
            ++line;
            start = at + i;
        }
        at += span;
    }
    return {line, start};
}

} // namespace tarnwick
