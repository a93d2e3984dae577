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
// blanked. Each attribute definition of an ATTLIST declaration that gives
// the document nothing a reader without validation sees in its tree (an
// attribute of type CDATA that is no namespace declaration: libxml2 keeps
// such a default only for look-ups through the declaration) becomes blanks
// where it stands, and a declaration left with none goes whole. Nothing is
// blanked where an attribute is declared twice for one element (the first
// declaration holds, and what it hides must stay hidden) or a declaration
// cannot be read apart (a parameter-entity reference in it). Returns
// whether an ATTLIST declaration is left.
bool BlankPlainAttributes(std::string& text, std::size_t begin, std::size_t end);

// Blanks text[begin, end), its line ends kept.
void BlankKeepingLines(std::string& text, std::size_t begin, std::size_t end);

} // namespace tarnwick
