/*
 * Builds the Advanced page of the field sheet in code and moves a field's variable-length rules
 * between its controls and the sheet's CDisplayField. OnInitDialog fills the radios and edits from
 * the field's CVariableInfo, or from the defaults when the field has none. OnKillActive checks
 * only the count whose stop radio is checked and the chosen start string. It then writes the
 * rules, resets the template field's length when the stop rule changed, and takes rules equal to
 * the defaults off the field. m_initialized keeps OnKillActive from writing anything before the
 * page has been filled.
 */
#include "outputui/FieldAdvancedPage.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/SpinButton.h"
#include "dialogbase/WindowUtils.h"
#include "engine/DisplayField.h"
#include "engine/TableField.h"
#include "engine/VariableInfo.h"
#include "outputui/FieldPropertiesSheet.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

namespace {

// Upper bounds for the line-count and blank-field edits. They are set as spin ranges and checked
// again in OnKillActive.
constexpr int kMaxLineCount = 99;
constexpr int kMaxBlankFields = 2;
// The start string is cut to this many bytes before it is stored; the edit itself has no length
// limit.
constexpr int kMaxStartString = 99;

// Creates a control named from its dialog id at a fixed geometry. Text is set only on buttons, so
// the QLineEdit and spin button calls pass none.
template <typename Widget>
Widget* Make(QWidget* parent, int id, const QRect& geometry, const QString& text = {})
{
    auto* widget = new Widget(parent);
    widget->setObjectName(ControlName(id));
    widget->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QAbstractButton, Widget>)
        widget->setText(text);
    return widget;
}

// The rules a field is taken to have when none are stored. OnKillActive removes rules that match
// these.
bool HasDefaultRules(const CVariableInfo& rules)
{
    return rules.GetStartType() == kStartLineNumber && rules.GetStopType() == kStopLines
           && rules.GetStopLineCount() == 1;
}

// The numeric part of the stop rule, read only for stop types up to blank fields. Any other type
// counts as 0, so comparing before and after an edit sees only the type change.
int StopValue(const CVariableInfo& rules)
{
    return rules.GetStopType() <= kStopBlankFields ? rules.GetStopNumber() : 0;
}

// The template length given to a field whose stop rule changed: 18 for numeric, 8 for date and 10
// for memo. Any other type takes the rules' maximum width.
int LengthForType(int type, const CVariableInfo& rules)
{
    switch (type) {
    case kFieldNumeric: return 18;
    case kFieldDate: return 8;
    case kFieldMemo: return 10;
    default: return rules.GetMaxWidth();
    }
}

} // namespace

CFieldAdvancedPage::CFieldAdvancedPage(CFieldPropertiesSheet& sheet)
    : CPropertyPage(kFieldAdvancedPageId), m_sheet(sheet)
{
    CreateControls();
}

// QButtonGroups keep exactly one start and one stop choice checked. The three count edits share
// one digits-only validator, so they accept no sign or other characters.
void CFieldAdvancedPage::CreateControls()
{
    resize(420, 280);
    auto* start = new QGroupBox(tr("Start"), this);
    start->setGeometry(10, 6, 400, 118);
    m_startLine = Make<QRadioButton>(start, kIdStartLineNumber, {10, 20, 380, 20});
    m_startPreceding = Make<QRadioButton>(start, kIdStartPreceding, {10, 44, 150, 20}, tr("&Preceding string:"));
    m_precedingText = Make<QLineEdit>(start, kIdPrecedingText, {165, 42, 225, 22});
    m_startAfterLast =
        Make<QRadioButton>(start, kIdStartAfterLast, {10, 68, 380, 20}, tr("After last defined &field in template"));
    m_startString = Make<QRadioButton>(start, kIdStartString, {10, 92, 150, 20}, tr("&String:"));
    m_stringText = Make<QLineEdit>(start, kIdStringText, {165, 90, 225, 22});
    auto* starts = new QButtonGroup(this);
    for (QRadioButton* radio : {m_startLine, m_startPreceding, m_startAfterLast, m_startString})
        starts->addButton(radio);

    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto* stop = new QGroupBox(tr("Stop"), this);
    stop->setGeometry(10, 128, 400, 140);
    m_stopLines = Make<QRadioButton>(stop, kIdStopLines, {10, 20, 200, 20}, tr("Line &count:"));
    m_lineCount = Make<QLineEdit>(stop, kIdLineCount, {215, 18, 40, 22});
    m_lineSpin = Make<CSpinButton>(stop, kIdLineCountSpin, {255, 18, 16, 22});
    m_stopNonblank = Make<QRadioButton>(stop, kIdStopNonblank, {10, 44, 200, 20}, tr("Nonb&lank preceding string of"));
    m_nonblankCount = Make<QLineEdit>(stop, kIdNonblankCount, {215, 42, 40, 22});
    m_nonblankSpin = Make<CSpinButton>(stop, kIdNonblankSpin, {255, 42, 16, 22});
    m_stopBlankFields = Make<QRadioButton>(stop, kIdStopBlankFields, {10, 68, 200, 20}, tr("&Blank field values:"));
    m_blankFieldCount = Make<QLineEdit>(stop, kIdBlankFieldCount, {215, 66, 40, 22});
    m_blankFieldSpin = Make<CSpinButton>(stop, kIdBlankFieldSpin, {255, 66, 16, 22});
    m_stopNoLeftJustify =
        Make<QRadioButton>(stop, kIdStopNoLeftJustify, {10, 92, 380, 20}, tr("End of left &Justification."));
    m_stopNone = Make<QRadioButton>(stop, kIdStopNone, {10, 114, 200, 20}, tr("&None of the above"));
    auto* stops = new QButtonGroup(this);
    for (QRadioButton* radio : {m_stopLines, m_stopNonblank, m_stopBlankFields, m_stopNoLeftJustify, m_stopNone})
        stops->addButton(radio);
    for (QLineEdit* edit : {m_lineCount, m_nonblankCount, m_blankFieldCount})
        edit->setValidator(digits);
    m_lineSpin->SetBuddy(m_lineCount);
    m_nonblankSpin->SetBuddy(m_nonblankCount);
    m_blankFieldSpin->SetBuddy(m_blankFieldCount);

    m_reset = Make<QPushButton>(stop, kIdResetRules, {315, 110, 75, 23}, tr("&Reset"));
    connect(m_reset, &QPushButton::clicked, this, &CFieldAdvancedPage::OnReset);

    Follow(m_precedingText, m_startPreceding);
    Follow(m_stringText, m_startString);
    Follow(m_lineCount, m_stopLines);
    Follow(m_nonblankCount, m_stopNonblank);
    Follow(m_blankFieldCount, m_stopBlankFields);
}

void CFieldAdvancedPage::Follow(QLineEdit* edit, QRadioButton* radio)
{
    connect(edit, &QLineEdit::textChanged, this, [this, radio] {
        // The isVisible check keeps text set while the page is hidden, as when OnInitDialog fills
        // the edits, from overriding the radio chosen from the rules.
        if (isVisible())
            radio->setChecked(true);
    });
}

bool CFieldAdvancedPage::OnInitDialog()
{
    const CDisplayField& field = *m_sheet.GetField();
    m_startLine->setText(cp1252::toQString(FormatResString(kTextLineNumber, field.GetLine() + 1)));
    const CVariableInfo* rules = field.GetVariableInfo();
    const int startType = rules ? rules->GetStartType() : kStartLineNumber;
    const int stopType = rules ? rules->GetStopType() : kStopLines;
    QRadioButton* startRadios[] = {m_startLine, m_startPreceding, m_startAfterLast, m_startString};
    QRadioButton* stopRadios[] = {m_stopLines, m_stopNonblank, m_stopBlankFields, m_stopNoLeftJustify, m_stopNone};
    // The radio arrays are indexed by the type value, so their order must follow the type
    // numbering. A type out of range checks the first radio.
    startRadios[startType >= 0 && startType <= kStartPreviousLine ? startType : 0]->setChecked(true);
    stopRadios[stopType >= 0 && stopType <= kStopNone ? stopType : 0]->setChecked(true);
    // Both start kinds keep their text in one stored string. It goes to the edit that matches the
    // start type, and the other edit stays empty.
    if (rules && startType == kStartPreceding)
        m_precedingText->setText(cp1252::toQString(rules->GetStartString()));
    if (rules && startType == kStartPreviousLine)
        m_stringText->setText(cp1252::toQString(rules->GetStartString()));

    m_lineSpin->SetRange(1, kMaxLineCount);
    // The nonblank width may run from 0 up to the field's offset.
    m_nonblankSpin->SetRange(0, field.GetOffset());
    m_blankFieldSpin->SetRange(1, kMaxBlankFields);
    const int lines = rules ? rules->GetStopLineCount() : 0;
    // A stored line count of 0 shows as 1, and any blank-field count below 2 shows as 1, so each
    // edit starts inside its spin range.
    m_lineCount->setText(QString::number(lines == 0 ? 1 : lines));
    m_nonblankCount->setText(QString::number(rules ? rules->GetNonblankWidth() : 0));
    const int blanks = rules ? rules->GetBlankFieldCount() : 1;
    m_blankFieldCount->setText(QString::number(blanks < 2 ? 1 : blanks));
    m_initialized = true;
    return true;
}

void CFieldAdvancedPage::OnReset()
{
    m_precedingText->clear();
    m_lineCount->setText(QStringLiteral("1"));
    m_nonblankCount->setText(QStringLiteral("0"));
    m_blankFieldCount->setText(QStringLiteral("1"));
    m_startLine->setChecked(true);
    m_stopLines->setChecked(true);
}

bool CFieldAdvancedPage::OnKillActive()
{
    // A page that was never filled has nothing to write and must not block leaving.
    if (!m_initialized)
        return true;
    CDisplayField& field = *m_sheet.GetField();
    // Counts whose radio is not checked keep these defaults and are not validated. An out-of-range
    // number in an unused edit therefore never blocks the page.
    int lineCount = 1, nonblankCount = 0, blankFieldCount = 1;
    if (m_stopLines->isChecked() && !GetWindowTextIntInRange(m_lineCount, &lineCount, 1, kMaxLineCount))
        return false;
    if (m_stopNonblank->isChecked()
        && !GetWindowTextIntInRange(m_nonblankCount, &nonblankCount, 0, field.GetOffset()))
        return false;
    if (m_stopBlankFields->isChecked()
        && !GetWindowTextIntInRange(m_blankFieldCount, &blankFieldCount, 1, kMaxBlankFields))
        return false;

    // The start string is report text: a character without a Windows-1252
    // byte could never match it.
    int startType = kStartLineNumber;
    QLineEdit* startEdit = nullptr;
    if (m_startPreceding->isChecked()) {
        startType = kStartPreceding;
        startEdit = m_precedingText;
    } else if (m_startString->isChecked()) {
        startType = kStartPreviousLine;
        startEdit = m_stringText;
    } else if (m_startAfterLast->isChecked()) {
        startType = kStartAfterLast;
    }
    std::string startString;
    if (startEdit) {
        // fromQStringExact gives no value when some character has no Windows-1252 byte. The page
        // then stays open with focus on that edit.
        const std::optional<std::string> text = cp1252::fromQStringExact(startEdit->text());
        if (!text) {
            ShowOutsideCharacterSet(MB_ICONSTOP, startEdit->text());
            startEdit->setFocus();
            return false;
        }
        // The String start needs a non-empty string; an empty preceding string is accepted.
        if (startType == kStartPreviousLine && text->empty()) {
            ShowMessage(MB_ICONSTOP, fieldmsg::kInvalidValue);
            startEdit->setFocus();
            return false;
        }
        // For example, a 120-byte start string keeps only its first 99 bytes.
        startString = text->substr(0, kMaxStartString);
    }

    // A field without rules gets default-constructed ones to hold the choices. created marks them
    // as new, so new rules still at their defaults do not count as a change of length.
    bool created = false;
    if (!field.GetVariableInfo()) {
        field.SetVariableInfo(std::make_unique<CVariableInfo>());
        created = true;
    }
    CVariableInfo* rules = field.GetVariableInfo();
    if (!rules)
        return true; // not a report field: nothing to hold rules
    // The stop rule before the edit, read before any setter runs, so a change of its type or
    // number can be detected below.
    const int oldStopType = rules->GetStopType();
    const int oldStopValue = StopValue(*rules);

    rules->SetStartType(startType);
    rules->SetStartString(startString);
    if (m_stopLines->isChecked()) {
        rules->SetStopType(kStopLines);
        rules->SetStopLineCount(lineCount);
    } else if (m_stopNonblank->isChecked()) {
        rules->SetStopType(kStopNonblankCharacters);
        rules->SetNonblankWidth(nonblankCount);
    } else if (m_stopBlankFields->isChecked()) {
        rules->SetStopType(kStopBlankFields);
        rules->SetBlankFieldCount(blankFieldCount);
    } else if (m_stopNoLeftJustify->isChecked()) {
        rules->SetStopType(kStopNoLeftJustify);
    } else if (m_stopNone->isChecked()) {
        rules->SetStopType(kStopNone);
    }

    const bool isDefault = HasDefaultRules(*rules);
    // Example: a field with no rules left at line number and one line creates rules equal to the
    // defaults. Its length is therefore left alone, and the rules are removed again, so the field
    // ends as it began.
    if ((created && !isDefault) || rules->GetStopType() != oldStopType || StopValue(*rules) != oldStopValue)
        field.GetField()->SetLength(LengthForType(field.GetField()->GetType(), *rules));
    // Removal must come after the length is worked out, since rules can no longer be read once
    // taken off the field.
    if (isDefault)
        field.SetVariableInfo(nullptr);

    // While OK is processed the sheet's field limits must also hold. The rules are already written
    // when this check refuses to close the page.
    if (m_sheet.IsInOK() && !m_sheet.CheckFieldLimits())
        return false;
    return true;
}

} // namespace tarnwick
