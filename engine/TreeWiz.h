#pragma once
// The template hierarchy wizard: by scanning the report it proposes a new
// template's parent and relationship, its place among its siblings, which
// siblings become its children and whether it stands on the same line of
// every page.

#include "engine/LevelTypes.h"
#include "engine/TemplateTree.h"

#include <array>

namespace tarnwick {

class CGPageCache;
class CLevelArray;
class PlPage;

// The report's pages as the wizard reads them.
class IReportPages {
public:
    virtual ~IReportPages() = default;
    virtual int GetPageCount() = 0;
    // The page's lines; null when it cannot be read.
    virtual const PlPage* LoadPage(int page) = 0;
};

// Reads through a page cache's spare page.
class CSparePageReader final : public IReportPages {
public:
    CSparePageReader(CGPageCache& cache, int pageCount) : m_cache(cache), m_pageCount(pageCount) {}
    int GetPageCount() override { return m_pageCount; }
    const PlPage* LoadPage(int page) override;

private:
    CGPageCache& m_cache;
    int m_pageCount;
};

// Relationships the wizard proposes.
inline constexpr int kRelationOneToOne = 0;
inline constexpr int kRelationOneToMany = 1;
inline constexpr int kDirectionDown = 1;

class CTreeWiz {
public:
    // The tree may be null when only the scans are wanted.
    CTreeWiz(IReportPages& pages, ITemplateTree* tree, CLevelArray& levels);

    // The next template, in order of first occurrence, that occurs before n
    // does, and the occurrences of n until it occurs again. True at the report's end.
    bool ScanForNextLevel(int n, int& next, int& count, bool reset);
    bool IsChildOf(int child, int& relationship, int n);
    void FindParentLevel(int n, int& relationship, int& parent);
    void InsertLevelItem(int n, TreeItem& item);
    void AdoptChildLevels(int n);
    bool IsOnSameLineEveryPage(int n);

    // Line key of the first line where a template's trap matched; -1 none.
    int GetFirstPosition(int level) const { return IsValidLevel(level) ? m_first[level] : -1; }

private:
    // After a candidate with one n in its first interval: true when every
    // further interval (to the end, at most 50) holds one n too; else count is
    // the first other count.
    bool EveryIntervalHoldsOne(int n, int candidate, bool atEnd, int& count);
    // Some line of the report matches the template's trap.
    bool OccursInReport(int n);

    IReportPages& m_pages;
    ITemplateTree* m_tree;
    CLevelArray& m_levels;
    std::array<int, kLevelCount> m_first{};
    std::array<bool, kLevelCount> m_seen{};
    // The scan position: one pair, one scan at a time on the user-interface thread.
    int m_scanPage = 1;
    int m_scanLine = 1;
};

} // namespace tarnwick
