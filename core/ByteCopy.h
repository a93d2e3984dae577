#pragma once
// Copies, fills and searches of the few bytes of a report line or field,
// inline. Extraction moves millions of such short pieces; handing each to the
// C library's general routines (a call, then a choice by size for every piece)
// cost measurably more than the work itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::bytes {

// n bytes from source to target; the two must not overlap.
inline void Copy(char* target, const char* source, std::size_t n)
{
    // Fixed-size copies compile to plain loads and stores; the last piece
    // overlaps the one before it instead of going byte by byte.
    if (n >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16)
            std::memcpy(target + i, source + i, 16);
        if (i < n)
            std::memcpy(target + n - 16, source + n - 16, 16);
    } else if (n >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, source, 8);
        std::memcpy(&tail, source + n - 8, 8);
        std::memcpy(target, &head, 8);
        std::memcpy(target + n - 8, &tail, 8);
    } else if (n >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, source, 4);
        std::memcpy(&tail, source + n - 4, 4);
        std::memcpy(target, &head, 4);
        std::memcpy(target + n - 4, &tail, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            target[i] = source[i];
    }
}

// n copies of c from target on.
inline void Fill(char* target, char c, std::size_t n)
{
    if (n >= 8) {
        const std::uint64_t word = 0x0101010101010101ULL * static_cast<unsigned char>(c);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            std::memcpy(target + i, &word, 8);
        if (i < n)
            std::memcpy(target + n - 8, &word, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            target[i] = c;
    }
}

namespace detail {

// The place of the first byte equal to c in a word of bytes (in memory
// order), or the word's size when there is none. A borrow of the subtraction
// runs only upwards from a byte equal to c, so the lowest marked byte is the
// first match.
template <typename Word>
inline std::size_t FirstInWord(Word word, char c)
{
    constexpr Word kOnes = static_cast<Word>(0x0101010101010101ULL);
    constexpr Word kHighs = static_cast<Word>(0x8080808080808080ULL);
    const Word x = word ^ static_cast<Word>(kOnes * static_cast<unsigned char>(c));
    const Word marks = (x - kOnes) & ~x & kHighs;
    if (marks == 0)
        return sizeof(Word);
    return static_cast<std::size_t>(__builtin_ctzll(static_cast<unsigned long long>(marks))) / 8;
}

template <typename Word>
inline Word LoadWord(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Fewer than sixteen bytes: two overlapping words at most, never past the end.
inline std::size_t FindShort(const char* text, std::size_t n, char c)
{
    if (n >= 8) {
        const std::size_t head = FirstInWord(LoadWord<std::uint64_t>(text), c);
        if (head < 8)
            return head;
        const std::size_t tail = FirstInWord(LoadWord<std::uint64_t>(text + n - 8), c);
        return tail < 8 ? n - 8 + tail : n;
    }
    if (n >= 4) {
        const std::size_t head = FirstInWord(LoadWord<std::uint32_t>(text), c);
        if (head < 4)
            return head;
        const std::size_t tail = FirstInWord(LoadWord<std::uint32_t>(text + n - 4), c);
        return tail < 4 ? n - 4 + tail : n;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == c)
            return i;
    }
    return n;
}

} // namespace detail

// The position of the first c in the n bytes from text, n when there is none.
// Field and line texts are short: they take a word or two at a time, longer
// ones sixteen bytes a step, and the last piece overlaps the one before it
// instead of going byte by byte.
inline std::size_t Find(const char* text, std::size_t n, char c)
{
    if (n < 16)
        return detail::FindShort(text, n, c);
#if defined(__SSE2__)
    // Sixteen bytes a step, with the instructions every x86-64 processor has.
    const __m128i pattern = _mm_set1_epi8(c);
    auto matchAt = [&](std::size_t at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern)));
    };
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) {
        if (const unsigned mask = matchAt(at))
            return at + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    if (at < n) {
        // The bytes before the last sixteen are known to differ from c.
        if (const unsigned mask = matchAt(n - 16))
            return n - 16 + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return n;
#else
    std::size_t at = 0;
    for (; at + 8 <= n; at += 8) {
        const std::size_t found = detail::FirstInWord(detail::LoadWord<std::uint64_t>(text + at), c);
        if (found < 8)
            return at + found;
    }
    return at + detail::FindShort(text + at, n - at, c);
#endif
}

// True when no byte of the n bytes from text has its high bit set (ASCII,
// which UTF-8 shares).
inline bool IsAscii(const char* text, std::size_t n)
{
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    if (n >= 8) {
        std::uint64_t any = 0;
        std::size_t at = 0;
        for (; at + 8 <= n; at += 8)
            any |= detail::LoadWord<std::uint64_t>(text + at);
        if (at < n)
            any |= detail::LoadWord<std::uint64_t>(text + n - 8);
        return (any & kHighs) == 0;
    }
    if (n >= 4) {
        const std::uint32_t any = detail::LoadWord<std::uint32_t>(text) | detail::LoadWord<std::uint32_t>(text + n - 4);
        return (any & 0x80808080u) == 0;
    }
    unsigned char any = 0;
    for (std::size_t i = 0; i < n; ++i)
        any = static_cast<unsigned char>(any | static_cast<unsigned char>(text[i]));
    return (any & 0x80u) == 0;
}

// True when the text lies (partly) in the storage of s.
inline bool Inside(const std::string& s, std::string_view text)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(s.data());
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    return at < begin + s.capacity() && begin < at + text.size();
}

// The text in s, reusing its storage.
inline void Assign(std::string& s, std::string_view text)
{
    if (Inside(s, text)) {
        s.assign(text.data(), text.size());
        return;
    }
    if (s.size() != text.size())
        s.resize(text.size());
    Copy(s.data(), text.data(), text.size());
}

// The text in s followed by blanks up to width characters (a longer text whole).
inline void AssignPadded(std::string& s, std::string_view text, std::size_t width)
{
    const std::size_t size = text.size() < width ? width : text.size();
    if (Inside(s, text)) {
        s.assign(text.data(), text.size());
        if (s.size() < size)
            s.resize(size, ' ');
        return;
    }
    if (s.size() != size)
        s.resize(size);
    Copy(s.data(), text.data(), text.size());
    Fill(s.data() + text.size(), ' ', size - text.size());
}

} // namespace tarnwick::bytes
