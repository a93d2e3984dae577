#pragma once
// The objects the whole process shares without an owner of their own. Each
// is made once, on first use, and destroyed at exit in the reverse order of
// making; CreateProcessObjects makes them all, in their fixed order, before
// the first window exists. Objects that belong to the application object,
// the schema readers (their tables are constant) or widgets are not here.

#include "engine/SelectionBox.h"

#include <string>
#include <vector>

namespace tarnwick {

// A list of texts typed into a dialog, newest first, with a changed flag.
struct CStringHistory {
    std::vector<std::string> entries;
    bool changed = false;
};

// The state of the find dialog between its uses.
struct COV_FIND_STATE {
    void* findDialog = nullptr;   // the modeless find dialog while it is shown (owned by the main frame)
    std::string findText;
    std::string replaceText;
    bool matchCase = false;
    bool searchDown = true;
};

inline constexpr int kRuleTextLength = 1032;

CStringHistory& GetFindHistory();
COV_FIND_STATE& GetFindState();
// The search history of the output-name search dialog.
CStringHistory& GetOutputSearchHistory();
// The report view window's selection box.
PBox& GetViewSelectionBox();
// 1032 "-" characters, 1032 blanks, and an empty text: the report view draws
// rules and pads lines with them.
const std::string& GetRuleDashes();
const std::string& GetRuleBlanks();
const std::string& GetEmptyText();

// Makes every process-wide object in its fixed order: find history, find
// state, template records, print settings, folder settings, the work
// database's connection string, the output-name search history, the
// selection box, the rule texts, the page cache lock, the value formatter,
// the formula clock, the address block list. Safe to call again.
void CreateProcessObjects();

} // namespace tarnwick
