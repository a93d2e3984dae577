/*
 * Maps help context ids to help page names through one constant table sorted by id. helpTopics
 * hands out the whole table read-only, and helpPageFor binary-searches it. The lookup is correct
 * only while the rows stay in ascending order with no repeated id. A message id maps to a page
 * plus a "#m<id>" anchor, and a dialog, bar or pane id maps to a bare page. Any id absent from the
 * table resolves to kDefaultHelpPage.
 */
#include "resources/HelpMap.h"

#include <algorithm>

namespace resources {

namespace {
// Sorted by context id: the dialogs, bars and panes, each with its page, and the
// messages explained on a page, each with its place there.
constexpr HelpTopic kTopics[] = {
    {210, "calculated_fields.htm"},
    {220, "element_tree.htm#m220"},
    {221, "element_tree.htm#m221"},
    {222, "element_tree.htm#m222"},
    {238, "template_pane.htm#m238"},
    {240, "input_translation.htm"},
    {242, "element_pane.htm#m242"},
    {253, "template_pane.htm#m253"},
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
    {1201, "cannot_open_file.htm#m1201"},
    {1202, "cannot_open_file.htm#m1202"},
    {1205, "cannot_open_file.htm#m1205"},
    {1207, "field_properties.htm#m1207"},
    {1210, "report_view.htm#m1210"},
    {1212, "disk_full.htm#m1212"},
    {1217, "field_properties.htm#m1217"},
    {1221, "report_view.htm#m1221"},
    {1227, "trap_bar.htm#m1227"},
    {1229, "trap_bar.htm#m1229"},
    {1232, "trap_bar.htm#m1232"},
    {1233, "trap_bar.htm#m1233"},
    {1234, "trap_bar.htm#m1234"},
    {1264, "trap_bar.htm#m1264"},
    {1267, "report_view.htm#m1267"},
    {1275, "table_view.htm#m1275"},
    {1277, "cannot_open_file.htm#m1277"},
    {1281, "field_properties.htm#m1281"},
    {1284, "trap_bar.htm#m1284"},
    {1295, "cannot_open_file.htm#m1295"},
    {1298, "trap_bar.htm#m1298"},
    {1299, "trap_bar.htm#m1299"},
    {1302, "trap_bar.htm#m1302"},
    {1310, "datatype.htm"},
    {1320, "search_xml_names.htm"},
    {1330, "new_field_style.htm"},
    {1331, "field_properties.htm#m1331"},
    {1332, "field_properties.htm#m1332"},
    {1336, "trap_bar.htm#m1336"},
    {1356, "trap_bar.htm#m1356"},
    {1375, "field_properties.htm#m1375"},
    {1376, "field_properties.htm#m1376"},
    {1377, "field_properties.htm#m1377"},
    {1378, "field_properties.htm#m1378"},
    {1379, "field_properties.htm#m1379"},
    {1381, "field_properties.htm#m1381"},
    {1383, "address_block_properties.htm#m1383"},
    {1384, "address_block_properties.htm#m1384"},
    {1385, "address_block_properties.htm#m1385"},
    {1386, "address_block_properties.htm#m1386"},
    {1388, "address_block_properties.htm#m1388"},
    {1389, "field_properties.htm#m1389"},
    {1400, "open_schema.htm#m1400"},
    {1402, "data_item.htm#m1402"},
    {1403, "data_item.htm#m1403"},
    {1404, "trap_bar.htm#m1404"},
    {1406, "trap_bar.htm#m1406"},
    {1407, "cannot_open_file.htm#m1407"},
    {1408, "cannot_open_file.htm#m1408"},
    {1409, "trap_bar.htm#m1409"},
    {1410, "element_properties.htm#m1410"},
    {1411, "element_properties.htm#m1411"},
    {1412, "element_properties.htm#m1412"},
    {1413, "trap_bar.htm#m1413"},
    {1414, "export_xml.htm#m1414"},
    {1415, "export_xml.htm#m1415"},
    {1416, "export_xml.htm#m1416"},
    {1417, "url_problems.htm#m1417"},
    {1418, "cannot_open_file.htm#m1418"},
    {1424, "export_xml.htm#m1424"},
    {1425, "export_xml.htm#m1425"},
    {1426, "export_xml.htm#m1426"},
    {1427, "export_xml.htm#m1427"},
    {1431, "export_xml.htm#m1431"},
    {1432, "export_xml.htm#m1432"},
    {1433, "export_xml.htm#m1433"},
    {1434, "export_xml.htm#m1434"},
    {1435, "export_xml.htm#m1435"},
    {1436, "export_xml.htm#m1436"},
    {1437, "export_xml.htm#m1437"},
    {1441, "export_xml.htm#m1441"},
    {1442, "export_xml.htm#m1442"},
    {1443, "export_xml.htm#m1443"},
    {1449, "open_schema.htm#m1449"},
    {1450, "export_xml.htm#m1450"},
    {1451, "open_schema.htm#m1451"},
    {1452, "open_schema.htm#m1452"},
    {1453, "open_schema.htm#m1453"},
    {1454, "output_options.htm#m1454"},
    {1467, "output_options.htm#m1467"},
    {1470, "element_tree.htm#m1470"},
    {61702, "report_view.htm#m61702"},
};
} // namespace

std::span<const HelpTopic> helpTopics()
{
    // The span views the namespace-scope constexpr array, which has static storage, so the span
    // stays valid for the life of the program.
    return kTopics;
}

std::string_view helpPageFor(unsigned contextId)
{
    const auto topics = helpTopics();
    // lower_bound returns the first row whose id is not below contextId. With 1203 it stops at the
    // 1205 row, and with 1202 at the 1202 row.
    auto it = std::lower_bound(topics.begin(), topics.end(), contextId,
                               [](const HelpTopic& row, unsigned id) { return row.contextId < id; });
    // Both checks are needed: the search stops past the last row for any id above 61702, and it
    // stops at a larger id when contextId is missing, as with 1203, which finds 1205.
    if (it != topics.end() && it->contextId == contextId)
        return it->page;
    // 0 falls before the first id, 210, so it stops at that row, fails the equality check and gets
    // the index page like any unknown id.
    return kDefaultHelpPage;
}

} // namespace resources
