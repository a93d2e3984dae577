/*
 * Builds the controls that the formula page and the filter dialog share on an owner widget, and
 * wires them together. The three lists (fields, operators, functions), the category combo that
 * filters the functions, the expression control, the help pane and the Insert and Clear buttons
 * are all made here. Picking a list item records its row and help id and clears the other lists;
 * Insert, Enter or a double-click puts that item's text at the caret. Each change of text or caret
 * retokenizes the expression when its bytes differ, recolours it, and shows help for the function
 * call around the caret. Initialize must run before the lists or the expression are used.
 * CheckBeforeAcceptance and ReportParseError share the parse context whose error the owner's check
 * hook sets.
 */
#include "outputui/FormulaEditor.h"

#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/DlgItemResizer.h"
#include "dialogbase/StyledFont.h"
#include "engine/FormulaTokens.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/BrowserMsgWnd.h"
#include "outputui/CaretAnalysis.h"
#include "outputui/FormulaTables.h"
#include "outputui/FunctionHelp.h"
#include "outputui/InsertRichEditCtrl.h"
#include "outputui/WordBreak.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTextCursor>

#include <algorithm>
#include <initializer_list>

namespace tarnwick {

namespace {

// Each operator and function item keeps its help id under this role, and OnListSelection reads it
// back.
constexpr int kItemHelpRole = Qt::UserRole;
// The expression's font: Courier New of 10 points, no style.
constexpr int kExpressionPoints = 10;

// Every engine string passes through here as Windows-1252 bytes before it reaches a widget.
QString Q(std::string_view text) { return cp1252::toQString(text); }

// The parent owns the new widget through Qt's parent-child tree, so nothing here deletes it.
template <typename Widget>
Widget* Make(QWidget* parent, int id, const QRect& geometry)
{
    auto* widget = new Widget(parent);
    // The object name comes from the control id, so callers can find controls by id.
    widget->setObjectName(ControlName(id));
    widget->setGeometry(geometry);
    return widget;
}

// The buddy lets the label's "&" mnemonic move the focus to the control it names.
QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& geometry, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setBuddy(buddy);
    return label;
}

QListWidget* MakeList(QWidget* parent, int id, const QRect& geometry)
{
    auto* list = Make<QListWidget>(parent, id, geometry);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes let the view skip measuring each item.
    list->setUniformItemSizes(true);
    return list;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return cp1252::equalsNoCase(a, b); }

} // namespace

// The controls must exist before the colours are taken from the expression's text colour and
// before Connect wires their signals.
CFormulaEditor::CFormulaEditor(QWidget* owner, bool page, Hooks hooks, CFormulaEditorServices services)
    : QObject(owner), m_hooks(std::move(hooks)), m_services(std::move(services)), m_page(page)
{
    MakeControls(owner, page);
    m_colors = LoadExpressionColors(m_expression->palette().color(QPalette::Text));
    Connect();
}

CFormulaEditor::~CFormulaEditor() = default;

// The widest operator's advance, plus a focus-frame margin (+1) on each side, plus 4. For example,
// a widest operator of 60 px with a margin of 2+1 gives 60+6+4 = 70.
int CFormulaEditor::OperatorCellWidth() const
{
    int widest = 0;
    for (const FormulaOperator& op : FormulaOperators())
        widest = std::max(widest, m_operators->fontMetrics().horizontalAdvance(Q(op.text)));
    // The item's text margins and focus frame either side.
    const int margin = m_operators->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_operators) + 1;
    return widest + 2 * margin + 4;
}

int CFormulaEditor::OperatorRowHeight() const { return m_operators->fontMetrics().height() + 2; }

int CFormulaEditor::OperatorColumns() const
{
    // Three columns, or as many as the operators need in rows of this font
    // (counted as if a scroll bar took its room below them).
    const int scrollBar = m_operators->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_operators);
    // Rows fit into the list height less both frames and a scroll bar. For example, with height
    // 140, frame 1, scroll bar 16 and row 15, (140-2-16)/15 = 8 rows. At least one row is always
    // counted, so the division below never divides by zero.
    const int rows =
        std::max(1, (m_operators->height() - 2 * m_operators->frameWidth() - scrollBar) / OperatorRowHeight());
    const int count = static_cast<int>(FormulaOperators().size());
    // The result rounds up. With 8 rows, 30 operators need 4 columns, which beats the minimum of
    // 3.
    return std::max(kOperatorColumns, (count + rows - 1) / rows);
}

void CFormulaEditor::MakeControls(QWidget* owner, bool page)
{
    // Geometries are pixels at the owner's first size. AddAnchors relies on them before any resize
    // happens.
    m_fields = MakeList(owner, kIdFormulaFields, {10, 26, 145, 140});
    MakeLabel(owner, tr("&Fields:"), {10, 8, 145, 16}, m_fields);
    m_operators = MakeList(owner, kIdFormulaOperators, {165, 26, 115, 140});
    // Three columns, filled from the top.
    m_operators->setFlow(QListView::TopToBottom);
    m_operators->setWrapping(true);
    m_operators->setResizeMode(QListView::Adjust);
    // Wide enough for three columns of whole operators (".NotIn.()"): what
    // stands right of the list moves along, what spans the editor widens.
    m_extraWidth = std::max(0, OperatorColumns() * OperatorCellWidth() + 2 * m_operators->frameWidth() -
                                   m_operators->width());
    // m_extraWidth can only be worked out once the operator list exists with its font. Every
    // control placed after this point shifts or widens by it.
    const int extra = m_extraWidth;
    m_operators->resize(m_operators->width() + extra, m_operators->height());
    MakeLabel(owner, tr("&Operators:"), {165, 8, 115 + extra, 16}, m_operators);
    m_categories = Make<QComboBox>(owner, kIdFormulaCategories, {290 + extra, 26, 170, 24});
    MakeLabel(owner, tr("F&unctions:"), {290 + extra, 8, 170, 16}, m_categories);
    m_functions = MakeList(owner, kIdFormulaFunctions, {290 + extra, 54, 170, 112});
    m_expression = Make<CInsertRichEditCtrl>(owner, kIdFormulaExpression, {10, 190, 450 + extra, 96});
    m_expressionLabel = MakeLabel(owner, tr("&Expression:"), {10, 172, 100, 16}, m_expression);
    m_helpPane = Make<CBrowserMsgWnd>(owner, kIdFormulaHelpPane, {10, 290, 450 + extra, 44});
    // On a page, Insert and Clear sit at the left edge. Otherwise they sit at the right, and Clear
    // is always 85 px right of Insert.
    const int insertLeft = page ? 10 : 300 + extra;
    m_insert = Make<QPushButton>(owner, kIdFormulaInsert, {insertLeft, 340, 75, 23});
    m_insert->setText(tr("&Insert"));
    m_insert->setAutoDefault(false);
    m_clear = Make<QPushButton>(owner, kIdFormulaClear, {insertLeft + 85, 340, 75, 23});
    m_clear->setText(tr("&Clear"));
    m_clear->setAutoDefault(false);
}

void CFormulaEditor::AddAnchors(CDlgItemResizer& resizer) const
{
    // The fields and operator lists are not anchored, so they keep their first place and size.
    resizer.Add(m_categories, kAnchorLeft | kAnchorRight | kAnchorTop);
    resizer.Add(m_functions, kAnchorLeft | kAnchorRight | kAnchorTop);
    resizer.Add(m_expression, kAnchorAll);
    resizer.Add(m_helpPane, kAnchorLeft | kAnchorRight | kAnchorBottom);
    // The button anchors match where MakeControls put the buttons for a page or a dialog.
    const unsigned buttons = m_page ? kAnchorLeft | kAnchorBottom : kAnchorRight | kAnchorBottom;
    resizer.Add(m_insert, buttons);
    resizer.Add(m_clear, buttons);
}

void CFormulaEditor::Connect()
{
    for (const List list : {List::Fields, List::Operators, List::Functions}) {
        QListWidget* widget = ListOf(list);
        // Focus and key events go to the list widget itself and mouse releases go to its viewport,
        // so the filter watches both.
        widget->installEventFilter(this);
        widget->viewport()->installEventFilter(this);
        connect(widget, &QListWidget::itemSelectionChanged, this, [this, list] { OnListSelection(list); });
        connect(widget, &QListWidget::pressed, this, [this, list] { OnListPressed(list); });
        connect(widget, &QListWidget::itemDoubleClicked, this, [this, widget](QListWidgetItem* item) {
            // Making the item current selects it, and that selection clears the other lists.
            // InsertSelectedItem then finds this list first.
            widget->setCurrentItem(item);
            InsertSelectedItem();
        });
    }
    m_categories->installEventFilter(this);
    connect(m_categories, &QComboBox::currentIndexChanged, this, &CFormulaEditor::OnCategoryChanged);
    m_expression->installEventFilter(this);
    connect(m_expression, &QPlainTextEdit::textChanged, this, &CFormulaEditor::OnExpressionChanged);
    // Caret moves and selection changes both run OnSelectionChanged. It retokenizes only when the
    // text really changed.
    connect(m_expression, &QPlainTextEdit::cursorPositionChanged, this, &CFormulaEditor::OnSelectionChanged);
    connect(m_expression, &QPlainTextEdit::selectionChanged, this, &CFormulaEditor::OnSelectionChanged);
    connect(m_insert, &QPushButton::clicked, this, &CFormulaEditor::InsertSelectedItem);
    connect(m_clear, &QPushButton::clicked, this, &CFormulaEditor::ClearExpression);
}

// ---- Initialisation ------------------------------------------------------------

void CFormulaEditor::Initialize(const CReportDB* fields, const std::string& startExpression)
{
    // The table is kept so that selecting a field can look up its type for help.
    m_table = fields;
    FillFieldList(fields);
    if (m_fields->count() > 0) {
        // Signals are blocked so row 0 becomes current without running OnListSelection.
        // m_fieldIndex stays -1, and OnListFocus later picks the top visible row.
        const QSignalBlocker blocker(m_fields);
        m_fields->setCurrentRow(0);
    }
    // Tokenizing is done against m_context, so it is given this table's fields, or none.
    if (fields)
        m_context.LoadFields(fields);
    else
        m_context.SetFields({});
    // The separator must be known before FillCategories, because FillFunctionList writes it in
    // place of commas.
    m_separator = GetArgumentSeparator();
    FillOperatorList();
    FillCategories();

    m_expression->setFont(CreateStyledFont(QStringLiteral("Courier New"), QString(), kExpressionPoints));
    m_expression->document()->setDocumentMargin(2);
    // The control's word breaking defers to WordBreak, which reads the current token list.
    m_expression->SetWordBreakCallback(
        [this](const char* text, int position, int length, int action) {
            return WordBreak(text, position, length, action);
        });
    QString text = Q(startExpression);
    CInsertRichEditCtrl::NormalizeLineBreaks(text);
    // Tokenizing before SetText makes the textChanged handler find identical text and skip the
    // work. For that reason the colours are applied explicitly below.
    Tokenize(CInsertRichEditCtrl::ToExpressionBytes(text));
    m_expression->SetText(text);
    m_expression->SetTextLimit(kFormulaTextLimit);
    // The caret goes at the end of the starting text.
    m_expression->SetSelection(m_expression->TextLength(), m_expression->TextLength());
    ColorExpression();
    m_helpPane->ShowBlankPage();
}

void CFormulaEditor::FillFieldList(const CReportDB* fields)
{
    m_fields->clear();
    if (!fields)
        return;
    // A level of -1 means no template is selected, and then fields of every level are listed.
    const int level = m_services.selectedTemplate ? m_services.selectedTemplate() : -1;
    const std::string own = m_hooks.ownFieldName ? m_hooks.ownFieldName() : std::string();
    std::vector<std::string> names;
    for (int i = 0; i < fields->GetFieldCount(); ++i) {
        const CTableField* field = fields->GetField(i);
        if (!field || !field->IsDisplayed() || (level >= 0 && field->GetLevel() != level))
            continue;
        // The owner's own field is left out by a case-insensitive name match. An empty own name
        // leaves out nothing.
        if (!own.empty() && EqualsNoCase(field->GetName(), own))
            continue;
        names.push_back(field->GetName());
    }
    // Sorted as the list box sorts: without regard to case.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return cp1252::compareNoCase(a, b) < 0; });
    for (const std::string& name : names)
        m_fields->addItem(Q(name));
}

void CFormulaEditor::FillOperatorList()
{
    m_operators->clear();
    // The column width is the viewport split evenly, but never narrower than a whole operator. For
    // example, a viewport of 210 px over 3 columns gives 70, and a cell width of 75 wins.
    const int columnWidth = std::max(m_operators->viewport()->width() / OperatorColumns(), OperatorCellWidth());
    m_operators->setGridSize(QSize(columnWidth, OperatorRowHeight()));
    for (const FormulaOperator& op : FormulaOperators()) {
        auto* item = new QListWidgetItem(Q(op.text), m_operators);
        item->setData(kItemHelpRole, op.helpId);
    }
}

void CFormulaEditor::FillCategories()
{
    // Signals are blocked so clearing and setting the index do not fire OnCategoryChanged. The
    // function list is filled directly below instead.
    const QSignalBlocker blocker(m_categories);
    m_categories->clear();
    for (const FormulaCategory& category : FormulaCategories()) {
        // A category whose string resource is missing is left out. The mask is stored as the
        // item's data.
        if (!HasResString(category.stringId))
            continue;
        m_categories->addItem(Q(LoadResString(category.stringId)), category.mask);
    }
    m_categories->setCurrentIndex(m_categories->count() > 0 ? 0 : -1);
    // A mask of 0 lists every function, whatever mask the first category has.
    FillFunctionList(0);
}

void CFormulaEditor::FillFunctionList(unsigned mask)
{
    const QSignalBlocker blocker(m_functions);
    m_functions->clear();
    for (const FormulaFunction& function : FormulaFunctions()) {
        // A function shows when it shares any bit with the mask. For example, mask 0x4 matches
        // categories 0x6 but not 0x3.
        if (mask != 0 && (function.categories & mask) == 0)
            continue;
        std::string text(function.text);
        // With ';' as the separator, each ',' of the function's text becomes ';'.
        if (m_separator != ',')
            std::replace(text.begin(), text.end(), ',', m_separator);
        auto* item = new QListWidgetItem(Q(text), m_functions);
        item->setData(kItemHelpRole, function.helpId);
    }
    // The rows changed, so a remembered function row would point at a different function.
    m_functionIndex = -1;
}

// ---- Lists ---------------------------------------------------------------------------

QListWidget* CFormulaEditor::ListOf(List list) const
{
    switch (list) {
    case List::Fields: return m_fields;
    case List::Operators: return m_operators;
    // Any value other than Fields or Operators maps to the functions list.
    default: return m_functions;
    }
}

std::optional<CFormulaEditor::List> CFormulaEditor::ListFor(QObject* object) const
{
    for (const List list : {List::Fields, List::Operators, List::Functions}) {
        QListWidget* widget = ListOf(list);
        // A match on the viewport counts as the list too, so the filter can route mouse events
        // from the viewport.
        if (object == widget || object == widget->viewport())
            return list;
    }
    return std::nullopt;
}

void CFormulaEditor::OnListSelection(List list)
{
    QListWidget* widget = ListOf(list);
    const QList<QListWidgetItem*> selected = widget->selectedItems();
    // An empty selection is ignored, for example while clearSelection runs on this list.
    if (selected.isEmpty())
        return;
    for (const List other : {List::Fields, List::Operators, List::Functions}) {
        if (other == list)
            continue;
        // Signals are blocked so clearing the other lists does not re-enter this handler for them.
        const QSignalBlocker blocker(ListOf(other));
        ListOf(other)->clearSelection();
    }
    const int index = widget->row(selected.front());
    switch (list) {
    case List::Fields: {
        m_fieldIndex = index;
        // Without a table or a matching field the help id is 0.
        const CTableField* field =
            m_table ? m_table->FindField(cp1252::fromQString(selected.front()->text())) : nullptr;
        m_fieldHelpId = field ? FieldTypeHelpId(field->GetType()) : 0;
        break;
    }
    case List::Operators:
        m_operatorIndex = index;
        m_operatorHelpId = selected.front()->data(kItemHelpRole).toUInt();
        break;
    case List::Functions:
        m_functionIndex = index;
        m_functionHelpId = selected.front()->data(kItemHelpRole).toUInt();
        // A newly picked function shows its help at once, starting at argument 0. Fields and
        // operators show their help only when pressed.
        m_functionArgument = 0;
        ShowPaneHelp(m_functionHelpId, 0);
        break;
    }
}

void CFormulaEditor::OnListPressed(List list)
{
    switch (list) {
    // Fields and operators show their help with argument -1. Functions show theirs with the
    // argument last found.
    case List::Fields: ShowPaneHelp(m_fieldHelpId, -1); break;
    case List::Operators: ShowPaneHelp(m_operatorHelpId, -1); break;
    case List::Functions: ShowPaneHelp(m_functionHelpId, m_functionArgument); break;
    }
}

void CFormulaEditor::OnListFocus(List list)
{
    QListWidget* widget = ListOf(list);
    // Insert is enabled even when the list is empty.
    m_insert->setEnabled(true);
    if (widget->count() == 0)
        return;
    int index = list == List::Fields ? m_fieldIndex : list == List::Operators ? m_operatorIndex : m_functionIndex;
    // With no valid remembered row, the operators start at row 0. The other lists start at the top
    // visible row, or at row 0 when none is visible. For example, a fields list scrolled to show
    // row 12 at its top selects row 12.
    if (index < 0 || index >= widget->count()) {
        const QModelIndex top = widget->indexAt(QPoint(1, 1));
        index = list == List::Operators || !top.isValid() ? 0 : top.row();
    }
    {
        // The list keeps its scroll position.
        const int vertical = widget->verticalScrollBar()->value();
        const int horizontal = widget->horizontalScrollBar()->value();
        const QSignalBlocker blocker(widget);
        widget->setCurrentRow(index);
        widget->verticalScrollBar()->setValue(vertical);
        widget->horizontalScrollBar()->setValue(horizontal);
    }
    // The selection handler is run once here, with signals unblocked, after the scroll position is
    // restored.
    OnListSelection(list);
}

void CFormulaEditor::OnOtherFocus(bool expression)
{
    for (const List list : {List::Fields, List::Operators, List::Functions}) {
        const QSignalBlocker blocker(ListOf(list));
        ListOf(list)->clearSelection();
    }
    // Insert is disabled because no list has a selection left to insert.
    m_insert->setEnabled(false);
    if (expression)
        UpdateHelpFromCaret();
}

void CFormulaEditor::OnCategoryChanged(int index)
{
    // Help is reset before the refill, because the function list's rows are about to change.
    m_functionHelpId = 0;
    m_functionArgument = 0;
    ShowPaneHelp(0, 0);
    // An empty combo reports index -1, which lists every function.
    FillFunctionList(index >= 0 ? m_categories->itemData(index).toUInt() : 0);
}

bool CFormulaEditor::eventFilter(QObject* watched, QEvent* event)
{
    const std::optional<List> list = ListFor(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Only focus on the list widget itself counts, not focus on its viewport.
        if (list && watched == ListOf(*list))
            OnListFocus(*list);
        else if (watched == m_categories)
            OnOtherFocus(false);
        else if (watched == m_expression)
            OnOtherFocus(true);
        break;
    case QEvent::KeyPress:
        if (list && watched == ListOf(*list)) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter inserts the list's item rather than ending the dialog.
                if (!ListOf(*list)->selectedItems().isEmpty())
                    InsertSelectedItem();
                // Enter is consumed even with nothing selected, so it never reaches the dialog's
                // default button.
                return true;
            }
        }
        break;
    case QEvent::MouseButtonRelease:
        if (list && watched == ListOf(*list)->viewport())
            ShowPaneHelp(m_functionHelpId, m_functionArgument);
        break;
    default:
        break;
    }
    // Every event, handled or not, is then passed on unless Enter was consumed above.
    return QObject::eventFilter(watched, event);
}

void CFormulaEditor::EnableEditing(bool enable)
{
    // The labels and the help pane stay as they are.
    for (QWidget* control : std::initializer_list<QWidget*>{m_fields, m_operators, m_functions, m_categories,
                                                            m_expression, m_insert, m_clear})
        control->setEnabled(enable);
}

// ---- Insertion ------------------------------------------------------------------------

std::string CFormulaEditor::ItemText(List list, const QListWidgetItem& item) const
{
    std::string text = cp1252::fromQString(item.text());
    switch (list) {
    case List::Fields:
        // A field name that is not bare goes in bracketed.
        return IsBareFieldName(text) ? text : BracketFieldName(text);
    case List::Operators:
        // The list shows them indented; they go in without the blanks.
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    default:
        return text;
    }
}

void CFormulaEditor::InsertSelectedItem()
{
    // The lists are checked in this order. Normally only one holds a selection, because
    // OnListSelection clears the others.
    for (const List list : {List::Fields, List::Operators, List::Functions}) {
        const QList<QListWidgetItem*> selected = ListOf(list)->selectedItems();
        if (selected.isEmpty())
            continue;
        InsertItemText(ItemText(list, *selected.front()));
        return;
    }
}

void CFormulaEditor::InsertItemText(std::string text)
{
    const QTextCursor cursor = m_expression->textCursor();
    const int start = cursor.selectionStart();
    // By default the caret lands after the inserted text. Bracketed names and texts without stops
    // keep this.
    int caret = start + static_cast<int>(text.size());
    // "[ ]" is not treated as a name, so its caret goes between the brackets: the stop is the
    // blank at 1, and the blank is then erased to give "[]".
    const bool bracketedName = !text.empty() && text.front() == '[' && text != "[ ]";
    if (!text.empty() && !bracketedName) {
        // The array ends in '\0' so find_first_of reads it as a C string of stops.
        const char stops[] = {m_separator, ' ', ')', '\0'};
        const std::size_t stop = text.find_first_of(stops);
        // The offset is taken before the blank is erased. For example, "ABS()" stops at ')' (index
        // 4), so the caret lands between the parentheses.
        const int offset = static_cast<int>(stop == std::string::npos ? text.size() : stop);
        if (const std::size_t blank = text.find(' '); blank != std::string::npos)
            text.erase(blank, 1);
        caret = start + offset;
        if (EqualsNoCase(text, "TODAY()"))
            caret += 1; // after the parentheses: Today takes no argument
        if (EqualsNoCase(text, ".And.") || EqualsNoCase(text, ".Or.") || EqualsNoCase(text, ".Not.")) {
            text = ' ' + text + ' ';
            // ".And." has no stop, so the offset is 5. It becomes " .And. " with the caret at
            // start+7, after the trailing blank.
            caret += 2;
        } else if (EqualsNoCase(text, ".In.()") || EqualsNoCase(text, ".NotIn.()")) {
            text = ' ' + text;
            // ".In.()" stops at ')' (index 5). It becomes " .In.()" with the caret at start+6,
            // inside the parentheses.
            caret += 1;
        }
    }
    m_expression->ReplaceSelection(Q(text));
    const int length = m_expression->TextLength();
    // The caret is clamped to the text's length after the replacement.
    FocusExpression(std::min(caret, length));
}

void CFormulaEditor::ClearExpression()
{
    // Setting empty text fires textChanged, which retokenizes.
    m_expression->SetText(QString());
    FocusExpression(0);
}

void CFormulaEditor::FocusExpression(int caret)
{
    // Focus comes first, so the focus filter clears the lists and disables Insert before the caret
    // is placed.
    m_expression->setFocus(Qt::OtherFocusReason);
    m_expression->SetSelection(caret, caret);
}

// ---- The expression --------------------------------------------------------------------

void CFormulaEditor::Tokenize(std::string_view text) { m_tokens.Tokenize(text, &m_context); }

// The colours come from the current tokens, so this must follow Tokenize.
void CFormulaEditor::ColorExpression() { m_expression->SetColorRanges(ColorTokens(m_tokens.Tokens(), m_colors)); }

void CFormulaEditor::OnExpressionChanged()
{
    const std::string text = CInsertRichEditCtrl::ToExpressionBytes(m_expression->GetTextNormalized());
    // An empty token list is always retokenized, even when the text matches.
    if (text == m_tokens.Text() && !m_tokens.IsEmpty())
        return;
    Tokenize(text);
    ColorExpression();
}

void CFormulaEditor::OnSelectionChanged()
{
    // The text check runs first, so the caret lookup below uses tokens of the current text.
    OnExpressionChanged();
    UpdateHelpFromCaret();
}

void CFormulaEditor::UpdateHelpFromCaret()
{
    const CaretCall call = FindCallAtCaret(m_tokens.Tokens(), m_expression->GetCaretIndex());
    // No call at the caret, or a call with function code 0, blanks the help.
    if (!call.found || call.functionCode == 0) {
        m_functionHelpId = 0;
        m_functionArgument = 0;
        ShowPaneHelp(0, 0);
        return;
    }
    m_functionHelpId = GetFunctionHelpId(call.functionCode);
    m_functionArgument = call.argument;
    ShowPaneHelp(m_functionHelpId, m_functionArgument);
}

void CFormulaEditor::ShowPaneHelp(unsigned helpId, int argument)
{
    // The shown id and argument are cached. The same page only moves its argument, and a new page
    // is loaded only when the id changes. m_shownArgument starts at -1, so the first call with id
    // 0 only sets the argument.
    if (helpId == m_shownHelpId) {
        if (argument != m_shownArgument) {
            m_shownArgument = argument;
            m_helpPane->SetArgument(argument);
        }
        return;
    }
    m_shownHelpId = helpId;
    m_shownArgument = argument;
    m_helpPane->ShowHelp(helpId, argument, m_separator);
}

int CFormulaEditor::WordBreak(const char* text, int position, int length, int action) const
{
    return FormulaWordBreak(m_tokens, text, position, length, action);
}

// ---- Checks ---------------------------------------------------------------------------------

std::optional<std::string> CFormulaEditor::ExpressionText()
{
    // Each UTF-16 unit becomes one byte, so the index i is also the error's byte position. A NUL
    // character fails the same way as an unmappable one.
    const QString text = m_expression->GetTextNormalized();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const auto byte = c == 0 ? std::nullopt : cp1252::fromUnicode(c);
        if (!byte) {
            // A character the report's code page cannot hold is never stored as "?".
            m_context.SetErrorAt(formula::kErrInvalidTerm, i);
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(*byte));
    }
    return bytes;
}

CFormulaEditor::Acceptance CFormulaEditor::CheckBeforeAcceptance()
{
    const std::optional<std::string> typed = ExpressionText();
    // A text the code page cannot hold is refused without being checked. The error set by
    // ExpressionText remains in the context.
    if (!typed)
        return {false, CInsertRichEditCtrl::ToExpressionBytes(m_expression->GetTextNormalized()), false};
    const auto check = [this](std::string_view text) {
        // Without a check hook, every text counts as valid.
        return m_hooks.checkExpression ? m_hooks.checkExpression(text) : 0;
    };
    if (check(*typed) == 0)
        return {true, *typed, false};
    std::string dotted;
    m_context.DotLogicalWords(*typed, dotted);
    // The dotted form is only tried when it stays under the text limit. When it was checked, the
    // context's error refers to it.
    if (dotted.size() < static_cast<std::size_t>(kFormulaTextLimit) && check(dotted) == 0)
        return {true, dotted, true};
    if (dotted != *typed) {
        m_expression->SetText(Q(dotted));
        // The control now shows the dotted text, so it is retokenized and recoloured to match.
        OnExpressionChanged();
    }
    return {false, dotted, dotted != *typed};
}

void CFormulaEditor::ReportParseError()
{
    const int code = m_context.ErrorCode();
    // The texts of the formula errors are fixed; one holds a placeholder that no
    // error sets, so it gets an empty text rather than nothing.
    ShowMessage(MB_OK | MB_ICONSTOP, formula::FormulaErrorStringId(code), "");
    // The caret goes to the error position, clamped to the text's length. With no error it goes to
    // the start.
    FocusExpression(code == 0 ? 0 : std::min(m_context.GetErrorPosition(), m_expression->TextLength()));
}

} // namespace tarnwick
