#include "schema/XsdDoctypeDefaults.h"

#include <map>
#include <set>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::string_view kXsNamespace = "http://www.w3.org/2001/XMLSchema";

std::string_view text(const xmlChar* value)
{
    return value ? std::string_view(reinterpret_cast<const char*>(value)) : std::string_view();
}

std::string qualified(const xmlChar* prefix, const xmlChar* name)
{
    std::string out;
    if (prefix) {
        out = text(prefix);
        out += ':';
    }
    out += text(name);
    return out;
}

bool isSchemaElement(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE && node->ns && text(node->ns->href) == kXsNamespace;
}

// The element's name as the DTD names it: as written, its prefix included.
std::string writtenName(const xmlNode* node)
{
    return qualified(node->ns ? node->ns->prefix : nullptr, node->name);
}

// The attributes node writes, by their names as written.
std::set<std::string, std::less<>> written(const xmlNode* node)
{
    std::set<std::string, std::less<>> names;
    for (const xmlAttr* attr = node->properties; attr; attr = attr->next)
        names.insert(qualified(attr->ns ? attr->ns->prefix : nullptr, attr->name));
    return names;
}

} // namespace

DoctypeDefaultReach FindDoctypeDefaultOnSchemaElement(const xmlDoc* doc,
                                                      const std::vector<DoctypeAttributeDefault>& given)
{
    DoctypeDefaultReach reach;
    if (doc == nullptr || given.empty())
        return reach;
    // Element name as declared -> the attributes given a default.
    std::map<std::string_view, std::vector<std::string_view>, std::less<>> defaults;
    for (const DoctypeAttributeDefault& d : given)
        defaults[d.element].push_back(d.attribute);
    // Document order, without recursion: a schema may nest deeply.
    const xmlNode* node = xmlDocGetRootElement(doc);
    while (node) {
        if (isSchemaElement(node)) {
            const std::string name = writtenName(node);
            if (const auto it = defaults.find(name); it != defaults.end()) {
                // Each attribute written is looked at once, however many
                // defaults the element's name is given.
                const auto names = written(node);
                for (const std::string_view attribute : it->second) {
                    if (names.find(attribute) == names.end()) {
                        reach = {true, std::string(attribute), name, xmlGetLineNo(const_cast<xmlNode*>(node))};
                        return reach;
                    }
                }
            }
        }
        if (node->children && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node && !node->next)
            node = node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return reach;
}

std::string DoctypeDefaultReason(const DoctypeDefaultReach& reach)
{
    return "The DOCTYPE gives attribute \"" + reach.attribute + "\" of " + reach.element +
           " a default; write it on the element";
}

} // namespace tarnwick
