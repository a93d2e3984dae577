#pragma once
// The report pages the trap bar's Auto-Define Fields run samples, analysed
// with the templates as they are. The report view's document provides them.

#include <memory>
#include <string_view>

namespace tarnwick {

class CLevelArray;
class CPelicorDoc;
class PlPage;

class ITrapPageSource {
public:
    virtual ~ITrapPageSource() = default;
    // Pages to sample: those indexed so far, or, when fewer than `limit` are,
    // the report's total pages, at most `limit`.
    virtual int PagesForSampling(int limit) = 0;
    // Page `page` (1-based) loaded into the spare slot and analysed; the
    // templates' state carries over from the page analysed before when it is
    // page - 1. Null when the page cannot be had.
    virtual const PlPage* LoadAnalysedPage(int page) = 0;
    // The templates the pages are analysed with.
    virtual const CLevelArray& Levels() const = 0;
    // A table marker line of a report converted from HTML.
    virtual bool IsHtmlMarkerLine(std::string_view line) const = 0;
};

// Pages of the document's current report, read through its page cache's
// spare slot so that the pages the view shows stay cached.
std::unique_ptr<ITrapPageSource> MakeDocPageSource(CPelicorDoc& doc);

} // namespace tarnwick
