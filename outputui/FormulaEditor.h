#pragma once
// CFormulaEditor: what the formula page and the filter dialog share. It makes
// their controls (the fields, operators and functions lists, the category
// combo, the expression control, the help pane, Insert and Clear), keeps the
// token list of the expression with its colours and help, inserts list items
// at the caret and runs the checks before an expression is accepted.
//
// Its owner (a dialog or a property page) decides what a valid expression is
// and where an accepted one goes.

#include "engine/ParseContext.h"
#include "outputui/FormulaTokenList.h"
#include "outputui/InsertRichEditColors.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

namespace tarnwick {

class CBrowserMsgWnd;
class CDlgItemResizer;
class CInsertRichEditCtrl;
class CReportDB;

// Ids of the editors' controls (their objectNames).
enum FormulaEditorControl : int {
    kIdFormulaInsert = 8041,
    kIdFormulaClear = 8042,
    kIdFormulaFields = 8044,
    kIdFormulaOperators = 8045,
    kIdFormulaFunctions = 8046,
    kIdFormulaExpression = 8047,
    kIdFormulaHelpPane = 8048,
    kIdFormulaCategories = 8061,
    kIdFilterApply = 1040,
    kIdFormulaFieldType = 4109,
};

// Typing and pasting stop at this many characters.
inline constexpr int kFormulaTextLimit = 4096;

// What the editors need of the main window.
struct CFormulaEditorServices {
    // The template selected in the template tree, or -1 (the fields list then
    // holds every displayed field).
    std::function<int()> selectedTemplate;
};

class CFormulaEditor : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // 0 when the text is a valid expression, else -1 with the parse
        // context's error set.
        std::function<int(std::string_view text)> checkExpression;
        // The name left out of the fields list (the page's own field).
        std::function<std::string()> ownFieldName;
    };

    // Makes the controls on the owner; a page places Insert and Clear on the left.
    CFormulaEditor(QWidget* owner, bool page, Hooks hooks, CFormulaEditorServices services);
    ~CFormulaEditor() override;

    // Anchors the controls to the owner's edges (the owner still at its first size).
    void AddAnchors(CDlgItemResizer& resizer) const;

    // Fills the lists for the field table (null: no fields) and shows the
    // starting expression with the caret at its end; navigates the help pane.
    void Initialize(const CReportDB* fields, const std::string& startExpression);

    // ---- The checks before an expression is accepted ----
    struct Acceptance {
        bool valid = false;
        std::string text;   // the accepted text, or the dotted form of a refused one
        bool dotted = false; // the accepted text is the dotted form
    };
    // The typed text, else its form with dotted logical words; a refused text
    // leaves its dotted form in the control when that differs.
    Acceptance CheckBeforeAcceptance();
    // Message 4032 + the parse error (4050 for none) with the stop icon, the
    // caret at the error and the focus on the expression.
    void ReportParseError();
    // The caret at the position and the focus on the expression.
    void FocusExpression(int caret);

    // The expression as Windows-1252 bytes; nothing when a character has no
    // byte there (the parse context's error then points at it).
    std::optional<std::string> ExpressionText();

    // ---- Lists and insertion ----
    void FillFunctionList(unsigned mask);
    // Inserts the selected item of the first list with a selection.
    void InsertSelectedItem();
    // Inserts a list item's text (a field name already bracketed where it
    // must be) at the caret: after a function's "(" (after Today()), between
    // paired operators, with blanks around the logical words.
    void InsertItemText(std::string text);
    void ClearExpression();

    // ---- Expression state ----
    void Tokenize(std::string_view text);
    void ColorExpression();
    void UpdateHelpFromCaret();
    int WordBreak(const char* text, int position, int length, int action) const;

    CParseContext& ParseContext() { return m_context; }
    const CFormulaTokenList& TokenList() const { return m_tokens; }
    char ArgumentSeparator() const { return m_separator; }
    unsigned FunctionHelpId() const { return m_functionHelpId; }
    int FunctionArgument() const { return m_functionArgument; }

    CInsertRichEditCtrl* Expression() const { return m_expression; }
    CBrowserMsgWnd* HelpPane() const { return m_helpPane; }
    QListWidget* FieldsList() const { return m_fields; }
    QListWidget* OperatorsList() const { return m_operators; }
    QListWidget* FunctionsList() const { return m_functions; }
    QComboBox* CategoryCombo() const { return m_categories; }
    QPushButton* InsertButton() const { return m_insert; }
    QPushButton* ClearButton() const { return m_clear; }
    QLabel* ExpressionLabel() const { return m_expressionLabel; }

    // Pixels the editor is wider than its place for one font: the operator
    // list's columns need them in the font in use. The owner widens by as much.
    int ExtraWidth() const { return m_extraWidth; }

    // The editing controls (lists, combo, expression, Insert, Clear) on or off.
    void EnableEditing(bool enable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class List { Fields, Operators, Functions };

    static constexpr int kOperatorColumns = 3;

    void MakeControls(QWidget* owner, bool page);
    // The width of an operator cell that shows the widest operator whole.
    int OperatorCellWidth() const;
    int OperatorRowHeight() const;
    // The columns the operator list shows its operators in.
    int OperatorColumns() const;
    void Connect();
    void FillFieldList(const CReportDB* fields);
    void FillOperatorList();
    void FillCategories();
    QListWidget* ListOf(List list) const;
    std::optional<List> ListFor(QObject* object) const;
    void OnListSelection(List list);
    void OnListFocus(List list);
    void OnListPressed(List list);
    void OnOtherFocus(bool expression);
    void OnCategoryChanged(int index);
    void OnExpressionChanged();
    void OnSelectionChanged();
    void ShowPaneHelp(unsigned helpId, int argument);
    std::string ItemText(List list, const QListWidgetItem& item) const;

    Hooks m_hooks;
    CFormulaEditorServices m_services;
    CParseContext m_context;
    CFormulaTokenList m_tokens;
    ExpressionColors m_colors;
    const CReportDB* m_table = nullptr;
    char m_separator = ';';

    int m_fieldIndex = -1;
    int m_operatorIndex = -1;
    int m_functionIndex = -1;
    unsigned m_functionHelpId = 0;
    unsigned m_fieldHelpId = 0;
    unsigned m_operatorHelpId = 0;
    unsigned m_shownHelpId = 0;
    int m_shownArgument = -1;
    int m_functionArgument = 0;

    QListWidget* m_fields = nullptr;
    QListWidget* m_operators = nullptr;
    QListWidget* m_functions = nullptr;
    QComboBox* m_categories = nullptr;
    QLabel* m_expressionLabel = nullptr;
    CInsertRichEditCtrl* m_expression = nullptr;
    CBrowserMsgWnd* m_helpPane = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_clear = nullptr;
    bool m_page = false;
    int m_extraWidth = 0;
};

} // namespace tarnwick
