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
    // The text sought in Windows-1252, as reports hold it; empty when the
    // text typed holds a letter Windows-1252 lacks (it is in no report).
    std::string findText;
    // The text as typed, in UTF-8: the preview and its pages hold any letter.
    // It stands for findText only while findText is its Windows-1252 form, or
    // empty for a text Windows-1252 cannot hold (see FindTextAsTyped).
    std::string typedText;
    std::string replaceText;
    bool matchCase = false;
    bool searchDown = true;
};

inline constexpr int kRuleTextLength = 1032;

CStringHistory& GetFindHistory();
COV_FIND_STATE& GetFindState();
// The find text in UTF-8: the text as typed where it stands for the find
// text, else the find text itself (one set alone, in Windows-1252).
std::string FindTextAsTyped(const COV_FIND_STATE& state);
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
