#pragma once
// What a reader of a document gets from libxml2's tree, as text, so that two
// parses of one document compare line by line: every node but the document
// type declaration, in order, each element with its line, its namespace, the
// namespaces it declares (those an ATTLIST defaults included) and its
// attributes as they stand in the tree (values normalized by their declared
// type, defaults not applied, those declared of type ID marked), each text,
// comment, PI and entity reference.

#include <libxml/tree.h>

#include <string>

namespace tarnwick::doctypetest {

namespace detail {

inline std::string Text(const xmlChar* text)
{
    return text ? reinterpret_cast<const char*>(text) : "";
}

inline std::string QualifiedName(const xmlNs* ns, const xmlChar* name)
{
    if (!ns)
        return Text(name);
    return "{" + Text(ns->href) + "}" + (ns->prefix ? Text(ns->prefix) + ":" : "") + Text(name);
}

// An attribute's value as its children hold it: an entity reference is
// named, not expanded, so that the tree alone is compared.
inline std::string AttributeValue(const xmlAttr* attr)
{
    std::string value;
    for (const xmlNode* part = attr->children; part; part = part->next)
        value += part->type == XML_ENTITY_REF_NODE ? "&" + Text(part->name) + ";" : Text(part->content);
    return value;
}

inline void AppendNodes(const xmlNode* node, int depth, std::string& out)
{
    for (; node; node = node->next) {
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        switch (node->type) {
        case XML_ELEMENT_NODE:
            out += indent + "<" + QualifiedName(node->ns, node->name);
            out += " @" + std::to_string(xmlGetLineNo(node));
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next)
                out += " xmlns" + (ns->prefix ? ":" + Text(ns->prefix) : std::string()) + "=[" + Text(ns->href) + "]";
            for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
                const bool id = attr->atype == XML_ATTRIBUTE_ID;
                out += " " + QualifiedName(attr->ns, attr->name) + (id ? "(ID)" : "") + "=[" + AttributeValue(attr) +
                       "]";
            }
            out += "\n";
            AppendNodes(node->children, depth + 1, out);
            break;
        case XML_TEXT_NODE:
            out += indent + "text[" + Text(node->content) + "]\n";
            break;
        case XML_CDATA_SECTION_NODE:
            out += indent + "cdata[" + Text(node->content) + "]\n";
            break;
        case XML_COMMENT_NODE:
            out += indent + "comment[" + Text(node->content) + "]\n";
            break;
        case XML_PI_NODE:
            out += indent + "pi " + Text(node->name) + "[" + Text(node->content) + "]\n";
            break;
        case XML_ENTITY_REF_NODE:
            out += indent + "&" + Text(node->name) + ";\n";
            break;
        default: // the DTD, which is what differs
            break;
        }
    }
}

} // namespace detail

inline std::string DocumentTree(const xmlDoc* doc)
{
    std::string out;
    if (doc)
        detail::AppendNodes(doc->children, 0, out);
    return out;
}

} // namespace tarnwick::doctypetest
