#pragma once
// Finds a text in a file of any size, streaming: the file is read in blocks
// of a few MB (each overlapping the last by the longest match's length),
// never held whole. Without match case, each letter matches every letter
// that folds as it does, as Qt's case-blind comparison has it (sigma and
// final sigma, k and the Kelvin sign, s and long s), also where their UTF-8
// bytes differ in number. Either way the work is linear in the bytes read,
// whatever the text sought: case-blind, the file's letters are folded once
// each and fed to a Knuth-Morris-Pratt matcher of the folded text. Between
// blocks a probe is asked whether to go on, so that a caller can show
// progress and cancel.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CTextFinder {
public:
    struct Match {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };
    // Called after each block with the bytes searched so far; false stops the search.
    using Probe = std::function<bool(std::uint64_t searched)>;

    // text in UTF-8.
    CTextFinder(std::string_view text, bool matchCase);

    bool IsEmpty() const { return m_exact.empty(); }
    // The first match that starts at or after from.
    std::optional<Match> Forward(int fd, std::uint64_t size, std::uint64_t from, const Probe& probe = {});
    // The last match that starts before before.
    std::optional<Match> Backward(int fd, std::uint64_t size, std::uint64_t before, const Probe& probe = {});
    // The last search was stopped by its probe.
    bool Stopped() const { return m_stopped; }
    // The bytes the last search read (overlaps counted twice).
    std::uint64_t BytesRead() const { return m_read; }
    // The case-blind matcher's steps since the last search began: each letter
    // of the file it folds and each step back in the text sought. Tests bound
    // the work with it; it stays 0 with match case.
    std::uint64_t Steps() const { return m_steps; }

    // The length of a match at bytes[0..], or 0 (tests, and the search itself).
    std::size_t MatchAt(const char* bytes, std::size_t available) const;

    static constexpr std::size_t kBlock = 4u << 20;

private:
    // The last match starting in [0, starts) of the bytes, or the first.
    std::optional<std::size_t> Scan(const char* bytes, std::size_t available, std::size_t starts, bool last,
                                    std::size_t& length);
    std::optional<std::size_t> ScanExact(const char* bytes, std::size_t available, std::size_t starts, bool last,
                                         std::size_t& length) const;
    std::optional<std::size_t> ScanFolded(const char* bytes, std::size_t available, std::size_t starts, bool last,
                                          std::size_t& length);
    // A letter of the file as the case-blind matcher compares it.
    char32_t Folded(char32_t code) const;
    bool Read(int fd, std::uint64_t offset, std::size_t count, std::size_t& got);
    // A search begins: nothing read, not stopped; false when there is nothing to find.
    bool Begin();
    // Asks the probe, with the bytes searched so far, whether to go on; a
    // refusal marks the search as stopped.
    bool GoOn(const Probe& probe, std::uint64_t searched);

    std::string m_exact; // the text, each letter as UTF-8 spells it
    bool m_matchCase = false;
    // Case-blind: the text's letters folded, and for each prefix of them the
    // length of its longest proper prefix that is also its suffix (where the
    // matcher goes back to when a letter differs).
    std::vector<char32_t> m_folded;
    std::vector<std::size_t> m_back;
    char32_t m_asciiFolded[128] = {};
    bool m_firstByte[256] = {}; // the bytes a match can begin with
    std::size_t m_longest = 0;  // the longest match, in bytes
    std::vector<char> m_buffer;
    std::vector<std::size_t> m_begins; // the matcher's: where its last letters began, in a ring
    bool m_stopped = false;
    std::uint64_t m_read = 0;
    std::uint64_t m_steps = 0;
};

} // namespace tarnwick
