#pragma once
// Knitting: the build step after extraction that links every child template's
// level table to its parent's, so that the XML writer can join each child row
// to the row it belongs to. Which parent a row belongs to is decided only by
// the order of lines in the report (the line keys in "_line"), by the child's
// join code (KnitJoin.h):
//
//   PREV_CURR  child row -> the first parent line at or after it
//   CURR_NEXT  child row -> the last parent line at or before it
//   MAX        parent row -> the last child line at or before it  (many to one)
//   MIN        parent row -> the first child line at or after it  (many to one)
//
// The link column "_L%dline" goes into the child table, or into the parent
// table for a many-to-one child (named then by the child's level). A row that
// nothing claims holds NULL, never 0 (which is the key of page 1, line 1).
// Every run recomputes each link column as a whole, so a knit that was
// cancelled or failed half way is made whole by the next run; until then the
// caller keeps its knit-needed mark set.
//
// Filters play no part: every row is linked whatever its "_filter".
//
// The level tables must exist and carry their "_line" index (the engine's
// line-index step runs first); without the index the statements still give
// the right links but take time quadratic in the rows.

#include "buildengine/KnitJoin.h"

namespace tarnwick {

class CLevelArray;
class IBuildStepHost;

class CKnitContext {
public:
    // The templates to knit are those of levels from 0 to its last used level,
    // fixed now. levels and host must outlive the object. Runs on the thread
    // that calls Knit, through that thread's connection to the application's
    // work database (the default connection string).
    CKnitContext(const CLevelArray& levels, IBuildStepHost& host);

    // Knits every used child template whose parent template is used, in
    // ascending parent level, then child level. Posts the progress text
    // "Forming joins...", the range (rows to link) and positions; polls the
    // host's cancel request between batches of rows. True when every pair is
    // knitted. A pair that fails or is cancelled is rolled back to its last
    // periodic commit and ends the run with false; pairs finished before it
    // stay finished.
    bool Knit();

    // True when the last Knit ended because the host asked to stop.
    bool WasCancelled() const { return m_cancelled; }

    // The progress total: the rows of every table that gets a link column,
    // counted once per pair. False when a table cannot be read.
    bool CountRowsToLink(long long& total);

    int GetLevelCount() const { return m_levelCount; }

private:
    const CLevelArray& m_levels;
    IBuildStepHost& m_host;
    int m_levelCount;
    bool m_cancelled = false;
};

} // namespace tarnwick
