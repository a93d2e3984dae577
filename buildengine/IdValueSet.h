#pragma once
// The values of xs:ID attributes met so far in a checked file, kept compactly:
// a file may carry one on every record, millions of them. The bytes of the
// values sit end to end in blocks, each after its length; an open-addressing
// table holds, per value, its place in the blocks and a few bits of its hash,
// so that most probes are decided without reading the value. A value taken
// out leaves its bytes behind until the set is empty (they are then reused)
// or until such bytes are most of the blocks (the living values then move
// together, and the rest is given back).
//
// The file chooses the values, so the hash is keyed, with a key drawn afresh
// for each set: values picked to share a chain under one key (a fixed hash,
// or another run's key) spread under this one, and a file cannot make the
// probing quadratic.

#include <sys/random.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace tarnwick {

// The memory the checks of a file give the IDs they keep (and the IDREF
// values that wait for theirs): past it, the file is refused as having more
// IDs than the check can hold, well before the check itself runs out.
inline constexpr std::uint64_t kIdTableBytes = 512ull * 1024 * 1024;

class IdValueSet {
public:
    using Key = std::array<std::uint64_t, 2>;
    // Reads up to length random bytes into out, as getrandom does: the count
    // read, or -1 with errno.
    using RandomSource = ssize_t (*)(void* out, std::size_t length);

    // A key of its own, from the system's random source.
    IdValueSet() : m_key(FreshKey(&SystemRandom)) {}
    // The key given: for tests that choose values against a key.
    explicit IdValueSet(const Key& key) : m_key(key) {}

    enum class Added { New, Present, OverBound };
    // Adds the value unless it is there already, or keeping it would take
    // the set past maxBytes (Bytes() then stays within them).
    Added Add(std::string_view value, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max())
    {
        const std::uint64_t hash = Hash(value, m_key);
        if (Find(value, hash) != kNone)
            return Added::Present;
        const bool grow = (m_count + 1) * 4 > m_slots.size() * 3;
        const std::size_t need = LengthBytes(value.size()) + value.size();
        // Values removed leave their bytes behind: once they are most of
        // what the blocks hold, the living ones move together.
        if ((m_blocks.empty() || m_used + need > m_blockSize) && m_blockBytes > kBlockBytes &&
            m_liveBytes * 2 < m_blockBytes)
            Compact();
        const bool newBlock = m_blocks.empty() || m_used + need > m_blockSize;
        std::uint64_t after = Bytes();
        if (grow) // the old slots and the new, while they are moved
            after += (m_slots.empty() ? kFirstSlots : m_slots.size() * 2) * sizeof(std::uint64_t);
        if (newBlock)
            after += need > kBlockBytes ? need : kBlockBytes;
        if (after > maxBytes)
            return Added::OverBound;
        if (grow)
            Grow();
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (m_slots[at] != 0)
            at = (at + 1) & mask;
        m_slots[at] = ((hash >> (64 - kTagBits)) << kPlaceBits) | (Store(value) + 1);
        ++m_count;
        m_liveBytes += need;
        return Added::New;
    }
    // Takes the value out; false when it is not there. Its bytes are
    // reused once the set is empty, or given back when the living values
    // move together.
    bool Remove(std::string_view value)
    {
        std::size_t hole = Find(value, Hash(value, m_key));
        if (hole == kNone)
            return false;
        ++m_removed;
        m_liveBytes -= LengthBytes(value.size()) + value.size();
        --m_count;
        // Later slots of the probe sequence move back into the hole, so
        // that no probe stops short of its value.
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = (hole + 1) & mask; m_slots[at] != 0; at = (at + 1) & mask) {
            const std::size_t home =
                static_cast<std::size_t>(Hash(Value((m_slots[at] & kPlaceMask) - 1), m_key)) & mask;
            const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
            if (!stays) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = 0;
        if (m_count == 0)
            Empty();
        return true;
    }
    // False when the value was there already (it is then not added again).
    bool Insert(std::string_view value) { return Add(value) == Added::New; }
    bool Contains(std::string_view value) const { return Find(value, Hash(value, m_key)) != kNone; }
    // Calls visit with each value held, in no particular order.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        for (std::size_t block = 0; block < m_blocks.size(); ++block) {
            const std::uint64_t end = block + 1 < m_blocks.size() ? m_blockStarts[block + 1] : m_next;
            for (std::uint64_t place = m_blockStarts[block]; place < end;) {
                const std::string_view value = Value(place);
                if (m_removed == 0 || Holds(value, place))
                    visit(value);
                place = static_cast<std::uint64_t>(value.data() + value.size() - m_blocks[block].get()) +
                        m_blockStarts[block];
            }
        }
    }
    std::size_t Size() const { return m_count; }
    // What the set holds in memory, for the bounds the tests set.
    std::size_t Bytes() const { return m_slots.size() * sizeof(std::uint64_t) + m_blockBytes; }
    // The slots Insert has looked at so far: the work the values cost.
    std::uint64_t Probes() const { return m_probes; }
    const Key& HashKey() const { return m_key; }
    // A key from the source; where it fails, or gives nothing (a filter of
    // system calls may answer so), from the library's random device.
    static Key FreshKey(RandomSource source)
    {
        Key key{};
        auto* out = reinterpret_cast<char*>(key.data());
        std::size_t got = 0;
        while (got < sizeof key) {
            const ssize_t read = source(out + got, sizeof key - got);
            if (read > 0)
                got += static_cast<std::size_t>(read);
            else if (read == 0 || errno != EINTR)
                break;
        }
        if (got < sizeof key) { // no getrandom (an old kernel): the library's source
            std::random_device source;
            for (std::uint64_t& word : key)
                word = (std::uint64_t{source()} << 32) ^ source();
        }
        return key;
    }

    // SipHash-1-3 of the value under the key: the slot a value seeks and its
    // tag cannot be foretold without the key.
    static std::uint64_t Hash(std::string_view value, const Key& key)
    {
        std::uint64_t v0 = key[0] ^ 0x736f6d6570736575ull;
        std::uint64_t v1 = key[1] ^ 0x646f72616e646f6dull;
        std::uint64_t v2 = key[0] ^ 0x6c7967656e657261ull;
        std::uint64_t v3 = key[1] ^ 0x7465646279746573ull;
        const auto round = [&] {
            v0 += v1;
            v1 = Rotate(v1, 13) ^ v0;
            v0 = Rotate(v0, 32);
            v2 += v3;
            v3 = Rotate(v3, 16) ^ v2;
            v0 += v3;
            v3 = Rotate(v3, 21) ^ v0;
            v2 += v1;
            v1 = Rotate(v1, 17) ^ v2;
            v2 = Rotate(v2, 32);
        };
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
        const std::size_t whole = value.size() & ~std::size_t{7};
        for (std::size_t at = 0; at < whole; at += 8) {
            std::uint64_t word = 0;
            for (int i = 7; i >= 0; --i)
                word = (word << 8) | bytes[at + static_cast<std::size_t>(i)];
            v3 ^= word;
            round();
            v0 ^= word;
        }
        std::uint64_t last = static_cast<std::uint64_t>(value.size()) << 56;
        for (std::size_t i = value.size() - whole; i > 0; --i)
            last |= static_cast<std::uint64_t>(bytes[whole + i - 1]) << (8 * (i - 1));
        v3 ^= last;
        round();
        v0 ^= last;
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};
    static constexpr std::size_t kFirstSlots = 1024;
    static constexpr int kPlaceBits = 44; // 16 TB of values
    static constexpr int kTagBits = 64 - kPlaceBits;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;
    static constexpr std::size_t kBlockBytes = 1 << 20;

    static ssize_t SystemRandom(void* out, std::size_t length) { return ::getrandom(out, length, 0); }
    static std::uint64_t Rotate(std::uint64_t word, int bits) { return (word << bits) | (word >> (64 - bits)); }
    // The slot that holds the value, or kNone.
    std::size_t Find(std::string_view value, std::uint64_t hash) const
    {
        if (m_slots.empty())
            return kNone;
        const std::uint64_t tag = hash >> (64 - kTagBits);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
            ++m_probes;
            const std::uint64_t slot = m_slots[at];
            if (slot == 0)
                return kNone;
            if ((slot >> kPlaceBits) == tag && Value((slot & kPlaceMask) - 1) == value)
                return at;
        }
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
            const std::size_t size = need > kBlockBytes ? need : kBlockBytes;
            m_blockStarts.reserve(m_blockStarts.size() + 1);
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_blockStarts.push_back(m_next);
            m_blockSize = size;
            m_blockBytes += size;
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
    // Whether the value at place is one the set holds (not one removed).
    bool Holds(std::string_view value, std::uint64_t place) const
    {
        const std::size_t at = Find(value, Hash(value, m_key));
        return at != kNone && (m_slots[at] & kPlaceMask) - 1 == place;
    }
    // No value held: the last block is kept for the next ones.
    void Empty()
    {
        if (m_blocks.empty())
            return;
        std::unique_ptr<char[]> kept;
        if (m_blockSize == kBlockBytes)
            kept = std::move(m_blocks.back());
        m_blocks.clear();
        m_blockStarts.clear();
        m_blockBytes = 0;
        m_used = 0;
        m_next = 0;
        m_liveBytes = 0;
        if (kept) {
            m_blocks.push_back(std::move(kept));
            m_blockStarts.push_back(0);
            m_blockBytes = kBlockBytes;
        } else {
            m_blockSize = 0;
        }
    }
    // The living values into blocks of their own, the old ones given back;
    // the set is left as it was if memory runs out meanwhile.
    void Compact()
    {
        IdValueSet fresh(m_key);
        std::vector<std::uint64_t> moved(m_slots);
        for (std::uint64_t& slot : moved)
            if (slot != 0)
                slot = (slot & ~kPlaceMask) | (fresh.Store(Value((slot & kPlaceMask) - 1)) + 1);
        m_slots.swap(moved);
        m_blocks.swap(fresh.m_blocks);
        m_blockStarts.swap(fresh.m_blockStarts);
        m_blockSize = fresh.m_blockSize;
        m_blockBytes = fresh.m_blockBytes;
        m_used = fresh.m_used;
        m_next = fresh.m_next;
    }
    std::string_view Value(std::uint64_t place) const { return ValueIn(m_blocks, m_blockStarts, place); }
    static std::string_view ValueIn(const std::vector<std::unique_ptr<char[]>>& blocks,
                                    const std::vector<std::uint64_t>& blockStarts, std::uint64_t place)
    {
        // The block that holds place: the last whose start is not after it.
        std::size_t low = 0, high = blockStarts.size();
        while (high - low > 1) {
            const std::size_t mid = (low + high) / 2;
            (blockStarts[mid] <= place ? low : high) = mid;
        }
        const char* at = blocks[low].get() + (place - blockStarts[low]);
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
        std::vector<std::uint64_t> old(m_slots.empty() ? kFirstSlots : m_slots.size() * 2, 0);
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const std::uint64_t slot : old) {
            if (slot == 0)
                continue;
            std::size_t at = static_cast<std::size_t>(Hash(Value((slot & kPlaceMask) - 1), m_key)) & mask;
            while (m_slots[at] != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    Key m_key;
    std::vector<std::uint64_t> m_slots; // 0: empty; else tag and place + 1
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::uint64_t> m_blockStarts; // the place of each block's first byte
    std::size_t m_blockSize = 0;                // of the last block
    std::size_t m_blockBytes = 0;               // of all blocks
    std::size_t m_liveBytes = 0;                // of the values held, with their lengths
    std::uint64_t m_removed = 0;
    std::size_t m_used = 0;                     // bytes used of the last block
    std::uint64_t m_next = 0;                   // the place of the next value
    std::size_t m_count = 0;
    mutable std::uint64_t m_probes = 0;
};

} // namespace tarnwick
