#pragma once
// CVerifyDialog: the modeless Verify dialog of the report view. It walks the
// report page by page and stops where a field's edge cuts through a word or
// a numeric or date field holds text of another kind; the stop is selected
// in the view, and the field can be widened or narrowed at that edge ("+",
// "-"), that kind of problem ignored for the field (Ignore All), or the walk
// continued.
//
// A run verifies one page per turn of the event loop (a zero-time timer):
// between pages the user, the view and the trap bar may do anything, and no
// page step ever runs under another. Close while running only asks the run
// to stop; the dialog goes when the next turn sees that. The view owns the
// dialog (its parent) and deletes it when it goes itself.

#include "dialogbase/HelpDialog.h"
#include "engine/PlState.h"
#include "inputui/FieldVerifier.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tarnwick {

class CDisplayField;
class CGViewWnd;
class CReportDB;

class CVerifyDialog : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kIdStatus = 170;
    static constexpr int kIdProgress = 171;
    static constexpr int kIdContinue = 173;
    static constexpr int kIdPlus = 175;
    static constexpr int kIdMinus = 176;
    static constexpr int kIdIgnoreAll = 177;
    static constexpr int kIdClose = 2;
    static constexpr unsigned kHelpContext = 470;

    explicit CVerifyDialog(CGViewWnd* reportView);
    ~CVerifyDialog() override;

    // Texts, tips and enabled buttons from the state (the view calls it after fields changed).
    void UpdateControls();
    // The stopped field and the ignore lists follow a field's new name.
    void RenameField(const std::string& oldName, const std::string& newName);

    bool IsRunning() const { return m_running; }
    bool IsCancelRequested() const { return m_cancel; }
    const VerifyPosition& Position() const { return m_position; }
    int StopCount() const { return m_stops; }
    const VerifyIgnoreLists& IgnoreLists() const { return m_ignore; }

signals:
    // The dialog closed (it is deleted once control returns to the event loop).
    void closed();

public slots:
    void OnContinue();  // 173
    void OnPlus();      // 175
    void OnMinus();     // 176
    void OnIgnoreAll(); // 177
    // OK: the dialog goes. Close or Escape: the dialog goes, or while a run
    // is going only asks it to stop.
    void accept() override;
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    void MakeControls();
    void UpdateControlTexts();
    // One page of the run; schedules the next or ends the run.
    void VerifyNextPage();
    void EndRun(bool stopped);
    void ShowStop();
    void Finish(bool accepted);
    // The stopped field in the table the view shows, or null.
    CDisplayField* StoppedField(CReportDB*& table) const;
    // Whether the edge buttons may change the stopped field (the trap bar
    // edits it, or no bar is open and no build reads the field table).
    bool CanChangeField(const CDisplayField& display) const;
    void AdjustEdge(int delta);
    QString FieldNameShown(const CDisplayField& display) const;

    QPointer<CGViewWnd> m_view;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_continue = nullptr;
    QToolButton* m_plus = nullptr;
    QToolButton* m_minus = nullptr;
    QPushButton* m_ignoreAll = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_help = nullptr;
    QPoint m_plusLeft, m_minusLeft, m_plusRight, m_minusRight;

    QTimer m_step;
    bool m_running = false;
    bool m_cancel = false;
    bool m_finished = false;
    VerifyPosition m_position;
    int m_pageCount = 0;
    // The match state at the end of the last page verified without a stop
    // (page 0: none), so that records running over a page break are found.
    PlState m_carried;
    int m_carriedPage = 0;
    std::string m_reportName;
    int m_stops = 0;
    VerifyIgnoreLists m_ignore;
};

} // namespace tarnwick
