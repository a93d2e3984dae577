/*
 * Edits the input options in a fixed-geometry dialog whose controls mirror a set of member values.
 * LoadValues fills those values from the running settings or the saved defaults, and ShowValues
 * puts them into the controls. ReadControls checks the three number fields and copies every
 * control back into the members. OnUpdate writes the members as the saved defaults and OnReset
 * reloads the defaults. accept compares the members with the running settings and applies only
 * what changed: it stops the extraction and reloads the report when an input setting changed, and
 * adjusts calculated fields or formulas when numbers or dates changed.
 */
#include "app/TranslInDialog.h"

#include "app/ProfileDocument.h"
#include "core/ExtFileList.h"
#include "core/InputSettings.h"
#include "core/Messages.h"
#include "core/ReportServices.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/SpinButton.h"
#include "dialogbase/WindowUtils.h"
#include "engine/FieldReferences.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "inputui/GViewWnd.h"
#include "inputui/TrapBar.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tarnwick {

namespace {

// Index i of the date combo box shows text i and stands for pattern i, so these two arrays and the
// indexes in ShowValues must stay in the same order.
constexpr unsigned kDateFormatTexts[] = {88, 89, 90};      // "M/D/Y", "D/M/Y", "Y/M/D"
constexpr const char* kDatePatterns[] = {"M/D/Y", "D/M/Y", "Y/M/D"};
constexpr unsigned kCharacterSetTexts[] = {2037, 2038};   // "ASCII", "ANSI"

// These are the ranges that ReadControls checks and the spin buttons allow; the start year's lower
// bound is chosen in ReadControls.
constexpr int kMinLeading = 0, kMaxLeading = 99;
constexpr int kMinBreakLine = 10, kMaxBreakLine = 256;
constexpr int kLastStartYear = 1999;

// A resource string, taken as Windows-1252 bytes and turned into a QString.
QString Res(unsigned id)
{
    return cp1252::toQString(LoadResString(id));
}

// A label at a fixed position; with a buddy, its ampersand shortcut moves the focus to that
// control.
QLabel* Label(QWidget* parent, const QString& text, const QRect& geometry, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// The wait cursor while calculated fields are checked again.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CTranslInDialog::CTranslInDialog(QWidget* parent, CReportDB& fields, CExtFileList* files)
    : CHelpDialog(QStringLiteral("TRANSLINDEFAULT"), parent), m_fields(fields), m_files(files)
{
    setWindowTitle(tr("Input Options"));
    SetHelpId(kHelpContext);

    auto* dates = new QGroupBox(tr("Date Translation"), this);
    dates->setGeometry(10, 8, 290, 110);
    m_dateFormat = MakeControl<QComboBox>(this, kIdDateFormat, {200, 30, 90, 24});
    Label(this, tr("Date For&mat:"), {20, 32, 170, 20}, m_dateFormat);
    m_startYearEdit = MakeControl<QLineEdit>(this, kIdStartYear, {200, 60, 40, 22});
    Label(this, tr("Date range for 2-digit &years:"), {20, 62, 175, 20}, m_startYearEdit);
    Label(this, QStringLiteral("-"), {243, 62, 6, 20});
    m_endYearEdit = MakeControl<QLineEdit>(this, kIdEndYear, {250, 60, 40, 22});
    // The end year is derived as the start year plus 99, so it can neither be typed in nor reached
    // by Tab.
    m_endYearEdit->setReadOnly(true);
    m_endYearEdit->setFocusPolicy(Qt::NoFocus);
    Label(this, tr("(This setting determines the Y2K pivot date.)"), {20, 90, 270, 20});

    auto* numbers = new QGroupBox(tr("Numeric Translation"), this);
    numbers->setGeometry(310, 8, 130, 110);
    Label(this, tr("Decimal Character:"), {320, 30, 115, 20});
    m_period = MakeControl<QRadioButton>(this, kIdPeriod, {320, 54, 110, 20});
    m_period->setText(tr("Perio&d"));
    m_comma = MakeControl<QRadioButton>(this, kIdComma, {320, 78, 110, 20});
    m_comma->setText(tr("&Comma"));
    auto* decimalGroup = new QButtonGroup(this);
    decimalGroup->addButton(m_period);
    decimalGroup->addButton(m_comma);

    auto* report = new QGroupBox(tr("Report Translation"), this);
    report->setGeometry(10, 124, 430, 176);
    m_formFeeds = MakeControl<QCheckBox>(this, kIdFormFeeds, {20, 146, 410, 20});
    m_formFeeds->setText(tr("Ignore &form feed characters (ASCII 12)"));
    m_lowAscii = MakeControl<QCheckBox>(this, kIdLowAscii, {20, 170, 410, 20});
    m_lowAscii->setText(tr("Ignore unused &print control characters (ASCII 00 - 31)"));
    Label(this, tr("Ignore"), {20, 198, 45, 20});
    m_leadingEdit = MakeControl<QLineEdit>(this, kIdLeading, {68, 196, 40, 22});
    m_leadingSpin = MakeControl<CSpinButton>(this, kIdLeadingSpin, {108, 196, 16, 22});
    // The spin button steps the number in its buddy edit; its range is set in OnInitDialog.
    m_leadingSpin->SetBuddy(m_leadingEdit);
    Label(this, tr("&leading control characters"), {130, 198, 250, 20}, m_leadingEdit);
    m_breakLineEdit = MakeControl<QLineEdit>(this, kIdBreakLine, {172, 224, 40, 22});
    Label(this, tr("Force page &break after"), {20, 226, 150, 20}, m_breakLineEdit);
    m_breakLineSpin = MakeControl<CSpinButton>(this, kIdBreakLineSpin, {212, 224, 16, 22});
    m_breakLineSpin->SetBuddy(m_breakLineEdit);
    Label(this, tr("lines"), {234, 226, 60, 20});
    m_characterSet = MakeControl<QComboBox>(this, kIdCharacterSet, {220, 250, 90, 24});
    Label(this, tr("Interpret &input character set as:"), {20, 252, 195, 20}, m_characterSet);
    m_caseSensitiveBox = MakeControl<QCheckBox>(this, kIdCaseSensitive, {20, 276, 300, 20});
    m_caseSensitiveBox->setText(tr("Traps are case-sensitive"));

    auto* update = MakeControl<QPushButton>(this, kIdUpdate, {450, 100, 80, 24});
    update->setText(tr("&Update"));
    auto* reset = MakeControl<QPushButton>(this, kIdReset, {450, 130, 80, 24});
    reset->setText(tr("&Reset"));
    auto* ok = MakeControl<QPushButton>(this, kIdOk, {450, 10, 80, 24});
    ok->setText(tr("OK"));
    ok->setDefault(true);
    auto* cancel = MakeControl<QPushButton>(this, kIdCancel, {450, 40, 80, 24});
    cancel->setText(tr("Cancel"));
    auto* help = MakeControl<QPushButton>(this, kIdHelpCommand, {450, 70, 80, 24});
    help->setText(tr("&Help"));
    connect(ok, &QPushButton::clicked, this, &CTranslInDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CTranslInDialog::reject);
    connect(update, &QPushButton::clicked, this, &CTranslInDialog::OnUpdate);
    connect(reset, &QPushButton::clicked, this, &CTranslInDialog::OnReset);
    // Only the start year edit is watched while typing, so that the end year shown keeps in step.
    connect(m_startYearEdit, &QLineEdit::textChanged, this, &CTranslInDialog::OnStartYearChanged);
    resize(540, 310);
}

CTranslInDialog::~CTranslInDialog() = default;

bool CTranslInDialog::OnInitDialog()
{
    // The items go in before LoadValues, because ShowValues selects by index and an empty combo
    // box cannot take one.
    for (unsigned id : kDateFormatTexts)
        m_dateFormat->addItem(Res(id));
    for (unsigned id : kCharacterSetTexts)
        m_characterSet->addItem(Res(id));
    LoadValues(true);
    m_leadingSpin->SetRange(kMinLeading, kMaxLeading);
    m_breakLineSpin->SetRange(kMinBreakLine, kMaxBreakLine);
    return CHelpDialog::OnInitDialog();
}

void CTranslInDialog::LoadValues(bool fromCurrent)
{
    if (fromCurrent) {
        const NumberDateSettings numbers = GetNumberDateSettings();
        m_decimal = numbers.decimal;
        m_startYear = numbers.startYearOffset;
        m_datePattern = numbers.datePattern;
        const CInputSettings& input = GetInputSettings();
        m_leading = input.leadingCharacters;
        m_breakLine = input.pageBreakLine;
        // The look-ahead is the gap between the forced break and holePageLines: a break at 100
        // with 90 hole lines gives 10, and accept turns it back into holePageLines.
        m_lookAhead = input.pageBreakLine - input.holePageLines;
        m_ignoreFormFeeds = input.ignoreFormFeeds;
        m_ignoreLowAscii = input.ignoreLowAscii;
        m_caseSensitive = input.caseSensitiveTraps;
        m_ascii = input.oemInput;
    } else {
        // A saved value that breaks its rule leaves the dialog's value as it was.
        std::string extraction = GetNumberDateSettings().extractionPattern;
        ReadNumberDateSettings(m_decimal, m_datePattern, m_startYear, extraction);
        CInputSettings saved;
        ReadInputSettings(saved);
        m_leading = saved.leadingCharacters;
        m_breakLine = saved.pageBreakLine;
        m_lookAhead = saved.pageBreakLine - saved.holePageLines;
        m_ignoreFormFeeds = saved.ignoreFormFeeds;
        m_ignoreLowAscii = saved.ignoreLowAscii;
        m_caseSensitive = saved.caseSensitiveTraps;
        m_ascii = saved.oemInput;
    }
    ShowValues();
    // The start year as loaded decides the lower bound in ReadControls, so 1900 is accepted only
    // when it was loaded as 1900 (offset 0).
    m_startYearShown = m_startYear;
}

void CTranslInDialog::ShowValues()
{
    m_period->setChecked(m_decimal == '.');
    m_comma->setChecked(m_decimal != '.');
    SetWindowTextInt(m_leadingEdit, m_leading);
    // Years are kept as offsets from 1900: an offset of 50 shows the window 1950 to 2049.
    SetWindowTextInt(m_startYearEdit, m_startYear + 1900);
    SetWindowTextInt(m_endYearEdit, m_startYear + 1900 + 99);
    // Only the pattern's first letter picks the format, in either case: "d/m/y" selects index 1,
    // while any other letter or an empty pattern leaves no item selected.
    const char first = m_datePattern.empty() ? '\0' : cp1252::toUpper(m_datePattern.front());
    m_dateFormat->setCurrentIndex(first == 'Y' ? 2 : first == 'D' ? 1 : first == 'M' ? 0 : -1);
    // Index 0 is ASCII, matching oemInput true; ReadControls maps it back the same way.
    m_characterSet->setCurrentIndex(m_ascii ? 0 : 1);
    SetWindowTextInt(m_breakLineEdit, m_breakLine);
    m_formFeeds->setChecked(m_ignoreFormFeeds);
    m_lowAscii->setChecked(m_ignoreLowAscii);
    m_caseSensitiveBox->setChecked(m_caseSensitive);
}

void CTranslInDialog::OnStartYearChanged()
{
    // The window's last year follows the typed number at once, unchecked.
    bool ok = false;
    const int year = m_startYearEdit->text().trimmed().toInt(&ok);
    // The sum is taken in long long so that a typed number near the int maximum cannot overflow;
    // text that is not a number empties the end year.
    m_endYearEdit->setText(ok ? QString::number(static_cast<long long>(year) + 99) : QString());
}

// All three numbers are checked before any member is written, so a value out of range leaves every
// member unchanged.
bool CTranslInDialog::ReadControls()
{
    const char decimal = m_period->isChecked() ? '.' : ',';
    int leading = 0;
    if (!GetWindowTextIntInRange(m_leadingEdit, &leading, kMinLeading, kMaxLeading))
        return false;
    int year = 0;
    // For example, a loaded offset of 0 allows 1900 to 1999, and any other loaded offset allows
    // only 1901 to 1999.
    const int firstYear = m_startYearShown == 0 ? 1900 : 1901;
    if (!GetWindowTextIntInRange(m_startYearEdit, &year, firstYear, kLastStartYear))
        return false;
    const int format = m_dateFormat->currentIndex();
    int breakLine = 0;
    if (!GetWindowTextIntInRange(m_breakLineEdit, &breakLine, kMinBreakLine, kMaxBreakLine))
        return false;
    m_decimal = decimal;
    m_leading = leading;
    m_startYear = year - 1900;
    // With no date format selected (index -1), the previous pattern is kept.
    if (format >= 0 && format < 3)
        m_datePattern = kDatePatterns[format];
    m_breakLine = breakLine;
    m_ignoreFormFeeds = m_formFeeds->isChecked();
    m_ignoreLowAscii = m_lowAscii->isChecked();
    m_caseSensitive = m_caseSensitiveBox->isChecked();
    m_ascii = m_characterSet->currentIndex() == 0;
    return true;
}

// Writes only the saved defaults; the running settings change only through accept. The start year
// is stored as a full year such as 1950, and the decimal character as a one-character text.
void CTranslInDialog::OnUpdate()
{
    if (!ReadControls())
        return;
    using namespace keys;
    settings::writeText(kSettings, kInputDatePattern, m_datePattern);
    settings::writeText(kSettings, kDecimalDelimiter, std::string(1, m_decimal));
    settings::writeInt(kSettings, kLeadingCharacters, m_leading);
    settings::writeInt(kSettings, kStartYear, m_startYear + 1900);
    settings::writeInt(kSettings, kForcePageBreakAtLine, m_breakLine);
    settings::writeInt(kSettings, kIgnoreFormFeeds, m_ignoreFormFeeds ? 1 : 0);
    settings::writeInt(kSettings, kIgnoreLowAscii, m_ignoreLowAscii ? 1 : 0);
    settings::writeText(kSettings, kInputCharacterSet, m_ascii ? "ASCII" : "ANSI");
    settings::writeInt(kSettings, kCaseSensitiveTraps, m_caseSensitive ? 1 : 0);
}

void CTranslInDialog::OnReset()
{
    LoadValues(false);
}

void CTranslInDialog::accept()
{
    if (!ReadControls())
        return;
    CInputSettings& input = GetInputSettings();
    NumberDateSettings numbers = GetNumberDateSettings();
    // Changes are compared with the running settings in three groups, and each group drives its
    // own work below.
    const bool casesChanged = m_caseSensitive != input.caseSensitiveTraps;
    const bool inputChanged = m_leading != input.leadingCharacters || m_ascii != input.oemInput ||
                              m_ignoreFormFeeds != input.ignoreFormFeeds ||
                              m_ignoreLowAscii != input.ignoreLowAscii || casesChanged ||
                              m_breakLine != input.pageBreakLine;
    const bool numbersChanged = m_decimal != numbers.decimal;
    const bool datesChanged = m_datePattern != numbers.datePattern || m_startYear != numbers.startYearOffset;
    if (!inputChanged && !numbersChanged && !datesChanged) {
        reject();
        return;
    }

    // This is read before SetTablesOutOfDate below, so the later choice depends on whether the
    // tables were already out of date.
    const bool outOfDateBefore = m_fields.AreTablesOutOfDate();
    if (inputChanged) {
        // The extraction reads the report with these settings: it stops, and
        // its tables no longer match the report.
        m_fields.StopProcessing(true);
        m_fields.SetTablesOutOfDate(true);
        input.oemInput = m_ascii;
        input.leadingCharacters = m_leading;
        // The look-ahead survives only while it lies between 0 and the clamped break line minus
        // 10. With a break at 100 and a look-ahead of 10, holePageLines becomes 90. With a break
        // at 15, the look-ahead of 10 exceeds 5, falls to 0, and holePageLines becomes 15.
        input.pageBreakLine = ClampPageBreakLine(m_breakLine);
        const int lookAhead = m_lookAhead < 0 || m_lookAhead > input.pageBreakLine - 10 ? 0 : m_lookAhead;
        input.holePageLines = input.pageBreakLine - lookAhead;
        input.ignoreFormFeeds = m_ignoreFormFeeds;
        input.ignoreLowAscii = m_ignoreLowAscii;
        // The trap masks depend on case sensitivity, so they are recompiled only when it changed.
        if (casesChanged) {
            input.caseSensitiveTraps = m_caseSensitive;
            GetLevelArray().RecompileMasks();
        }
        // The list passed to the constructor, or else the process-wide one, applies the new page
        // settings.
        if (CExtFileList* files = m_files ? m_files : GetExtFileList())
            files->ApplyPageSettings();
        if (IReportView* view = GetReportView()) {
            // A trap being edited in the report view's trap bar is compiled again with the new
            // case rule before the report reloads.
            if (auto* reportView = dynamic_cast<CGViewWnd*>(view);
                casesChanged && reportView && reportView->IsTemplateEditing()) {
                if (CTrapBar* bar = reportView->GetTrapBar())
                    bar->Session().RecompileTrap();
            }
            view->ReloadReport(true);
        }
    }

    // The old decimal character is kept for ApplySettingsToCalcFields, which gets it together with
    // the argument separator.
    const char oldDecimal = numbers.decimal;
    numbers.decimal = m_decimal;
    numbers.datePattern = m_datePattern;
    numbers.startYearOffset = m_startYear;
    SetNumberDateSettings(numbers);

    // When the tables were current and no input setting changed, the calculated fields are adapted
    // in place under a wait cursor. Otherwise the tables are out of date, and only a date change
    // asks for every formula to be reparsed.
    if (!outOfDateBefore && !inputChanged) {
        // The tables stay: the calculated fields follow the new conventions.
        WaitCursor wait;
        if (numbersChanged)
            m_fields.ApplySettingsToCalcFields(GetArgumentSeparator(), oldDecimal);
        m_fields.RecheckTypedFields(numbersChanged, datesChanged);
    } else if (datesChanged) {
        ReparseAllFormulas(m_fields);
    }
    SetProfileModified(true);
    CHelpDialog::accept();
}

} // namespace tarnwick
