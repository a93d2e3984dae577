#pragma once
// CFindProgressDlg: the small window (template "FINDPROGRESS", no title bar)
// of a search in the report or table view. The search loop calls
// PumpMessages between its steps: the window appears once the search has run
// for more than 3 whole seconds (never while the main window is minimized),
// Esc or Cancel in it stops the search, and the program stays painted and
// responsive. While it pumps, no keyboard or mouse input reaches any other
// window that was there before the search (it is swallowed, not kept for
// later); a modal window that opens during the search, such as a box of the
// page source reading a page, gets its input (its popups too), so that it
// can be answered and the search goes on. A build job's completion
// is held back and delivered only when the search has ended, so that the
// frame never handles it while the search holds the page lock. Nor does the
// main window close under it: its close box does nothing, and a close the
// program asks for stops the search, the window staying open until it ends.
//
// While it exists it is the program's find progress (SetFindProgress); the
// searcher deletes it when the search ends.

#include "core/ShellServices.h"
#include "dialogbase/BuildEventHold.h"

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace tarnwick {

// Control ids of "FINDPROGRESS".
namespace findprogressid {
inline constexpr int kIcon = 32;
inline constexpr int kText = 1088;
inline constexpr int kCancel = 2;
} // namespace findprogressid

class CFindProgressDlg final : public QDialog, public IFindProgress {
    Q_OBJECT
public:
    // Seconds on some steady clock; tests give their own.
    using Clock = std::function<std::int64_t()>;
    static std::int64_t SteadySeconds();

    // Made hidden with the parent; the start time is now. Installs itself as
    // the program's find progress, and puts the previous one back when it goes.
    explicit CFindProgressDlg(QWidget* parent, Clock clock = {});
    ~CFindProgressDlg() override;

    // The text shown (Windows-1252); an empty text leaves the one there.
    void SetText(const std::string& text);
    // Text already converted (a message with a file path, which is UTF-8).
    void SetShownText(const QString& text);
    // The text of a string id (empty when the table lacks it).
    void SetTextById(unsigned id);
    QString Text() const;

    // ---- IFindProgress ----
    // Cancel, Esc, or the program closing the main window (which waits for the search).
    bool IsCancelled() const override { return m_cancelled || m_hold.CloseRefused(); }
    void PumpMessages() override;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOwnObject(QObject* object) const;
    bool IsOpenedDuringSearch(QObject* object) const;
    void FitText();

    Clock m_clock;
    bool m_cancelled = false;
    std::int64_t m_start = 0;
    QLabel* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
    IFindProgress* m_previous = nullptr;
    std::vector<QPointer<QWidget>> m_opened; // windows shown since the search began
    CBuildEventHold m_hold;
};

} // namespace tarnwick
