#include "resources/HelpMap.h"

#include <algorithm>
#include <array>
#include <utility>

namespace resources {

namespace {
// Sorted by context id. Pages come with the help content of the shell; the
// ids listed here are the dialogs and messages that have a page of their own.
constexpr std::array<std::pair<unsigned, std::string_view>, 5> kPages{{
    {340, "goto_page.htm"},
    {890, "confirm_overwrite.htm"},
    {1202, "cannot_open_file.htm"},
    {1212, "disk_full.htm"},
    {1417, "url_problems.htm"},
}};
} // namespace

std::string_view helpPageFor(unsigned contextId)
{
    auto it = std::lower_bound(kPages.begin(), kPages.end(), contextId,
                               [](const auto& row, unsigned id) { return row.first < id; });
    if (it != kPages.end() && it->first == contextId)
        return it->second;
    return kDefaultHelpPage;
}

} // namespace resources
