// Arbitrary bytes as a file the Browse tab shows as its text: the XML lexer,
// the streaming finder and the line index with its reader must keep their
// promises on any file, well-formed or not.

#include "core/TextFind.h"
#include "core/TextLineIndex.h"
#include "core/XmlSyntax.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The lexer carries all it needs across any cut: two halves lexed one after
// the other give the kinds and the state of the whole.
void CheckLexer(std::string_view bytes, std::size_t cut)
{
    std::vector<xmlsyntax::Kind> whole(bytes.size());
    const xmlsyntax::State end = xmlsyntax::Scan(bytes, {}, whole.data());
    std::vector<xmlsyntax::Kind> halves(bytes.size());
    const xmlsyntax::State middle = xmlsyntax::Scan(bytes.substr(0, cut), {}, halves.data());
    check(xmlsyntax::Scan(bytes.substr(cut), middle, halves.data() + cut) == end);
    // A construct recognised late may colour its first bytes differently
    // across the cut, so only the state is held to the whole.
    for (std::size_t i = 0, start = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n')
            continue;
        const std::string_view line = bytes.substr(start, i - start);
        std::size_t covered = 0;
        for (const xmlsyntax::Span& span : xmlsyntax::Spans(line, {})) {
            check(span.start == covered && span.length > 0);
            covered += span.length;
        }
        check(covered == line.size());
        start = i + 1;
    }
}

// Every match the finder gives is the text where it says; with match case
// the first one is the first the standard search finds.
void CheckFinder(int fd, std::string_view file, std::string_view text, bool matchCase)
{
    CTextFinder finder(text, matchCase);
    if (finder.IsEmpty())
        return;
    const auto forward = finder.Forward(fd, file.size(), 0);
    if (forward) {
        check(forward->offset + forward->length <= file.size());
        check(finder.MatchAt(file.data() + forward->offset, file.size() - forward->offset) == forward->length);
    }
    const auto backward = finder.Backward(fd, file.size(), file.size());
    check(forward.has_value() == backward.has_value());
    if (backward) {
        check(backward->offset >= forward->offset);
        check(backward->offset + backward->length <= file.size());
    }
    if (matchCase) {
        const std::size_t at = file.find(text);
        check(forward.has_value() == (at != std::string_view::npos));
        if (forward)
            check(forward->offset == at && forward->length == text.size());
        if (backward)
            check(backward->offset == file.rfind(text));
    }
}

// The lines read through the index are the file's lines, in order, each as
// written up to its cut.
void CheckLines(const std::string& path, std::string_view file, std::size_t maxBytes)
{
    CTextLineIndex index(path);
    check(index.IsOpen());
    index.WaitComplete();
    check(!index.Failed());
    CTextLineReader reader(index);
    const std::vector<TextLine> lines = reader.Read(0, static_cast<std::size_t>(index.LineCount()), maxBytes);
    std::uint64_t expected = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const TextLine& line = lines[n];
        check(line.number == n);
        check(line.offset == expected);
        check(line.offset + line.length <= file.size());
        check(line.text.size() <= line.length);
        check(file.compare(line.offset, line.text.size(), line.text) == 0);
        check(line.cut == (line.text.size() < line.length));
        const std::size_t end = file.find('\n', line.offset);
        expected = end == std::string_view::npos ? file.size() : end + 1;
        if (!line.cut)
            check(line.length <= expected - line.offset);
        check(reader.LineOf(line.offset).first == line.number);
    }
    // The file is as it was indexed: no read may take it for a changed one.
    check(!reader.FoundChanged());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::size_t textLength = 1 + data[0] % 8;
    const bool matchCase = data[1] & 1;
    const std::size_t maxBytes = 1 + data[2];
    data += 3;
    size -= 3;
    // What the find dialog hands on is UTF-8, whatever the file holds.
    const auto typedLength = static_cast<qsizetype>(std::min(textLength, size));
    const QByteArray typed = QString::fromUtf8(reinterpret_cast<const char*>(data), typedLength).toUtf8();
    const std::string_view text(typed.constData(), static_cast<std::size_t>(typed.size()));
    const std::string_view file(reinterpret_cast<const char*>(data), size);

    CheckLexer(file, size ? data[0] % (size + 1) : 0);

    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-preview-" + std::to_string(getpid()) + ".xml";
    }();
    FILE* out = std::fopen(path.c_str(), "wb");
    check(out != nullptr);
    check(std::fwrite(file.data(), 1, file.size(), out) == file.size());
    check(std::fclose(out) == 0);
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        check(fd >= 0);
        CheckFinder(fd, file, text, matchCase);
        ::close(fd);
    }
    CheckLines(path, file, maxBytes);
    ::unlink(path.c_str());
    return 0;
}
