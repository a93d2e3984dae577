#pragma once
// What the date-parsing tests share: a parse that gives the date's parts (or
// nothing), and a fixture that starts and ends with the default settings.

#include "core/ParseDate.h"
#include "core/ShellServices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <tuple>

namespace parsedatetest {

using Stamp = std::tuple<int, int, int, int, int, int>;

inline std::optional<Stamp> parse(std::string_view text, const char* pattern = "M/D/Y",
                                  const char* list = "D,DT,T", char stop = 0)
{
    tarnwick::COleDateTime out;
    if (!tarnwick::ParseDateText(text, out, pattern, list, stop))
        return std::nullopt;
    tarnwick::DateTimeParts p;
    EXPECT_TRUE(out.GetParts(p));
    return Stamp{p.year, p.month, p.day, p.hour, p.minute, p.second};
}

class DefaultSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { tarnwick::SetNumberDateSettings(tarnwick::NumberDateSettings{}); }
    void TearDown() override { tarnwick::SetNumberDateSettings(tarnwick::NumberDateSettings{}); }
};

} // namespace parsedatetest
