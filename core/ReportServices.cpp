/*
 * Keeps the process-wide report view pointer, stored and read atomically, and one input document
 * made on first use.
 */
#include "core/ReportServices.h"

#include <atomic>

namespace tarnwick {

namespace {
std::atomic<IReportView*> g_reportView{nullptr};
}

IReportView* GetReportView() { return g_reportView.load(); }
void SetReportView(IReportView* view) { g_reportView.store(view); }

CGInputDoc& GetInputDoc()
{
    static CGInputDoc doc;
    return doc;
}

} // namespace tarnwick
