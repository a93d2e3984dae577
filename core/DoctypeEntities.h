#pragma once
// A document type declaration with its entities taken out: what a schema
// document's DOCTYPE declares of its attributes (namespace declarations it
// defaults, values it normalizes) is kept for libxml2, while nothing is
// declared that libxml2 would substitute or fetch.

#include <cstddef>
#include <string>

namespace tarnwick {

struct DoctypeKept {
    bool understood = false;          // the declaration read as a well-formed one
    bool attributeLists = false;      // an ATTLIST declaration is kept
    bool parameterReferences = false; // a parameter-entity reference is kept (its entity is gone)
};

// text[begin, end) is a document type declaration, "<!DOCTYPE" to its ">",
// as libxml2 read it. Each entity declaration and the external identifier
// become blanks where they stand, their line ends kept; the rest (ATTLIST,
// ELEMENT and NOTATION declarations, comments, PIs, parameter-entity
// references) stays as written. Nothing is changed unless understood.
DoctypeKept BlankEntityDeclarations(std::string& text, std::size_t begin, std::size_t end);

// text[begin, end) is a document type declaration whose entities are
// blanked. What its ATTLIST declarations give only to look-ups through the
// declaration, never to the tree a reader without validation builds, goes:
// each definition of type CDATA that is no namespace declaration becomes
// blanks where it stands (a declaration left with none goes whole), and the
// default of any other that is no namespace declaration becomes "#IMPLIED"
// (its type stays: it normalizes values and makes IDs). libxml2's tables of
// defaults cost it far more than their length. The text may grow by the
// letters "#IMPLIED" takes beyond a short default; every line end stays.
// Nothing is changed where an attribute is declared twice for one element
// (the first declaration holds, and what it hides must stay hidden) or a
// declaration cannot be read apart (a parameter-entity reference in it).
// Returns whether an ATTLIST declaration is left.
bool KeepAttributesTheTreeSees(std::string& text, std::size_t begin, std::size_t end);

// Blanks text[begin, end), its line ends kept.
void BlankKeepingLines(std::string& text, std::size_t begin, std::size_t end);

} // namespace tarnwick
