#pragma once
// CFieldAdvancedPage (161, "Advanced"): where a report field whose value may
// run over several report lines starts and stops (its variable-length
// rules). Leaving the page checks the values and writes the rules into the
// sheet's field, with the field's length when the stop rule changed; rules
// equal to the defaults are taken off the field.

#include "dialogbase/PropertyPage.h"

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace tarnwick {

class CFieldPropertiesSheet;
class CSpinButton;

inline constexpr int kFieldAdvancedPageId = 161;

enum FieldAdvancedControl : int {
    kIdStartLineNumber = 8013,
    kIdStartPreceding = 8014,
    kIdStartAfterLast = 8015,
    kIdStartString = 8016,
    kIdPrecedingText = 8018,
    kIdStringText = 8019,
    kIdStopLines = 8020,
    kIdStopNonblank = 8021,
    kIdStopBlankFields = 8022,
    kIdStopNoLeftJustify = 8023,
    kIdStopNone = 8024,
    kIdLineCount = 8025,
    kIdNonblankCount = 8026,
    kIdBlankFieldCount = 8027,
    kIdLineCountSpin = 1024,
    kIdNonblankSpin = 1025,
    kIdBlankFieldSpin = 1026,
    kIdResetRules = 8012,
};

inline constexpr unsigned kTextLineNumber = 9362;

class CFieldAdvancedPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CFieldAdvancedPage(CFieldPropertiesSheet& sheet);

    bool OnKillActive() override;
    // Back to the default rules: start at the line number, stop after one line.
    void OnReset();

protected:
    bool OnInitDialog() override;

private:
    void CreateControls();
    // Typing in an edit chooses its radio button (not while the edits are filled).
    void Follow(QLineEdit* edit, QRadioButton* radio);

    CFieldPropertiesSheet& m_sheet;
    bool m_initialized = false;

    QRadioButton* m_startLine = nullptr;
    QRadioButton* m_startPreceding = nullptr;
    QRadioButton* m_startAfterLast = nullptr;
    QRadioButton* m_startString = nullptr;
    QLineEdit* m_precedingText = nullptr;
    QLineEdit* m_stringText = nullptr;
    QRadioButton* m_stopLines = nullptr;
    QRadioButton* m_stopNonblank = nullptr;
    QRadioButton* m_stopBlankFields = nullptr;
    QRadioButton* m_stopNoLeftJustify = nullptr;
    QRadioButton* m_stopNone = nullptr;
    QLineEdit* m_lineCount = nullptr;
    QLineEdit* m_nonblankCount = nullptr;
    QLineEdit* m_blankFieldCount = nullptr;
    CSpinButton* m_lineSpin = nullptr;
    CSpinButton* m_nonblankSpin = nullptr;
    CSpinButton* m_blankFieldSpin = nullptr;
    QPushButton* m_reset = nullptr;
};

} // namespace tarnwick
