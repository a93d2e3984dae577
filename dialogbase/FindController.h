#pragma once
// CFindController: the main window's side of finding. The window owns one
// and tells it, on every change of the shown tab, which searchable view is
// active (null for a tab without search); the find dialog follows: retitled
// for the view, hidden while no view can be searched. Find (9398) opens or
// activates the dialog, Find Next (9346, F3) repeats the last search in the
// active view; the dialog's Find Next and Find First run the view's search
// with the dialog's text, case and direction.

#include <QObject>
#include <QPointer>

class QWidget;

namespace tarnwick {

class CObFindReplaceDialog;
class IFindTarget;

// Find Next has a text to seek: the one typed last, also one with a letter
// Windows-1252 lacks (a view that cannot hold it says so rather than repeat
// an older one). The window's Find Next and every view's own menu ask this.
bool HasFindNextText();

class CFindController : public QObject {
    Q_OBJECT
public:
    // frame: the owner of the find dialog.
    explicit CFindController(QWidget* frame);
    ~CFindController() override;

    // The view whose tab is shown, if it can be searched; it must stay alive
    // while it is the active one (set null before it goes).
    void SetActiveView(IFindTarget* view);
    IFindTarget* ActiveView() const { return m_view; }

    // Enabling of Find: the active view has something to search.
    bool CanFind() const;
    // Enabling of Find Next: that, and a find text.
    bool CanFindNext() const;
    // Find (9398): activates the open dialog, or opens one for the active view.
    void OnEditFind();
    // Find Next (9346, F3): the active view searches again with the find
    // state's text, case and direction ("Finished searching." for a text it
    // cannot hold); nothing when not enabled.
    void OnFindNext();

    // The open dialog's title follows the active view; its buttons the text.
    void RetitleFindReplaceDialog();
    // Hides the open dialog, or retitles and shows it.
    void ShowFindReplaceDialog(bool show);

private:
    void OnDialogFind(bool first);

    QWidget* m_frame;
    IFindTarget* m_view = nullptr;
};

} // namespace tarnwick
