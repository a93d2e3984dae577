#pragma once
// The report pages the trap bar's Auto-Define Fields run samples, analysed
// with the templates as they are. The report view's document provides them.

#include <memory>

namespace tarnwick {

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
};

// Pages of the document's current report.
std::unique_ptr<ITrapPageSource> MakeDocPageSource(CPelicorDoc& doc);

} // namespace tarnwick
