#pragma once
// A small modeless progress window for long work on the GUI thread (counting
// a report's pages). The caller drives it between steps; each step pumps the
// pending events so the window stays alive. Its owner window stays disabled
// while it lives, and Cancel, the close box or Esc only raise a flag that the
// caller reads. A build's worker may report to it as well: its calls are
// queued to the GUI thread (dropped when the dialog has gone by then), and
// only the cancel flag and the range are read on the worker.

#include "core/ShellServices.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnwick {

class CProgressDlg : public QDialog, public IProgressDialog {
    Q_OBJECT
public:
    // Where the page and record estimates come from; the defaults read the
    // input file list and the extraction's current page.
    struct Sources {
        std::function<int()> currentFileTotalPages; // the current report's page total
        std::function<int()> allPages;              // pages of every input file
        std::function<int()> pagesBefore;           // pages of the files before the current one
        std::function<int()> extractionPage;        // the page the extraction is at
        std::function<bool()> reopenedWorkFile;     // the field table reopened its work file
    };
    static Sources DefaultSources();

    // templateName: "CDCalcProgress" (the program's) or "CDFileProgress" (with a record count).
    CProgressDlg(const std::string& templateName, QWidget* owner);
    ~CProgressDlg() override;

    void SetSources(Sources sources) { m_sources = std::move(sources); }

    // IProgressDialog
    void Start(int total, std::string_view text, bool keepPosition, bool countRecords) override;
    void SetRecordCount(int count) override;
    void UpdatePageProgress() override;
    void UpdateRecordProgress(int done, bool byRecords) override;
    int GetRangeUpper() const override;
    void SetRangeUpper(int upper) override;
    bool IsCancelled() const override { return m_cancelled.load(); }

    void SetProgress(int done);
    void StepRecords(int count);
    void ShowRecordCount(int count);
    void PumpMessages();

    int Total() const { return m_total; }
    int BarValue() const;
    int BarMinimum() const;
    int BarMaximum() const;
    // How often the bar was moved.
    int BarMoves() const { return m_barMoves; }
    bool OwnerDisabled() const { return m_ownerDisabled; }
    bool IsShown() const { return m_shown; }

    void reject() override; // Cancel, Esc and the close box: only the flag

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void moveBar(int value);
    void stepBar();
    // True when called off the dialog's thread: the call is queued to it instead.
    template <typename Call>
    bool queuedFromWorker(Call call);

    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_rangeUpper{100};
    int m_total = 0;
    int m_lastPos = 1;
    int m_rereadCount = 0;
    bool m_rereadPast80 = false;
    bool m_ownerDisabled = false;
    QPointer<QWidget> m_owner;
    std::string m_templateName;
    bool m_countRecords = true;
    bool m_shown = true;
    int m_barMoves = 0;

    QLabel* m_text = nullptr;
    QLabel* m_text2 = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_recordCount = nullptr; // only in "CDFileProgress"
    QPushButton* m_cancel = nullptr;
    Sources m_sources;
};

} // namespace tarnwick
