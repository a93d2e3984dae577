/*
 * Lets the trap bar sample pages of the document's current report: the factory gives each caller
 * its own CDocPageSource. It finds the report file through the external file list and loads pages
 * through the page cache's single spare slot. It keeps the template state of the page analysed
 * last and that page's number, so pages asked for one after another carry their state forward.
 */
#include "inputui/TrapPageSource.h"

#include "core/ExtFileList.h"
#include "engine/LevelArray.h"
#include "engine/PageAnalysis.h"
#include "engine/PageCache.h"
#include "engine/PelicorDoc.h"
#include "engine/PlPage.h"
#include "engine/PlState.h"

#include <algorithm>

namespace tarnwick {

namespace {

class CDocPageSource final : public ITrapPageSource {
public:
    explicit CDocPageSource(CPelicorDoc& doc) : m_doc(doc) {}

    int PagesForSampling(int limit) override
    {
        const ExternalFile* file = File();
        if (!file)
            return 0;
        // A report just opened knows no pages until its first one is indexed.
        if (file->GetPagesIndexed() == 0)
            m_doc.GetPages().GetCache().EnsurePageIndexed(1);
        const int indexed = file->GetPagesIndexed();
        // Once enough pages are indexed, all indexed pages count, even more than limit: 40 indexed
        // with limit 20 gives 40, while 5 indexed of 300 total gives 20.
        if (indexed >= limit)
            return indexed;
        return std::clamp(file->GetTotalPages(), 0, limit);
    }

    const PlPage* LoadAnalysedPage(int page) override
    {
        CGPageCache& cache = m_doc.GetPages().GetCache();
        if (!cache.LoadSparePage(page))
            return nullptr;
        PlPage* spare = cache.GetSparePage();
        if (!spare)
            return nullptr;
        if (m_previous > 0 && page == m_previous + 1)
            spare->GetState() = m_state;
        else
            spare->GetState().Reset();
        spare->Analyze(PageAnalysisEnv::Current());
        m_state = spare->GetState();
        m_previous = page;
        return spare;
    }

    const CLevelArray& Levels() const override { return GetLevelArray(); }

    bool IsHtmlMarkerLine(std::string_view line) const override
    {
        const CExtFileList* list = GetExtFileList();
        return list && list->IsHtmlMarkerLine(line);
    }

private:
    const ExternalFile* File() const
    {
        const CExtFileList* list = GetExtFileList();
        if (!list)
            return nullptr;
        const std::uint16_t id = m_doc.GetPages().GetCache().GetFileId();
        const ExternalFile* file = list->GetFile(id);
        // When the cache's file id names no file, the list's current file is used.
        return file ? file : list->GetCurrentFile();
    }

    CPelicorDoc& m_doc;
    PlState m_state;
    int m_previous = 0;
};

} // namespace

std::unique_ptr<ITrapPageSource> MakeDocPageSource(CPelicorDoc& doc) { return std::make_unique<CDocPageSource>(doc); }

} // namespace tarnwick
