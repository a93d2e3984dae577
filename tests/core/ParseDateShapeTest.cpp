// Dates of the commonest shape (three digit groups, date separators, nothing
// after but white space) are read on a short road: these cases sit on the
// edges of that shape and of the pattern list, where the short road must give
// exactly what the full walk gives.

#include "ParseDateSupport.h"

#include <optional>
#include <string>
#include <tuple>

using namespace tarnwick;

namespace {

using parsedatetest::Stamp;

struct Case {
    std::string text; // may hold a zero byte
    const char* pattern;
    const char* list;
    char stop;
    std::optional<Stamp> want;
};

std::optional<Stamp> parse(const Case& c) { return parsedatetest::parse(c.text, c.pattern, c.list, c.stop); }

class ParseDateShapeTest : public parsedatetest::DefaultSettingsTest {};

} // namespace

TEST_F(ParseDateShapeTest, PlainDatesAndTheirNeighbours)
{
    using namespace std::string_literals;
    const Stamp mar7{2024, 3, 7, 0, 0, 0};
    const Case cases[] = {
        // The shape itself, in each order and with each separator.
        {"03/07/2024", "M/D/Y", "D,DT,T", 0, mar7},
        {"3.7.2024", "M/D/Y", "D,DT,T", 0, mar7},
        {"3,7-2024", "M/D/Y", "D,DT,T", 0, mar7},
        {"07/03/2024", "D/M/Y", "D,DT,T", 0, mar7},
        {"2024-03-07", "Y/M/D", "D,DT,T", 0, mar7},
        {"03/07/2024  \t", "M/D/Y", "D,DT,T", 0, mar7},
        {"03/07/2024\xA0", "M/D/Y", "D,DT,T", 0, mar7},
        {"3/7/2024", "m/d/y", "D", 0, mar7},
        // Two-digit years around the start year; four digits below 100 are wrong.
        {"3/7/49", "M/D/Y", "D", 0, Stamp{2049, 3, 7, 0, 0, 0}},
        {"3/7/50", "M/D/Y", "D", 0, Stamp{1950, 3, 7, 0, 0, 0}},
        {"3/7/0049", "M/D/Y", "D", 0, {}},
        {"3/7/049", "M/D/Y", "D", 0, Stamp{2049, 3, 7, 0, 0, 0}},
        // Calendar edges.
        {"2/29/2024", "M/D/Y", "D", 0, Stamp{2024, 2, 29, 0, 0, 0}},
        {"2/29/2100", "M/D/Y", "D", 0, {}},
        {"12/30/1899", "M/D/Y", "D", 0, Stamp{1899, 12, 30, 0, 0, 0}},
        {"1/1/1601", "M/D/Y", "D", 0, Stamp{1601, 1, 1, 0, 0, 0}},
        {"12/31/1600", "M/D/Y", "D", 0, {}},
        {"12/31/2400", "M/D/Y", "D", 0, Stamp{2400, 12, 31, 0, 0, 0}},
        {"0/7/2024", "M/D/Y", "D", 0, {}},
        {"00003/7/2024", "M/D/Y", "D", 0, {}},
        {"3/7/20245", "M/D/Y", "D", 0, {}},
        // Not the shape: the full walk decides.
        {"3/7/2024.", "M/D/Y", "D,DT,T", 0, {}},
        {"3/7/2024 12:30", "M/D/Y", "D,DT,T", 0, Stamp{2024, 3, 7, 12, 30, 0}},
        {"3/7/2024 x", "M/D/Y", "D,DT,T", 0, {}},
        {" 3/7/2024", "M/D/Y", "D,DT,T", 0, mar7},
        {"3/7/2024/1", "M/D/Y", "D,DT,T", 0, {}},
        {"3//7/2024", "M/D/Y", "D,DT,T", 0, {}},
        // The text ends at the stop character or a zero byte.
        {"3/7/2024;junk", "M/D/Y", "D", ';', mar7},
        {"3/7/2024\0junk"s, "M/D/Y", "D", 0, mar7},
        {"3/7/2024 ;junk", "M/D/Y", "D", ';', mar7},
        {"3/7;2024", "M/D/Y", "D", ';', {}},
        // The list: a "D" item anywhere reads a plain date; without one nothing does.
        {"3/7/2024", "M/D/Y", "T,TD,D", 0, mar7},
        {"3/7/2024", "M/D/Y", " d ,T", 0, mar7},
        {"3/7/2024", "M/D/Y", "DT,T,TD", 0, {}},
        {"3/7/2024", "M/D/Y", "DD,DTX", 0, {}},
        {"3/7/2024", "M/D/Y", "", 0, {}},
        {"12/30/24", "M/D/Y", "T", 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c), c.want) << "'" << c.text << "' " << c.pattern << " [" << c.list << "]";
}

TEST_F(ParseDateShapeTest, PlainDatesFollowTheSettings)
{
    NumberDateSettings settings;
    settings.datePattern = "D/M/Y";
    settings.startYearOffset = 30;
    settings.extractionPattern = "T,D";
    SetNumberDateSettings(settings);
    COleDateTime out;
    ASSERT_TRUE(ParseDateText("07/03/30", out));
    DateTimeParts p;
    ASSERT_TRUE(out.GetParts(p));
    EXPECT_EQ(Stamp(p.year, p.month, p.day, p.hour, p.minute, p.second), Stamp(1930, 3, 7, 0, 0, 0));
    ASSERT_TRUE(ParseDateText("07/03/29", out));
    ASSERT_TRUE(out.GetParts(p));
    EXPECT_EQ(p.year, 2029);
    settings.extractionPattern = "T";
    SetNumberDateSettings(settings);
    EXPECT_FALSE(ParseDateText("07/03/29", out));
}
