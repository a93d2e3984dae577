#pragma once
// The postal address parser: lines of an address in, address lines, city,
// region, postal code, country and an error code out. The postal code's
// format and place decide which text is which.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CUKCounties;

inline constexpr int kMaxAddressLines = 30;   // lines after these are dropped
inline constexpr int kAddressLineOutputs = 6;

// Error codes of a parse.
inline constexpr int kAddressParsed = 0;
inline constexpr int kAddressNoPostalCode = 1;    // the last part names neither Ireland nor a county
inline constexpr int kAddressTextAfterCode = 2;   // text after a code that is not on the last line
inline constexpr int kAddressBadCountry = 3;      // Country holds a digit or a comma
inline constexpr int kAddressBadRegion = 4;       // Region holds a digit or a comma
inline constexpr int kAddressBadCity = 5;         // City holds a comma or digits before its end

struct CPostalResults {
    std::array<std::string, kAddressLineOutputs> lines;
    std::string city;
    std::string region;
    std::string postalCode;
    std::string country;
    int errorCode = kAddressParsed;

    bool operator==(const CPostalResults&) const = default;
};

// The text split at CR LF (a lone LF too), each line trimmed of white space,
// empty lines dropped, at most kMaxAddressLines lines.
std::vector<std::string> SplitAddressLines(std::string_view text);

// Parses the lines (as SplitAddressLines gives them; lines after the 30th are
// ignored) looking for the postal code formats of the flags.
CPostalResults ParsePostalAddress(const std::vector<std::string>& lines, int formatFlags,
                                  const CUKCounties& counties);

} // namespace tarnwick
