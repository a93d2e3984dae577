#pragma once
// How a child template's rows find their parent's: the join code, chosen by
// the child's direction (precedes or follows its parent in the report) and
// relationship (one to one, one to many, many to one). Knitting fills the link
// columns by it; the XML row sets build their joins by it.

#include <string>

namespace tarnwick {

class CLevelArray;

enum KnitJoinCode : int {
    kJoinMax = 0,      // direction 0 (child precedes), many to one
    kJoinMin = 1,      // direction 1 (child follows), many to one
    kJoinPrevCurr = 2, // direction 0, one to one or one to many
    kJoinCurrNext = 3, // direction 1, one to one or one to many
};

// The join code of a child template. False, with a line in the debug log,
// for a level outside 0..49 or a direction or relationship outside the table.
bool GetJoinCode(const CLevelArray& levels, int level, int& code);
// 1 for a many-to-one child, 0 for one to one and one to many. False (with a
// log line, flag unchanged) for any other relationship.
bool IsManyToOne(const CLevelArray& levels, int level, int& flag);
// "MAX", "MIN", "PREV_CURR", "CURR_NEXT"; empty for any other code.
std::string GetJoinCodeName(int code);

// The link column, "_L%dline": in the parent table named by the child's level
// for a many-to-one child, else in the child table named by the parent's level.
std::string FormatLinkColumnName(int level);

} // namespace tarnwick
