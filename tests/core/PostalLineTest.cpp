/*
 * Tests `IsPostalLastLine`, which judges whether a line ends an address, under the postal formats
 * chosen through `SetPostalFormat`. A scoped `PostalFormat` sets the format for each block and
 * restores format 0 when it leaves scope. Under format 0, lines need a five-digit ZIP (optionally
 * ZIP+4) or a Canadian code. Format 1 adds codes before the town, and format 2 allows four-digit
 * codes.
 */
#include "core/PostalLine.h"
#include "core/ShellServices.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {
// Restoring format 0 on destruction keeps a failed assertion from leaving another format in force
// for later tests.
struct PostalFormat {
    explicit PostalFormat(int f) { SetPostalFormat(f); }
    ~PostalFormat() { SetPostalFormat(0); }
};
} // namespace

TEST(PostalLastLine, PlainFormat)
{
    PostalFormat format(0);
    struct Case { const char* line; bool want; };
    const Case cases[] = {
        {"Springfield, IL 62704", true},
        {"   Springfield, IL 62704", true},
        {"Toronto ON M5V 3L9", true},
        {"Toronto M5V 3L9", true},               // Canadian needs no second break
        {"Springfield IL 62704-1234", true},
        {"PO BOX 12, Town 12345", false},
        {"Town, po box 12345", false},
        {"Phone: 555 12345", false},
        {"12345", false},
        {"A 12345", false},                      // one break only
        {"Springfield, IL 62704 ", false},       // trailing blank stays
        {"Springfield, IL 627041", false},       // six digits
        {"Wien, AT 1010", false},                // four digits need format 2
        {"12345 Berlin Mitte", false},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(IsPostalLastLine(line), c.want) << c.line;
    }
    // The line is passed by reference and its leading blanks are stripped in place, even though a
    // trailing blank makes the check fail.
    std::string line = "  City, ST 12345";
    IsPostalLastLine(line);
    EXPECT_EQ(line, "City, ST 12345");
}

TEST(PostalLastLine, LeadingCodeAndFourDigitFormats)
{
    {
        PostalFormat format(1);
        // Format 1 accepts a five-digit code before the town, or one with a "D", "D-" or "D "
        // prefix, including four digits after "D-".
        for (const char* text : {"12345 Berlin", "D-1234 Bonn", "D 12345 Berlin", "D12345 Berlin"}) {
            std::string line = text;
            EXPECT_TRUE(IsPostalLastLine(line)) << text;
        }
        std::string line = "123456 Berlin";
        EXPECT_FALSE(IsPostalLastLine(line));
    }
    {
        PostalFormat format(2);
        // Format 2 takes a four-digit code after a blank, but not one joined to the region by a
        // hyphen.
        std::string line = "Wien, AT 1010";
        EXPECT_TRUE(IsPostalLastLine(line));
        line = "Wien, AT-1010";
        EXPECT_FALSE(IsPostalLastLine(line));
    }
}
