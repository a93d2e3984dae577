#pragma once
// The two small questions asked before a field is added: CCalcFieldStyleDlg
// ("Calculated Field Style": formula or lookup) for the table view and the
// calculated fields list, and CNewFieldStyleDlg ("Field Style": a report
// field cut from the template's lines, a formula or a lookup) for the
// template property pane. Both end with IDOK or IDCANCEL.

#include "dialogbase/HelpDialog.h"

#include <optional>

class QRadioButton;

namespace tarnwick {

inline constexpr int kCalcFieldStyleDialogId = 580;
inline constexpr int kNewFieldStyleDialogId = 581;
inline constexpr unsigned kCalcFieldStyleHelp = 1020;
inline constexpr unsigned kNewFieldStyleHelp = 1330;

inline constexpr int kIdStyleFormula = 1000;
inline constexpr int kIdStyleLookup = 1001;
inline constexpr int kIdStyleOriginal = 4114;

// The calculated styles the dialogs answer (the calculated kinds of a field).
inline constexpr int kStyleFormula = 0;
inline constexpr int kStyleLookup = 2;

class CCalcFieldStyleDlg : public CHelpDialog {
    Q_OBJECT
public:
    explicit CCalcFieldStyleDlg(QWidget* parent = nullptr);

    // Set before opening to preselect; read after IDOK.
    int m_style = kStyleFormula;

    void OnOK();
    // Esc and the close box end with IDCANCEL like the Cancel button.
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    QRadioButton* m_formula = nullptr;
    QRadioButton* m_lookup = nullptr;
};

class CNewFieldStyleDlg : public CHelpDialog {
    Q_OBJECT
public:
    explicit CNewFieldStyleDlg(QWidget* parent = nullptr);

    // Set before opening: a report field may be chosen (a report is loaded).
    bool m_reportFieldAllowed = false;
    // After IDOK: the report field was chosen, else m_style tells the kind.
    bool m_reportFieldChosen = false;
    int m_style = kStyleFormula;

    void OnOK();
    // Esc and the close box end with IDCANCEL like the Cancel button.
    void reject() override;

protected:
    bool OnInitDialog() override;

private:
    QRadioButton* m_original = nullptr;
    QRadioButton* m_formula = nullptr;
    QRadioButton* m_lookup = nullptr;
};

// ---- For the windows that ask ----

// The kind of calculated field chosen (kStyleFormula or kStyleLookup);
// nothing when cancelled.
std::optional<int> AskCalcFieldStyle(QWidget* parent);

struct NewFieldStyleChoice {
    bool reportField = false;   // a report field, defined in the template editor
    int style = kStyleFormula;  // else the calculated kind
};
// The kind of field the template property pane adds; nothing when cancelled.
std::optional<NewFieldStyleChoice> AskNewFieldStyle(QWidget* parent, bool reportFieldAllowed);

} // namespace tarnwick
