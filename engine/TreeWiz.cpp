/*
 * Scans the report's pages line by line, testing each used template's trap, to relate a template n
 * to the others. ScanForNextLevel keeps a resume position in m_scanPage and m_scanLine,
 * first-match keys in m_first, and already-offered templates in m_seen. FindParentLevel and
 * IsChildOf therefore reset it once and then call it round after round. InsertLevelItem reads
 * m_first, so it gives places only after a scan has filled it. The tree operations return at once
 * when the tree is null.
 */
#include "engine/TreeWiz.h"

#include "engine/LevelArray.h"
#include "engine/PageCache.h"
#include "engine/PlPage.h"

#include <climits>

namespace tarnwick {

namespace {
constexpr int kMaxIntervals = 50;
constexpr int kMaxSameLineMatches = 50;
} // namespace

const PlPage* CSparePageReader::LoadPage(int page)
{
    return m_cache.LoadSparePage(page) ? m_cache.GetSparePage() : nullptr;
}

CTreeWiz::CTreeWiz(IReportPages& pages, ITemplateTree* tree, CLevelArray& levels)
    : m_pages(pages), m_tree(tree), m_levels(levels)
{
    m_first.fill(-1);
    m_seen.fill(false);
}

// With next at -1, the scan restarts at the first line and looks for the first template not yet in
// m_seen that matches before n does. With next set, it resumes at the saved line, where next
// matched, and counts lines matching n until next matches again.
bool CTreeWiz::ScanForNextLevel(int n, int& next, int& count, bool reset)
{
    if (reset) {
        m_first.fill(-1);
        m_seen.fill(false);
    }
    count = 0;
    if (next == -1) {
        m_scanPage = 1;
        m_scanLine = 1;
    }
    const int pages = m_pages.GetPageCount();
    if (m_scanPage > pages)
        return true;
    const int last = m_levels.GetLastUsedLevel();
    int nextMet = 0;
    for (int page = m_scanPage; page <= pages; ++page) {
        const PlPage* current = m_pages.LoadPage(page);
        if (!current)
            continue;
        const int lines = current->GetLineCount();
        for (int line = page == m_scanPage ? m_scanLine : 1; line <= lines; ++line) {
            const PlLine* text = current->GetLine(line);
            if (!text)
                continue;
            for (int i = 0; i <= last && i < kLevelCount; ++i) {
                const PlLevel& level = m_levels[i];
                // An unused template has no trap, and an empty trap matches every line.
                if (!level.IsUsed() || !level.Matches(text->GetText()))
                    continue;
                if (m_first[i] == -1)
                    m_first[i] = (page - 1) * 256 + line - 1;
                // Levels are tried in number order, so when several unseen templates match one
                // line the lowest becomes next, and a match of n later on that same line already
                // counts toward its first interval.
                if (next == -1) {
                    // Meeting n before any unseen template returns with next still -1, which tells
                    // the callers there is nothing left to offer.
                    if (i == n) {
                        m_scanPage = page;
                        m_scanLine = line;
                        return false;
                    }
                    if (!m_seen[i]) {
                        next = i;
                        m_seen[i] = true;
                        nextMet = 1;
                    }
                    continue;
                }
                if (i == n) {
                    ++count;
                } else if (i == next && ++nextMet == 2) {
                    m_scanPage = page;
                    m_scanLine = line;
                    return false;
                }
            }
        }
    }
    // Reaching the end parks the position past the last page, so a resumed scan returns true at
    // once.
    m_scanPage = pages + 1;
    m_scanLine = 1;
    return true;
}

bool CTreeWiz::EveryIntervalHoldsOne(int n, int candidate, bool atEnd, int& count)
{
    bool end = atEnd;
    // When the first interval already ran to the report's end, there is nothing more to check.
    // Otherwise up to 49 more intervals are scanned, and the last one, cut short by the end, must
    // also hold exactly one n.
    for (int intervals = 1; !end && intervals < kMaxIntervals; ++intervals) {
        int next = candidate;
        int inInterval = 0;
        end = ScanForNextLevel(n, next, inInterval, false);
        if (inInterval != 1) {
            count = inInterval;
            return false;
        }
    }
    return true;
}

void CTreeWiz::FindParentLevel(int n, int& relationship, int& parent)
{
    relationship = kRelationOneToMany;
    parent = -1;
    int best = INT_MAX;
    bool reset = true;
    // Every round takes a template not seen before: at most one round per template.
    for (int round = 0; round <= kLevelCount; ++round) {
        int next = -1;
        int count = 0;
        const bool end = ScanForNextLevel(n, next, count, reset);
        reset = false;
        if (next == -1)
            break;
        const int candidate = next;
        if (count == 1 && EveryIntervalHoldsOne(n, candidate, end, count)) {
            parent = candidate;
            relationship = kRelationOneToOne;
            return;
        }
        // With no one-to-one candidate, the one with the fewest n in its first interval is kept, a
        // later candidate winning a tie; with no candidate at all, parent stays -1.
        if (parent == -1 || count <= best) {
            parent = candidate;
            best = count;
        }
    }
}

bool CTreeWiz::IsChildOf(int child, int& relationship, int n)
{
    if (child == n || !IsValidLevel(child) || !IsValidLevel(n))
        return false;
    const PlLevel& level = m_levels[child];
    // A child that already has a parent is left alone when its direction is 0 or it is one-to-one.
    if (level.GetParent() != -1 && (level.GetDirection() == 0 || level.GetRelationship() == kRelationOneToOne))
        return false;
    // A template that no line of this report shows gives no evidence of a
    // relation: the scans would find n before it and count none of it.
    if (!OccursInReport(child))
        return false;
    bool reset = true;
    // Each round offers the next template met before child. The first time that is n, the interval
    // counts give the relationship; meeting child with nothing new offered ends the search with
    // false.
    for (int round = 0; round <= kLevelCount; ++round) {
        int next = -1;
        int count = 0;
        const bool end = ScanForNextLevel(child, next, count, reset);
        reset = false;
        if (next == -1)
            return false;
        if (next == n) {
            relationship = count == 1 && EveryIntervalHoldsOne(child, n, end, count) ? kRelationOneToOne
                                                                                     : kRelationOneToMany;
            return true;
        }
    }
    return false;
}

void CTreeWiz::InsertLevelItem(int n, TreeItem& item)
{
    if (!m_tree || !IsValidLevel(n))
        return;
    const int parent = m_levels[n].GetParent();
    const int mine = m_first[n];
    int after = -1;
    int afterPosition = -1;
    const int last = m_levels.GetLastUsedLevel();
    // The sibling chosen is the one whose first match comes latest while still before n's own, the
    // lowest-numbered on a tie; a template with no recorded first match gets no sibling to follow.
    for (int t = 0; t <= last && t < kLevelCount; ++t) {
        if (t == n || !m_levels[t].IsUsed() || m_levels[t].GetParent() != parent)
            continue;
        const int position = m_first[t];
        // A sibling never seen in the report gives no place.
        if (position < 0 || position >= mine || position <= afterPosition)
            continue;
        after = t;
        afterPosition = position;
    }
    const TreeItem afterItem = after >= 0 ? m_tree->FindItemByData(m_tree->GetRootItem(), after) : kNoTreeItem;
    item = m_tree->MoveTemplate(item, afterItem);
}

void CTreeWiz::AdoptChildLevels(int n)
{
    if (!m_tree || !IsValidLevel(n))
        return;
    const TreeItem own = m_tree->FindItemByData(m_tree->GetRootItem(), n);
    if (own == kNoTreeItem)
        return;
    const TreeItem parentItem = m_tree->GetParentItem(own);
    // A top-level template's siblings are walked from the root item.
    TreeItem sibling = parentItem != kNoTreeItem ? m_tree->GetChildItem(parentItem) : m_tree->GetRootItem();
    while (sibling != kNoTreeItem) {
        // The following sibling is read first because an adopted sibling is deleted before the
        // loop moves on.
        const TreeItem following = m_tree->GetNextSiblingItem(sibling);
        const int level = m_tree->GetItemData(sibling);
        int relationship = kRelationOneToMany;
        // A sibling that n already hangs from cannot become its child.
        if (sibling != own && IsValidLevel(level) && IsChildOf(level, relationship, n) &&
            m_levels[level].SetParent(n)) {
            PlLevel& adopted = m_levels[level];
            adopted.SetRelationship(relationship);
            adopted.SetDirection(kDirectionDown);
            m_levels.ResetRelationCache();
            m_tree->CopyBranch(sibling, own);
            m_tree->DeleteItem(sibling);
        }
        sibling = following;
    }
}

bool CTreeWiz::OccursInReport(int n)
{
    const PlLevel& level = m_levels[n];
    if (!level.IsUsed())
        return false;
    const int pages = m_pages.GetPageCount();
    for (int page = 1; page <= pages; ++page) {
        const PlPage* current = m_pages.LoadPage(page);
        if (!current)
            continue;
        for (int line = 1; line <= current->GetLineCount(); ++line) {
            const PlLine* text = current->GetLine(line);
            if (text && level.Matches(text->GetText()))
                return true;
        }
    }
    return false;
}

bool CTreeWiz::IsOnSameLineEveryPage(int n)
{
    if (!IsValidLevel(n) || !m_levels[n].IsUsed())
        return true;
    const PlLevel& level = m_levels[n];
    int firstLine = -1;
    int matches = 0;
    const int pages = m_pages.GetPageCount();
    // The match limit is checked only between pages, so the last page read may take the count past
    // 50. Two matches on different lines of any page give false, and no match at all gives true.
    for (int page = 1; page <= pages && matches < kMaxSameLineMatches; ++page) {
        const PlPage* current = m_pages.LoadPage(page);
        if (!current)
            continue;
        for (int line = 1; line <= current->GetLineCount(); ++line) {
            const PlLine* text = current->GetLine(line);
            if (!text || !level.Matches(text->GetText()))
                continue;
            if (firstLine == -1)
                firstLine = line;
            else if (line != firstLine)
                return false;
            ++matches;
        }
    }
    return true;
}

} // namespace tarnwick
