#pragma once
// How large a schema's content models and attribute lists become once every
// reference is followed: a few kilobytes of groups that each name the next
// twice, attribute groups built the same way, long extension chains or wide
// substitution groups unfold into millions of particles. libxml2's schema
// parser unfolds them (and takes time and memory in proportion), and so does
// the reader's own object model; the estimate works on the DOM alone, with
// every named item counted once, so a schema can be refused before either
// starts.

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

struct XsdSizeLimits {
    // Particles of every complex type's and named group's content model,
    // references unfolded, summed.
    std::uint64_t particles = 200000;
    // Each complex type's unfolded elements and wildcards times the element
    // names they can carry (the transition table of its automaton), summed.
    std::uint64_t cells = 8000000;
    // Attribute uses and attribute group references of every complex type
    // and attribute group, references and bases unfolded, summed.
    std::uint64_t attributes = 200000;
    // Each complex type's unfolded attribute uses squared (each is checked
    // against the others), summed.
    std::uint64_t attributePairs = 40000000;
    // Model groups within one another and references to named types, groups
    // and attribute groups followed one from the other.
    int nesting = 256;
};

enum class XsdRefKind { Type, Group, AttributeGroup, Element };

// The global declaration named by the QName in the node's attribute, or null
// (also for built-in types).
using XsdRefResolver = std::function<xmlNode*(xmlNode* node, const char* attribute, XsdRefKind kind)>;

// True when the schema documents stay within the limits; false with a reason
// otherwise.
bool CheckXsdSize(const std::vector<xmlDoc*>& documents, const XsdRefResolver& resolve, std::string& error,
                  const XsdSizeLimits& limits = {});

} // namespace tarnwick
