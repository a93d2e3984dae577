#pragma once
// CObFindReplaceDialog: the one modeless Find dialog of the main window
// (template "FindDlgAdv"). It finds only (no replacing, no whole-word match):
// the text with its history, Match Case, Up or Down, "Find First" (from the
// start, downwards) and "Find Next". It searches nothing itself: it asks the
// window's find controller, which runs the active view's search. The
// process-wide find state (GetFindState) names it while it is open; a dialog
// the user closes deletes itself.

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CHistoryComboBox;

// Control ids of "FindDlgAdv".
namespace findid {
inline constexpr int kText = 1152;
inline constexpr int kDirection = 1072;
inline constexpr int kUp = 1056;
inline constexpr int kDown = 1057;
inline constexpr int kWholeWord = 1040;
inline constexpr int kMatchCase = 1041;
inline constexpr int kFindFirst = 1024;
inline constexpr int kFindNext = 1;
inline constexpr int kClose = 2;
} // namespace findid

// The longest find text, in characters.
inline constexpr int kMaxFindText = 127;

class CObFindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    // Takes the find state's text, case and direction and the find history.
    explicit CObFindReplaceDialog(QWidget* owner);
    ~CObFindReplaceDialog() override;

    // The typed text in Windows-1252; nothing when it holds a character
    // Windows-1252 lacks.
    std::optional<std::string> FindString() const;
    // The text as typed, whatever its letters.
    QString TypedText() const;
    bool MatchCase() const;
    bool SearchDown() const;
    // Sets the title and enables "Find First" and "Find Next" exactly when
    // there is text.
    void Retitle(const QString& title);
    bool HasText() const;
    CHistoryComboBox* Combo() const { return m_combo; }

signals:
    // "Find Next" with text: the search runs in the active view.
    void findNext();
    // "Find First" with text, Down already set: the active view starts over,
    // then the search runs as for findNext.
    void findFirst();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void OnTextEdited();
    void UpdateButtons();
    void OnFindNextButton();
    void OnFindFirstButton();

    CHistoryComboBox* m_combo = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QPushButton* m_findFirst = nullptr;
    QPushButton* m_findNextButton = nullptr;
    bool m_initialized = false;
};

// The open find dialog; null when there is none.
CObFindReplaceDialog* GetFindReplaceDialog();
// Deletes the open find dialog, if any, and forgets it (the report closes).
void DestroyFindReplaceDialog();

} // namespace tarnwick
