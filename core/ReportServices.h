#pragma once
// What the report document and the template engine need of the report view
// and template editing: the view installs itself here when it exists; the
// engine never touches a widget. Also the print settings record of the input
// document.

#include <string>

namespace tarnwick {

class CReportDB;

// The report view window as the report document drives it.
class IReportView {
public:
    virtual ~IReportView() = default;
    // Rebuilds the view's page set for the current input file (reset: a new report).
    virtual void ReloadReport(bool reset) = 0;
    // Scrolls fully left (the view's horizontal scroll handler with SB_LEFT).
    virtual void ScrollFullyLeft() = 0;
    // Under the page lock loads the page and scrolls the view to the line.
    virtual void ShowPosition(int page, int line, int column, int length, bool keepLine, int offset) = 0;
    // Sets the view's vertical scroll bar position, redrawing.
    virtual void SetScrollBarPosition(int position) = 0;
    // The field table whose fields the view shows (the trap bar's working copy
    // while a template is edited), or null for the application's.
    virtual CReportDB* GetReportDB() = 0;
    // Closes the main window's find/replace dialog, if any.
    virtual void DestroyFindReplaceDialog() = 0;
    // Shows or ends the wait cursor while the document counts pages.
    virtual void SetWaitCursor(bool on) = 0;
};

// The report view, or null when none exists.
IReportView* GetReportView();
void SetReportView(IReportView* view);

// The print settings of the input document: the values the engine reads.
struct CGInputDoc {
    double scale = 1.0;
    std::string nullValueText;  // profile "null_value_string", shown for empty values
    bool suppressZeroes = false; // profile "suppress_zeroes"
    bool options[4] = {true, true, true, true};
    int value3 = 3;
};

// The one process-wide input document.
CGInputDoc& GetInputDoc();

} // namespace tarnwick
