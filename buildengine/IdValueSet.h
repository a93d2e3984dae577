#pragma once
// The values of xs:ID attributes met so far in a checked file, kept compactly:
// a file may carry one on every record, millions of them. The bytes of the
// values sit end to end in blocks, each after its length; an open-addressing
// table holds, per value, its place in the blocks and a few bits of its hash,
// so that most probes are decided without reading the value.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tarnwick {

class IdValueSet {
public:
    // False when the value was there already (it is then not added again).
    bool Insert(std::string_view value)
    {
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        const std::uint64_t hash = Hash(value);
        const std::uint64_t tag = hash >> (64 - kTagBits);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0) {
                m_slots[at] = (tag << kPlaceBits) | (Store(value) + 1);
                ++m_count;
                return true;
            }
            if ((slot >> kPlaceBits) == tag && Value((slot & kPlaceMask) - 1) == value)
                return false;
        }
    }
    std::size_t Size() const { return m_count; }
    // What the set holds in memory, for the bounds the tests set.
    std::size_t Bytes() const { return m_slots.size() * sizeof(std::uint64_t) + m_blocks.size() * kBlockBytes; }

private:
    static constexpr int kPlaceBits = 44; // 16 TB of values
    static constexpr int kTagBits = 64 - kPlaceBits;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
    static constexpr std::size_t kBlockBytes = 1 << 20;

    static std::uint64_t Hash(std::string_view value)
    {
        std::uint64_t hash = 14695981039346656037ull; // FNV-1a, then mixed
        for (const char c : value) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        return hash;
    }
    // Lengths as 7 bits a byte, the last byte's top bit clear.
    static std::size_t LengthBytes(std::size_t length)
    {
        std::size_t bytes = 1;
        while (length >= 0x80) {
            length >>= 7;
            ++bytes;
        }
        return bytes;
    }
    std::uint64_t Store(std::string_view value)
    {
        const std::size_t need = LengthBytes(value.size()) + value.size();
        if (m_blocks.empty() || m_used + need > m_blockSize) {
            m_blockSize = need > kBlockBytes ? need : kBlockBytes;
            m_blocks.push_back(std::make_unique<char[]>(m_blockSize));
            m_blockStarts.push_back(m_next);
            m_used = 0;
        }
        char* out = m_blocks.back().get() + m_used;
        std::size_t length = value.size();
        while (length >= 0x80) {
            *out++ = static_cast<char>(0x80 | (length & 0x7F));
            length >>= 7;
        }
        *out++ = static_cast<char>(length);
        std::memcpy(out, value.data(), value.size());
        const std::uint64_t place = m_next;
        m_used += need;
        m_next += need;
        return place;
    }
    std::string_view Value(std::uint64_t place) const
    {
        // The block that holds place: the last whose start is not after it.
        std::size_t low = 0, high = m_blockStarts.size();
        while (high - low > 1) {
            const std::size_t mid = (low + high) / 2;
            (m_blockStarts[mid] <= place ? low : high) = mid;
        }
        const char* at = m_blocks[low].get() + (place - m_blockStarts[low]);
        std::size_t length = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*at++);
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0)
                break;
        }
        return {at, length};
    }
    void Grow()
    {
        std::vector<std::uint64_t> old(m_slots.empty() ? 1024 : m_slots.size() * 2, 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t at = static_cast<std::size_t>(Hash(Value((slot & kPlaceMask) - 1))) & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<std::uint64_t> m_slots; // 0: empty; else tag and place + 1
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::uint64_t> m_blockStarts; // the place of each block's first byte
    std::size_t m_blockSize = 0;                // of the last block
    std::size_t m_used = 0;                     // bytes used of the last block
    std::uint64_t m_next = 0;                   // the place of the next value
    std::size_t m_count = 0;
};

} // namespace tarnwick
