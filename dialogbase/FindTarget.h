#pragma once
// IFindTarget: what the one find dialog of the main window asks of a view the
// user can search (the report view, the XML preview, the table view). The
// window's find controller holds the active view's target; the view does the
// searching itself, with the text, case and direction of the process-wide
// find state (GetFindState, engine/ProcessObjects.h).

namespace tarnwick {

// Titles of the find dialog, by the view it searches.
inline constexpr unsigned kFindTitleReport = 65;  // "Find in Report"
inline constexpr unsigned kFindTitleTable = 64;   // "Find in Table"
inline constexpr unsigned kFindTitleBrowser = 67; // "Find in Browser"

class IFindTarget {
public:
    virtual ~IFindTarget() = default;

    // The string id of the dialog's title while this view is active
    // (kFindTitleReport, kFindTitleTable, kFindTitleBrowser).
    virtual unsigned FindTitleId() const = 0;

    // The view has something to search now (a report is open, the XML series
    // holds a file, the table can be used): Find is enabled, and Find Next
    // when the find text is not empty as well.
    virtual bool CanFind() const = 0;

    // Searches once for the find state's text, case and direction, from
    // after the last match (or from the start after RestartSearch). Every
    // search ends with one call of FinishFind(found, cancelled), made by the
    // view before it returns or later, when its answer comes later.
    virtual void DoFindNext() = 0;

    // "Find First": the next search starts at the beginning and goes down.
    virtual void RestartSearch() = 0;

    // The view searches for the text as typed (FindTextAsTyped), any letter
    // included; else for the Windows-1252 find text, and a text with a letter
    // Windows-1252 lacks is found nowhere in it.
    virtual bool SearchesTextAsTyped() const { return false; }
};

// Ends a search of a view: with the find dialog open it gets the focus back
// and a found text goes into the find history (F3 without the dialog changes
// no history); neither found nor cancelled gives a beep and message 1258
// "Finished searching.".
void FinishFind(bool found, bool cancelled);

} // namespace tarnwick
