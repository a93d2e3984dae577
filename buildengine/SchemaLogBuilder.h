#pragma once
// CSchemaLogBuilder: the schema log, the page that lists what was noted while
// an output element tree was built from a DTD or schema. Each category of
// notes is a section that the page shows and hides; each note links to its
// element in the tree.

#include "buildengine/HtmlBuilder.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CElementTree;

// Section headings, which are also the ids of the sections' div elements.
inline constexpr unsigned kLogTruncated = 910;
inline constexpr unsigned kLogChoice = 911;
inline constexpr unsigned kLogRequired = 912;
inline constexpr unsigned kLogRequiredAny = 913;
inline constexpr unsigned kLogOptional = 914;
inline constexpr unsigned kLogOptionalAny = 915;

class CSchemaLogBuilder : public CHtmlBuilder {
public:
    // Head with both scripts, the body, and "Element loaded: <name>".
    void WriteHead(std::string_view rootElementName);
    // The heading, its (+/-) switch and the start of its div.
    void BeginSection(unsigned headingId);
    // "Element: " with a link to the element's path, then the note.
    void WriteAuditLink(std::string_view path, std::string_view text);
    // The section of one category: nothing when the tree's attached notes
    // have none of it.
    void WriteAuditItems(int category, unsigned headingId, const CElementTree& tree);

    static std::string_view DivScript();
};

// Writes the schema log of a tree just built from a schema into a new work
// file: the head for the root element, the six sections in the order of the
// log, the end. False (no file) when the tree has no named root or no page
// can be made; else outPath holds the page.
bool WriteSchemaLog(const CElementTree& tree, std::string& outPath);

// Writes the schema log of a load that failed into a new work file: the
// schema's name and what the load noted until it failed, in order. False
// (no file) when no page can be made; else outPath holds the page.
bool WriteFailedLoadLog(std::string_view schemaPath, const std::vector<std::string>& notes, std::string& outPath);

} // namespace tarnwick
