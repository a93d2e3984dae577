#pragma once
// The XML writer's checks behind the mapping analysis page: a CXMLOutput
// with its build switch clear over its own copy of the output tree, so that
// the page's template-set, repetition and table tests report what an XML
// build would find. And the page the Analysis command shows.

#include "buildengine/MappingAnalysis.h"

#include <memory>
#include <string>

namespace tarnwick {

class CElementTree;
class CReportDB;
class CXmlEngine;

// The checks over a copy of the tree's first branch; null when the tree has
// nothing to copy.
std::unique_ptr<IMappingAnalysis> MakeXmlOutputAnalysis(const CElementTree& tree, CReportDB* fields);
// The factory the analysis page takes, over the given field table.
MappingAnalysisFactory XmlOutputAnalysisFactory(CReportDB* fields);

// The built-in page shown when no analysis can be written.
inline constexpr char kNoAnalysisPage[] = "NoAnalysis.htm";

// The Analysis command: writes the page of the current mapping into the work
// folder and returns its path (the caller shows it and deletes it when the
// next page replaces it), or kNoAnalysisPage when it cannot be written.
// The caller gives the first report and the document (and may give the
// writer's checks); the field table, the output tree and whether the tables
// are built come from the engine. While a build runs the tables count as out
// of date, so their checks wait for it.
std::string WriteAnalysisPage(CXmlEngine& engine, CAnalysisInputs inputs);

} // namespace tarnwick
