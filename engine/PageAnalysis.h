#pragma once
// What the analysis of a cached page reads besides the page: the template
// records, the field table whose fields are highlighted, the band height and
// whether any template has variable-length fields.

#include "engine/LevelTypes.h"

#include <array>
#include <vector>

namespace tarnwick {

class CGPageCache;
class CLevelArray;
class CRealField;
class CReportDB;

inline constexpr int kDefaultWhiteLines = 6;

struct PageAnalysisEnv {
    const CLevelArray* levels = nullptr;   // the process-wide levels when null
    const CReportDB* fields = nullptr;     // no field segments when null
    int whiteLines = kDefaultWhiteLines;   // lines at the page top without bands
    bool hasVariableFields = false;
    // The report fields without variable-length rules, per template (made by Prepare).
    std::array<std::vector<CRealField*>, kLevelCount> fixedFields;

    const CLevelArray& Levels() const;
    // Fills the per-template field lists from the field table.
    void Prepare();
    // The process-wide levels, the field table in use, "InputView"/"WhiteLines"
    // and the variable-field flag, prepared.
    static PageAnalysisEnv Current();
};

// Analyses the cache's pages in page order that are not analysed yet, each
// starting from the previous page's state when that page is cached and
// analysed, so that records and variable-length fields go on across pages.
void AnalyzeCachedPages(CGPageCache& cache, const PageAnalysisEnv& env);

// Analyses every page the cache holds again, after the templates or fields
// changed: the window's pages in page order, each from a reset state or the
// state of the page before it, then the spare page (from the state of the
// page before it when the window holds that page).
void ReclassifyCachedPages(CGPageCache& cache, const PageAnalysisEnv& env);

} // namespace tarnwick
