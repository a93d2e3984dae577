// Address texts as report lines may hold them: any bytes, any line breaks,
// any choice of postal code formats. Nothing may read outside a line, every
// token must cover exactly what it claims, and the results must stay within
// the address.

#include "engine/PostalAddress.h"
#include "engine/PostalToken.h"
#include "engine/UKCounties.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tarnwick;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every line reads as tokens that cover it exactly, ending in one end of line.
void CheckTokens(std::string_view line, int flags)
{
    std::string covered;
    bool fieldStart = true;
    for (size_t rest = line.size() + 1; rest > 0; --rest) {
        CPostalToken token;
        const int length = token.ReadToken(line.substr(covered.size()), 1, fieldStart, flags);
        Require(length >= 0 && static_cast<size_t>(length) == token.text.size());
        if (token.kind == kTokenEndOfLine) {
            Require(length == 0 && covered == line);
            return;
        }
        Require(length > 0);
        covered += token.text;
        Require(line.substr(0, covered.size()) == covered);
        fieldStart = token.IsSeparator();
    }
    Require(false);   // more tokens than characters
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int flags = (data[0] | (data[1] << 8)) & kPostalAllFormats;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    static const CUKCounties counties("Isle of Skye,Co. Test", "Kent");

    const std::vector<std::string> lines = SplitAddressLines(text);
    Require(lines.size() <= static_cast<size_t>(kMaxAddressLines));
    for (const std::string& line : lines)
        CheckTokens(line, flags);

    const CPostalResults results = ParsePostalAddress(lines, flags, counties);
    Require(results.errorCode >= kAddressParsed && results.errorCode <= kAddressBadCity);
    const size_t total = text.size();
    for (const std::string* part : {&results.city, &results.region, &results.postalCode, &results.country})
        Require(part->size() <= total);
    for (const std::string& line : results.lines)
        Require(line.size() <= total);

    std::string name(text.substr(0, 200));
    NormalizeCountyName(name);
    counties.IsCounty(text.substr(0, 200));
    IsIreland(text.substr(0, 200));
    return 0;
}
