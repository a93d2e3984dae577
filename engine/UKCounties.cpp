/*
 * Recognizes county names in free text. NormalizeCountyName brings a name to one upper-case form,
 * and CUKCounties holds the normalized built-in list plus an additional list and an excluded list.
 * IsCounty normalizes its input the same way before looking it up, so list entries and report text
 * are compared after the same rewriting. IsIreland is a separate exact test against a lower-cased
 * list.
 */
#include "engine/UKCounties.h"

#include "core/SettingsKeys.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"

#include <iterator>
#include <utility>

namespace tarnwick {

namespace {

// Entries are stored only after normalization, so variants here that normalize alike collapse into
// one set entry.
constexpr std::string_view kBuiltInCounties[] = {
    "Aberdnsh", "Abers", "Ang", "Anglesey", "Angus", "Arg&Bute", "Argyll", "Argyll & Bute", "Avon", "Ayr&Ar",
    "Ayrshire & Arran", "Banffs", "Beds", "Berks", "Berwks", "Bl Gwent", "Blaenau Gwent", "Borders", "Brec",
    "Bristl", "Bucks", "Caern", "Caithn", "Caithness", "Cambs", "Card", "Carm", "Carms", "Central", "Cered'on",
    "Ceredigion", "Ches", "Clackman", "Cleve", "Cleveland", "Clwyd", "Cornwall", "Cornwl", "Cumberland", "Cumbria",
    "Cumbs", "Denb", "Denbighs", "Derbys", "Devon", "Dorset", "Dum&Gall", "Dumfries & Galloway", "Dumfrs", "Dunbrs",
    "Dyfed", "E Ayrs", "E Dunbar", "E Dunbarton", "E Dunbs", "E Loth", "E Lothian", "E Lothn", "E Mids", "E Renfrs",
    "E Renfrws", "E Susx", "E Riding", "E Sussex", "E Yorks", "East Lothian", "East Lothn", "East Midlands",
    "East Mids", "East Riding", "East Riding Of York", "East Sussex", "Essex", "Flints", "G'nedd", "G Manc",
    "Glamorgan", "Glos", "Gloucs", "Grampian", "Greater London", "Greater Manchester", "Gwent", "Gwynedd", "Hants",
    "Hereford & Worcester", "Hereford & Worcs", "Herefords", "Herts", "Highland", "Humberside", "Hunts", "In'clyde",
    "Inner Hebrides", "Inverclyde", "IOM", "IOW", "Isle Of Anglesey", "Isle Of Arran", "Isle Of Bute",
    "Isle Of Islay", "Isle Of Jura", "Isle Of Man", "Isle Of Wight", "Kent", "Kincar", "Kirkcd", "Lancs", "Lanrks",
    "Leics", "Lincs", "Lothian", "M Glam", "M Glamorgan", "Meirionnydd", "Mersey", "Merseys", "Merseyside",
    "Mid Glam", "Mid Glamorgan", "Middlesex", "Middx", "Midloth", "Midlothian", "Mlothn", "Monm", "Monmths", "Mont",
    "Moray", "Morgannwg", "N Ayrs", "N Humberside", "N Lanark", "N Lanarks", "N Lincs", "N York", "N Yorks",
    "Neath Port Talbot", "Neath PT", "Norfolk", "North Argyll", "North Humberside", "Northants", "Northumberland",
    "Notts", "Orkney", "Outer Hebrides", "Oxon", "Pembrks", "Per&Ki", "Perth & Kinross", "Perth&Ki", "Powys",
    "Renfrs", "Renfrws", "RhonCyTa", "Rhondda Cynon Taff", "Ross & C", "Ross & Cromarty", "Rutland", "S Ayrs",
    "S Glam", "S Glamorgan", "S Glos", "S Gloucs", "S Humberside", "S Lanark", "S Lanarks", "S Yorks", "Salop",
    "Scottish Borders", "Shetland", "Sir Benfro", "Sir Ddinbych", "Sir Drefaldwyn", "Sir Faesyfed", "Sir Fon",
    "Sir Frycheiniog", "Sir Fynwy", "Sir Gaerfyrddin", "Sir Gaernarfon", "Sir y Fflint", "Somerset", "Somt",
    "South Glam", "South Glamorgan", "South Humberside", "Staffs", "Stir&F", "Stirling & Falkirk", "Strathclyde",
    "Suffolk", "Surrey", "Sussex", "Sutherland", "Tayside", "The Stewartry Of Kirkcudbright", "Torfaen", "Tweeddale",
    "Tweedl", "Tyne & Wear", "Val Glam", "Vale Of Glamorgan", "W Dunbar", "W Dunbarton", "W Dunbs", "W Glam",
    "W Glamorgan", "W Loth", "W Lothian", "W Lothn", "W Mids", "W Sussex", "W Susx", "W Yorks", "Warks", "West Glam",
    "West Glamorgan", "West Lothian", "West Lothn", "West Midlands", "West Mids", "West Sussex", "Western Isles",
    "Westmorland", "Wigtwn", "Wilts", "Worcs", "Yorks",
};

// Compared with the whole text lower-cased, so these entries are kept in lower case.
constexpr std::string_view kIrelandNames[] = {
    "ireland", "eire", "\xE9ire", "eirinn", "\xE9irinn", "republic of ireland", "roi", "irland", "irlande", "eirann",
    "\xE9irann", "r.o.i.",
};

// Matched after upper-casing, so "Co." and "co." both match. The forms with a space come first:
// "N. Yorks" matches "N. " and becomes "N YORKS", whereas "N." alone would leave two spaces.
constexpr std::pair<std::string_view, std::string_view> kPrefixes[] = {
    {"N. ", "N "}, {"N.", "N "}, {"S. ", "S "}, {"S.", "S "}, {"E. ", "E "},
    {"E.", "E "},  {"W. ", "W "}, {"W.", "W "}, {"CO. ", "CO "}, {"CO.", "CO "},
};

void AddNames(std::unordered_set<std::string>& set, std::string_view list)
{
    // Items that normalize to an empty name are dropped.
    for (const std::string& item : SplitList(list, ',')) {
        std::string name = item;
        NormalizeCountyName(name);
        if (!name.empty())
            set.insert(std::move(name));
    }
}

} // namespace

void NormalizeCountyName(std::string& name)
{
    // Upper-casing comes first so that the prefix table and the joiners, all in upper case, match
    // input in any case.
    cp1252::makeUpper(name);
    std::string trimmed(TrimWhitespace(name));
    name = std::move(trimmed);
    for (const auto& [prefix, replacement] : kPrefixes) {
        if (name.starts_with(prefix))
            name.replace(0, prefix.size(), replacement);
    }
    // Each joiner replaces only its first occurrence, and " AND " is tried before the bare "&"
    // forms: "Argyll and Bute" and "Argyll & Bute" both become "ARGYLL&BUTE".
    for (std::string_view joiner : {" AND ", " & ", "& ", " &"}) {
        const size_t at = name.find(joiner);
        if (at != std::string::npos)
            name.replace(at, joiner.size(), "&");
    }
    // One trailing full stop is dropped, so "Glos." becomes "GLOS".
    if (!name.empty() && name.back() == '.')
        name.pop_back();
}

bool IsIreland(std::string_view text)
{
    // No trimming is done, so text with surrounding spaces or other words does not match.
    const std::string lower = cp1252::toLower(text);
    for (std::string_view name : kIrelandNames) {
        if (lower == name)
            return true;
    }
    return false;
}

CUKCounties::CUKCounties(std::string_view additional, std::string_view excluded)
{
    m_counties.reserve(std::size(kBuiltInCounties) + 16);
    for (std::string_view builtIn : kBuiltInCounties) {
        std::string name(builtIn);
        NormalizeCountyName(name);
        m_counties.insert(std::move(name));
    }
    AddNames(m_counties, additional);
    AddNames(m_excluded, excluded);
}

CUKCounties CUKCounties::FromSettings()
{
    // Both settings texts are split on commas and normalized by AddNames.
    return CUKCounties(settings::readText(keys::kSettings, keys::kAdditionalUKCounties),
                       settings::readText(keys::kSettings, keys::kExcludedUKCounties));
}

bool CUKCounties::IsCounty(std::string_view text) const
{
    std::string name(text);
    NormalizeCountyName(name);
    // The excluded set is checked first, so an exclusion overrides both the lists and the pattern
    // rules below.
    if (m_excluded.contains(name))
        return false;
    if (m_counties.contains(name))
        return true;
    // Names outside the lists can still pass by pattern: "Co. Durham" normalizes to "CO DURHAM",
    // and "Lancashire" ends in "SHIRE".
    return name.starts_with("CO ") || name.starts_with("COUNTY ") || name.ends_with("SHIRE");
}

int CUKCounties::BuiltInCount()
{
    // Counts the array's entries, which can exceed the distinct names in the set when two entries
    // normalize alike.
    return static_cast<int>(std::size(kBuiltInCounties));
}

} // namespace tarnwick
