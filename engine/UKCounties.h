#pragma once
// UK county names as address blocks recognise them (the built-in table with
// the "AdditionalUKCounties" and without the "ExcludedUKCounties" of the
// settings), and the names of Ireland.

#include <string>
#include <string_view>
#include <unordered_set>

namespace tarnwick {

// Upper case, trimmed, the abbreviating prefixes "N. ", "S. ", "E. ", "W. ",
// "CO. " (and without the blank) shortened, the first " AND ", " & ", "& " and
// " &" made "&", one trailing "." dropped.
void NormalizeCountyName(std::string& name);

// Exactly one of the names of Ireland, without regard to case.
bool IsIreland(std::string_view text);

class CUKCounties {
public:
    // The built-in names plus the comma-separated additional ones, less the
    // excluded ones; names empty after trimming are skipped.
    CUKCounties(std::string_view additional, std::string_view excluded);
    // With the two lists of section "Settings".
    static CUKCounties FromSettings();

    // Excluded: false; a known county: true; else true for a name beginning
    // "CO " or "COUNTY " or ending in "SHIRE".
    bool IsCounty(std::string_view name) const;

    // The number of names in the built-in table.
    static int BuiltInCount();

private:
    std::unordered_set<std::string> m_counties;
    std::unordered_set<std::string> m_excluded;
};

} // namespace tarnwick
