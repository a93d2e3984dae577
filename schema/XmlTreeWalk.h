#pragma once

#include <libxml/tree.h>

namespace tarnwick {

// Visits the elements below top in document order; visit returns whether to
// go into the element's children. Iterative: hostile nesting costs no stack.
template <class Visit>
void ForEachElementBelow(xmlNode* top, Visit&& visit)
{
    xmlNode* node = top->children;
    while (node) {
        const bool descend = node->type == XML_ELEMENT_NODE && visit(node);
        if (descend && node->children) {
            node = node->children;
            continue;
        }
        while (node != top && node->next == nullptr)
            node = node->parent;
        if (node == top)
            break;
        node = node->next;
    }
}

} // namespace tarnwick
