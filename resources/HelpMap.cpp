#include "resources/HelpMap.h"

#include <algorithm>
#include <array>
#include <utility>

namespace resources {

namespace {
// Sorted by context id: the dialogs, bars and panes, and the messages that have
// a page of their own. The pages are among the program's resources.
constexpr std::array<std::pair<unsigned, std::string_view>, 33> kPages{{
    {210, "calculated_fields.htm"},
    {240, "input_translation.htm"},
    {290, "field_properties.htm"},
    {300, "filter_formula.htm"},
    {340, "goto_page.htm"},
    {350, "hide_columns.htm"},
    {470, "verify_fields.htm"},
    {700, "data_item.htm"},
    {710, "element_properties.htm"},
    {720, "template_properties.htm"},
    {730, "output_folders.htm"},
    {740, "input_folders.htm"},
    {750, "export_xml.htm"},
    {760, "page_setup.htm"},
    {770, "element_pane.htm"},
    {810, "select_template.htm"},
    {820, "trap_bar.htm"},
    {830, "open_schema.htm"},
    {870, "root_element.htm"},
    {880, "template_pane.htm"},
    {890, "confirm_overwrite.htm"},
    {900, "output_options.htm"},
    {910, "input_mapping.htm"},
    {1000, "address_blocks.htm"},
    {1010, "address_block_properties.htm"},
    {1020, "calculated_field_style.htm"},
    {1080, "resolve_ambiguity.htm"},
    {1202, "cannot_open_file.htm"},
    {1212, "disk_full.htm"},
    {1310, "datatype.htm"},
    {1320, "search_xml_names.htm"},
    {1330, "new_field_style.htm"},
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
