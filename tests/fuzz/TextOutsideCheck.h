#pragma once
// What the schema fuzz targets ask of a text a reader notes as one Windows-1252
// cannot hold: the refusal built from it names letters that Windows-1252
// really lacks, a line of the text read (or none), and a file that was read.

#include "core/Win1252.h"
#include "schema/TextOutside1252.h"

#include <QString>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace tarnwick::fuzz {

// Lines as the readers count them: LF, CR LF and a lone CR each end one.
inline int LinesOf(std::string_view text)
{
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    return lines;
}

// An upper bound on the lines libxml2 counts in the bytes of a document in
// any encoding it reads: each line end holds a byte 0x0A (0x25 in EBCDIC)
// or 0x0D.
inline int LineEndBytesOf(std::string_view bytes)
{
    int lines = 1;
    for (const char c : bytes)
        if (c == '\n' || c == '\r' || c == 0x25)
            ++lines;
    return lines;
}

inline void CheckTextOutside1252(const TextOutside1252& outside, int lines,
                                 std::initializer_list<std::string_view> locations)
{
    auto fail = [&](const char* what) {
        std::fprintf(stderr, "Text outside Windows-1252 \"%s\" (line %d of %d, file \"%s\"): %s\n",
                     outside.text.c_str(), outside.line, lines, outside.location.c_str(), what);
        std::abort();
    };
    if (cp1252::holdsUtf8(outside.text))
        fail("Windows-1252 holds it");
    // The letters the refusal names, as it finds them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString letters =
        cp1252::missingCharacters(utf8(QByteArrayView(outside.text.data(), static_cast<qsizetype>(outside.text.size()))));
    if (letters.isEmpty())
        fail("the refusal would name no letter");
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const bool pair = letters.at(i).isHighSurrogate() && i + 1 < letters.size();
        if (cp1252::fromQStringExact(letters.mid(i, pair ? 2 : 1)))
            fail("the refusal names a letter Windows-1252 holds");
        if (pair)
            ++i;
    }
    if (outside.line < 0 || outside.line > lines)
        fail("no line of the text read");
    bool known = outside.location.empty(); // the caller names its own file
    for (const std::string_view location : locations)
        known = known || outside.location == location;
    if (!known)
        fail("a file that was not read");
}

} // namespace tarnwick::fuzz
