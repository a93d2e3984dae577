#pragma once
// Small questions about the nodes of a parsed XSD document, shared by the
// readers that walk one.

#include "schema/XsdNamespace.h"

#include <libxml/tree.h>

#include <cstring>

namespace tarnwick::xsdnodes {

// True for an element of the XSD namespace with this local name.
inline bool isXs(const xmlNode* node, const char* local)
{
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), kXsdNamespace) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0;
}

inline bool hasAttr(const xmlNode* node, const char* name)
{
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// The first child that is an XSD element of this name, or null.
inline xmlNode* findXsChild(xmlNode* node, const char* local)
{
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (isXs(c, local))
            return c;
    return nullptr;
}

} // namespace tarnwick::xsdnodes
