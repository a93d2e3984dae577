// The inline copies, fills and searches of short texts: every length from
// nothing to a few words, every place of the byte looked for, and a text that
// lies inside the string it is assigned to.

#include "core/ByteCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tarnwick;

// Every length from 0 to 70 at target offsets 0, 1 and 7: only bytes in [offset, offset + n) may
// change, so n = 5 at offset 7 changes bytes 7 to 11.
TEST(ByteCopyTest, CopyAndFillTouchExactlyTheirBytes)
{
    std::string source;
    // For i below 80, no value i * 37 + 1 equals '#' modulo 256, so a copied byte can never pass
    // for an untouched one.
    for (int i = 0; i < 80; ++i)
        source += static_cast<char>(i * 37 + 1);
    for (std::size_t n = 0; n <= 70; ++n) {
        for (std::size_t offset : {0u, 1u, 7u}) {
            std::vector<char> target(100, '#');
            // Reading from source + 3 puts the source off the string's start as well as the
            // target.
            bytes::Copy(target.data() + offset, source.data() + 3, n);
            for (std::size_t i = 0; i < target.size(); ++i) {
                // For example, byte 9 at offset 7 must hold source[3 + 2], which is source[5].
                const char want = i >= offset && i < offset + n ? source[3 + i - offset] : '#';
                ASSERT_EQ(target[i], want) << "copy of " << n << " at " << offset << ", byte " << i;
            }
            std::vector<char> filled(100, '#');
            bytes::Fill(filled.data() + offset, ' ', n);
            for (std::size_t i = 0; i < filled.size(); ++i)
                ASSERT_EQ(filled[i], i >= offset && i < offset + n ? ' ' : '#') << "fill of " << n << ", byte " << i;
        }
    }
}

TEST(ByteCopyTest, FindsTheFirstByteAtEveryPlace)
{
    // '\0' shows that the search does not stop at a zero byte, and '\xA0' has its high bit set.
    for (const char c : {'\n', '\0', '\xA0', ' '}) {
        for (std::size_t n = 0; n <= 40; ++n) {
            std::string text(n, 'x');
            // When the byte is absent, the result is the length.
            EXPECT_EQ(bytes::Find(text.data(), n, c), n) << "absent in " << n;
            for (std::size_t at = 0; at < n; ++at) {
                std::string with = text;
                with[at] = c;
                // A second copy three bytes on must not be the one found.
                if (at + 3 < n)
                    with[at + 3] = c; // a later one does not count
                ASSERT_EQ(bytes::Find(with.data(), n, c), at) << "length " << n << ", at " << at;
                // Bytes beyond the length are not looked at.
                ASSERT_EQ(bytes::Find(with.data(), at, c), at) << "length " << at;
            }
        }
    }
}

TEST(ByteCopyTest, FindsInLongerTextsAndTheirLastPiece)
{
    // Lengths around the sixteen-byte steps, the byte in the overlapping last piece.
    for (const std::size_t n : {15u, 16u, 17u, 31u, 32u, 33u, 47u, 63u, 64u, 65u, 100u, 1005u}) {
        std::string text(n, 'y');
        EXPECT_EQ(bytes::Find(text.data(), n, '\n'), n) << n;
        for (std::size_t at = 0; at < n; ++at) {
            std::string with = text;
            with[at] = '\n';
            // Every place is tried, the last partial piece included.
            ASSERT_EQ(bytes::Find(with.data(), n, '\n'), at) << "length " << n << ", at " << at;
        }
    }
}

TEST(ByteCopyTest, AsciiIsEveryByteBelow128)
{
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string text(n, 'a');
        EXPECT_TRUE(bytes::IsAscii(text.data(), n)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            // Any byte with the top bit set makes the text not ASCII, wherever it stands.
            for (const char high : {'\x80', '\xFF', '\xE9'}) {
                std::string with = text;
                with[at] = high;
                ASSERT_FALSE(bytes::IsAscii(with.data(), n)) << "length " << n << ", at " << at;
                // Bytes beyond the length are not looked at.
                ASSERT_TRUE(bytes::IsAscii(with.data(), at)) << "length " << at;
            }
        }
    }
    // 0x7F is the highest byte that still counts as ASCII.
    EXPECT_TRUE(bytes::IsAscii("\x7F\x01 ~", 4));
}

TEST(ByteCopyTest, AssignReusesTheStringAndTakesTextsFromInsideIt)
{
    std::string s(50, 'z');
    // Going from 50 bytes to 5 leaves only the new text.
    bytes::Assign(s, "short");
    EXPECT_EQ(s, "short");
    bytes::Assign(s, std::string(33, 'q'));
    EXPECT_EQ(s, std::string(33, 'q'));
    bytes::AssignPadded(s, "abc", 8);
    EXPECT_EQ(s, "abc     ");
    // A text longer than the width is kept whole, neither cut nor padded.
    bytes::AssignPadded(s, "longer than the width", 8);
    EXPECT_EQ(s, "longer than the width");

    std::string own = "0123456789abcdefghij";
    // The view points into own itself, so its bytes must be read before own is overwritten.
    bytes::Assign(own, std::string_view(own).substr(5, 10));
    EXPECT_EQ(own, "56789abcde");
    own = "0123456789abcdefghij";
    bytes::AssignPadded(own, std::string_view(own).substr(2, 4), 9);
    EXPECT_EQ(own, "2345     ");
    own = "0123456789";
    // Assigning a string's whole self leaves it unchanged.
    bytes::Assign(own, std::string_view(own));
    EXPECT_EQ(own, "0123456789");
}

} // namespace
