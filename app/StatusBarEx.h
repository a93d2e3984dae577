#pragma once
// The main frame's status bar: two text panes, and while a build job runs a
// progress display (a text, a box of 20 blocks, a Cancel button and a second
// text that can also be the window's title).

#include <QStatusBar>

#include <string>

class QLabel;
class QPushButton;

namespace tarnwick {

class CProgressBox;

class CStatusBarEx : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kBlocks = 20;

    explicit CStatusBarEx(QWidget* parent = nullptr);
    ~CStatusBarEx() override;

    // Panes 0 and 1.
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;

    bool IsInProgress() const { return m_inProgress; }
    void BeginProgress(int range, const QString& text, bool textInTitle, bool withCancel);
    void SetProgressRange(int range);
    // Returns the position now shown, or the range when it is not positive.
    // Whether the user cancelled is asked separately (IsCancelled).
    int SetProgressPos(int pos);
    void SetProgressText(const QString& text);
    void EndProgress();
    bool IsCancelled() const { return m_cancelled; }

    int Range() const { return m_range; }
    int Position() const { return m_pos; }
    QString ProgressText() const { return m_progressText; }
    QString StatusText() const { return m_statusText; }
    // Blocks the box shows now: min(20, 20 * position / range), 0 without a range.
    int BlocksShown() const;
    // How often the box was asked to redraw its blocks (a position that stays
    // in the same block asks for nothing).
    int BlockRedraws() const { return m_blockRedraws; }
    QPushButton* CancelButton() const { return m_cancelButton; }

signals:
    // The Cancel button: the frame cancels the job.
    void cancelRequested();

private:
    void OnCancel();
    void showNormalArea();

    QLabel* m_panes[2] = {};
    QLabel* m_progressLabel = nullptr;
    CProgressBox* m_box = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;

    bool m_cancelled = false;
    bool m_inProgress = false;
    bool m_textInTitle = false;
    int m_range = 0;
    int m_pos = 0;
    int m_blockRedraws = 0;
    QString m_progressText;
    QString m_statusText;
    QString m_savedTitle;
};

// min(20, truncate(20 * pos / range)); 0 when range is not positive.
int ProgressBlocks(int pos, int range);

} // namespace tarnwick
