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

// The position of the first c in the n bytes from text, n when there is none.
inline std::size_t Find(const char* text, std::size_t n, char c)
{
#if defined(__SSE2__)
    // Sixteen bytes a step, with the instructions every x86-64 processor has.
    const __m128i pattern = _mm_set1_epi8(c);
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern));
        if (mask != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; at < n; ++at) {
        if (text[at] == c)
            return at;
    }
    return n;
#else
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        const std::uint64_t x = word ^ pattern;
        if (((x - kOnes) & ~x & kHighs) != 0)
            break; // a byte equal to c lies in this word
    }
    for (; i < n; ++i) {
        if (text[i] == c)
            return i;
    }
    return n;
#endif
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
