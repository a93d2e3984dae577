#pragma once
// The mapping analysis: an HTML page that checks the current mapping (report
// and templates present, validation and stylesheet files reachable, unmapped
// or broken parts of the output tree, unused fields, template relations, and
// the repetition settings against the templates and the tables) and ends with
// a summary of three test groups. Its links select an output element (175) or
// a template (176) through NotifyHost.
//
// The checks of the XML writer in analysis mode (template sets, repetitions,
// table records) come through IMappingAnalysis, which the XML output installs;
// without one those tests are reported as not performed.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class CElementTree;
class CElementTreeItem;
class CHtmlBuilder;
class CLevelArray;
class CReportDB;

// The XML writer over its own copy of the output tree, with its build switch
// clear. Lists hold the entries the page shows; entries of the link lists
// have the form "template part.element path,element path...".
class IMappingAnalysis {
public:
    virtual ~IMappingAnalysis() = default;
    // Connects, collects the used levels, builds the template sets counting
    // every used level and collects the repeating nodes. False when it cannot.
    virtual bool PrepareForAnalysis() = 0;
    // Names of the templates whose tables have no records, and whether every
    // used root template has none. False when the tables cannot be read.
    virtual bool ListZeroRecordTables(std::vector<std::string>& names, bool& allRootsEmpty) = 0;
    // Elements whose record count is less than their parent's (from the root).
    virtual void CheckRecordCounts(std::vector<std::string>& entries) = 0;
    // Templates in more than one "Each Occurrence" setting, fields in more
    // than one "Distinct Values" setting, and whether every repetition is once
    // per parent or unmapped.
    virtual void CheckRepetitions(std::vector<std::string>& templates, std::vector<std::string>& fields,
                                  bool& allOnce) = 0;
    // Templates not to be mapped to these repetitions, fields not to these elements.
    virtual void CheckMappings(std::vector<std::string>& templates, std::vector<std::string>& fields) = 0;
    // Elements that need repetitions beyond the ones set.
    virtual void CheckMissingRepetitions(std::vector<std::string>& elements) = 0;
    // "%s in %s": one-to-one templates used in repetition settings.
    virtual void ListOneToOneRepetitions(std::vector<std::string>& entries) = 0;
};

// Makes the checks over a copy of the tree; null when the copy fails.
using MappingAnalysisFactory = std::function<std::unique_ptr<IMappingAnalysis>(const CElementTree& tree)>;

// What the analysis reads of the profile document. The title and the paths
// are native (UTF-8) text.
struct CAnalysisDocument {
    std::string title;           // the profile's file name; empty for a new profile
    bool validate = false;
    std::string validationPath;  // DTD or schema
    bool includeStylesheet = false;
    std::string stylesheetPath;
};

struct CAnalysisInputs {
    const CLevelArray* levels = nullptr;         // the process-wide array when null
    const CReportDB* fields = nullptr;           // the application's field table
    const CElementTree* tree = nullptr;          // the output element tree; null counts as empty
    std::optional<std::string> firstReport;      // the first input file's path, when one is loaded
    std::optional<CAnalysisDocument> document;   // the active document, when there is one
    bool tablesOutOfDate = true;                 // the level tables were not built since the last change
    MappingAnalysisFactory mappingAnalysis;      // empty: the writer's checks are not available
};

// Writes the page into a new work file. False (outPath empty) when the page
// cannot be made or the output tree cannot be copied; the caller then shows
// the built-in "NoAnalysis.htm".
bool WriteAnalysis(const CAnalysisInputs& inputs, std::string& outPath);

// One entry of the output checks as HTML: a link to the template (176), a
// field reference after a backslash as text, " in ", then links to each
// element path (175) joined by ", ". Names and paths are escaped.
void FormatAnalysisLinks(std::string& entry);
// Nothing for no entries; else the heading, then the entries as links in a list.
void WriteAnalysisLinkList(const std::vector<std::string>& entries, CHtmlBuilder& page, unsigned headingId);

// What the walk of the output tree collects for the minimum tests.
struct CAnalysisLink {
    std::string target; // the element path a link selects
    std::string text;   // what the page shows
};
struct CAnalysisLists {
    std::vector<CAnalysisLink> emptyFixedValues; // datums with an empty fixed value
    std::vector<std::string> usedFields;         // each field a datum uses, once
    std::vector<std::string> badItems;           // datums naming a field not in the table
    // Paths of unmapped elements, not walked further; an unmapped leaf that the
    // XML writer writes with a field or fixed text is walked like any other.
    std::vector<std::string> unmapped;
};
// Walks the item and its descendants; path is the item's path.
void CollectAnalysis(const CElementTreeItem& item, const std::string& path, const CReportDB* fields,
                     CAnalysisLists& lists);

} // namespace tarnwick
