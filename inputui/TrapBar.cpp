/*
 * A bar that edits one template's trap and fields. It holds a row with the name, the page-header
 * and floating switches and OK, Cancel and Help; a trap-line row with arrows, a line count and the
 * trap and field buttons; a hint; then a trap-string editor above a sample-line editor. The
 * template's state lives in m_session: handlers forward each edit to it, and Refresh copies its
 * state back into the controls. The session schedules delayed work through a single-shot timer,
 * which recolours the trap at once and calls OnTimer later. BeginEdit starts an edit, and OK or
 * Cancel ends it by emitting finished.
 */
#include "inputui/TrapBar.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/TableField.h"
#include "engine/TrapMask.h"
#include "outputui/FieldPropertiesSheet.h"
#include "resources/icons/ProgramIcons.h"
#include "resources/HelpMap.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <tuple>

namespace tarnwick {

namespace {

constexpr unsigned kHelpTrapBar = 820;
constexpr unsigned kIdTrapPosition = 844;
constexpr unsigned kIdCountOf = 13503;
constexpr unsigned kIdHintPageHeader = 4441;
constexpr unsigned kIdHintUser = 4442;
// This is the delay the postal-code button asks of the session before its delayed update.
constexpr int kUpdateDelayMs = 500;
// This is the highest line the arrows step to, even when the template has more lines; text typed
// in the box is not capped here.
constexpr int kMaxTrapLineArrows = 64;
constexpr int kSpacer = 8;
// This is the minimum height, in pixels, of the bottom strip that resizes the bar.
constexpr int kBottomGrip = 6;

// The resource string is formatted with one integer and converted from Windows-1252.
QString Res(unsigned id, int value)
{
    return cp1252::toQString(FormatResString(id, value));
}

// The glyph of each bar button (resources/icons/trapbar/<name>.svg).
const char* ButtonGlyph(int id)
{
    // An unknown id gives an empty name. MakeButton keeps the button's text whenever the icon it
    // gets is null.
    switch (id) {
    case 9112: return "replace-sample";
    case 9105: return "alpha-trap";
    case 9108: return "numeric-trap";
    case 9106: return "blank-trap";
    case 9107: return "nonblank-trap";
    case 9109: return "numeric-or-trap";
    case 9117: return "postal-trap";
    case 9118: return "reset-trap";
    case 9121: return "auto-define-fields";
    case 9111: return "field-definition";
    case 9120: return "reset-field";
    case 9114: return "reset-all-fields";
    default: return "";
    }
}

int FrameWidth(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

} // namespace

CTrapBar::CTrapBar(CLevelArray& levels, CReportDB& app, ITrapBarHost* host, QWidget* parent)
    : QWidget(parent), m_session(levels, app, host, CTrapDisplayChars::FromSettings()),
      m_previousHelp(GetCurrentHelpContext())
{
    setObjectName("TRAPBAR");
    setProperty(resources::kHelpContextProperty, kHelpTrapBar);
    setAutoFillBackground(true);
    setMouseTracking(true);
    SetCurrentHelpContext(kHelpTrapBar);

    m_timer.setSingleShot(true);
    // On timeout the session finishes its delayed work, then the controls show the result.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_session.OnTimer();
        Refresh();
    });
    // Each request recolours the trap at once. Restarting the running timer folds requests made
    // within the delay into one OnTimer call.
    m_session.SetScheduler([this](int delay) {
        UpdateTrapColours();
        m_timer.start(delay);
    });

    m_controls = new QWidget(this);
    auto* top = new QHBoxLayout;
    auto* nameLabel = new QLabel(tr("Nam&e:"), m_controls);
    top->addWidget(nameLabel);
    m_name = new QLineEdit(m_controls);
    m_name->setObjectName("9638");
    m_name->setMaxLength(31);
    nameLabel->setBuddy(m_name);
    top->addWidget(m_name);
    m_pageHeader = new QCheckBox(tr("Page Header"), m_controls);
    m_pageHeader->setObjectName("9639");
    m_floating = new QCheckBox(tr("Floating Trap"), m_controls);
    m_floating->setObjectName("9122");
    top->addWidget(m_pageHeader);
    top->addWidget(m_floating);
    auto* ok = new QPushButton(tr("OK"), m_controls);
    ok->setObjectName("1");
    auto* cancel = new QPushButton(tr("Cancel"), m_controls);
    cancel->setObjectName("2");
    auto* help = new QPushButton(tr("&Help"), m_controls);
    help->setObjectName("57670");
    top->addWidget(ok);
    top->addWidget(cancel);
    top->addWidget(help);

    // The trap-line row: label, box, arrows, count, then the buttons in
    // their groups, spacers between the groups.
    auto* row = new QHBoxLayout;
    auto* lineLabel = new QLabel(tr("Trap &Line:"), m_controls);
    lineLabel->setObjectName("9119");
    row->addWidget(lineLabel);
    m_trapLine = new QLineEdit(m_controls);
    m_trapLine->setObjectName("9104");
    m_trapLine->setMaximumWidth(40);
    lineLabel->setBuddy(m_trapLine);
    row->addWidget(m_trapLine);
    auto* arrows = new QWidget(m_controls);
    arrows->setObjectName("9501");
    auto* arrowLayout = new QVBoxLayout(arrows);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    arrowLayout->setSpacing(0);
    // Up adds 1 and down subtracts 1. Auto-repeat steps while the arrow is held, and the arrows
    // take no focus, so the editor keeps it.
    for (const int delta : {1, -1}) {
        auto* arrow = new QToolButton(arrows);
        arrow->setObjectName(delta > 0 ? "9501.up" : "9501.down");
        arrow->setArrowType(delta > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setFixedSize(16, 11);
        arrowLayout->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, delta] { OnTrapLineStep(delta); });
    }
    row->addWidget(arrows);
    m_count = new QLabel(m_controls);
    m_count->setObjectName("9113");
    m_count->setTextFormat(Qt::PlainText);
    row->addWidget(m_count);
    row->addWidget(MakeButton(9112));
    row->addSpacing(2 * kSpacer);
    // Only the trap-class group and reset-trap go through OnTrapButton; the other buttons are
    // connected one by one below.
    for (const int id : {9105, 9108, 9106, 9107, 9109, 9117, 9118}) {
        row->addWidget(MakeButton(id));
        connect(m_buttons[id], &QToolButton::clicked, this, [this, id] { OnTrapButton(id); });
    }
    row->addSpacing(2 * kSpacer);
    for (const int id : {9121, 9111, 9120, 9114})
        row->addWidget(MakeButton(id));
    row->addStretch();
    // The bar does not replace the sample itself; whoever is connected to the signal does.
    connect(m_buttons[9112], &QToolButton::clicked, this, [this] { emit replaceSampleRequested(); });
    connect(m_buttons[9121], &QToolButton::clicked, this, [this] { OnAutoDefineFields(); });
    connect(m_buttons[9120], &QToolButton::clicked, this, [this] { OnResetSelectedField(); });
    connect(m_buttons[9114], &QToolButton::clicked, this, [this] { OnResetAllFields(); });
    connect(m_buttons[9111], &QToolButton::clicked, this, [this] { OnFieldDefinition(); });

    m_hint = new QLabel(m_controls);
    m_hint->setObjectName("9100");
    m_hint->setTextFormat(Qt::PlainText); // it may quote a template's name
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(4, 4, 4, 0);
    controls->addLayout(top);
    controls->addLayout(row);
    controls->addWidget(m_hint);

    m_trapEdit = new CTrapStringEdit(*this, this);
    m_fieldEdit = new CFieldEdit(*this, this);
    // The editors' mnemonics: their labels stay hidden in the margin.
    for (const auto& [id, key, editor] : {std::tuple<const char*, const char*, QWidget*>{"9102", "Alt+T", m_trapEdit},
                                          {"9103", "Alt+S", m_fieldEdit}}) {
        auto* label = new QLabel(this);
        label->setObjectName(id);
        label->hide();
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key)), this);
        // The shortcuts fire only while the focus is inside the bar. Alt+S keeps the sample
        // editor's caret cell instead of only focusing it.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, editor = editor] {
            if (editor == m_fieldEdit)
                RestoreCaretOfSampleEditor();
            else
                editor->setFocus();
        });
    }
    // The system fixed font serves until BeginEdit or RefreshEditors passes the view's font. The
    // character width is at least 1 because RequestViewScroll and RestoreCaret divide by it.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_trapEdit->setFont(fixed);
    m_fieldEdit->setFont(fixed);
    const QFontMetrics metrics(fixed);
    m_charWidth = std::max(metrics.horizontalAdvance(QLatin1Char('W')), 1);
    m_lineHeight = std::max(metrics.height() + metrics.leading(), 1);
    m_colours = ReadTrapBarColours(palette());

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(help, &QPushButton::clicked, this, [this] {
        EndSampleSelection();
        ShowHelpTopic(kHelpTrapBar);
    });
    // textEdited fires only on user edits, never on setText, so Refresh rewriting the box does not
    // feed back into the session.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session.SetNameText(cp1252::fromQString(text)); });
    connect(m_trapLine, &QLineEdit::textEdited, this, [this] { OnTrapLineChanged(); });
    // clicked, unlike toggled, is not emitted by setChecked in Refresh, so refreshing never
    // changes the session.
    connect(m_pageHeader, &QCheckBox::clicked, this, [this](bool on) {
        EndSampleSelection();
        m_session.SetPageHeader(on);
        Refresh();
    });
    connect(m_floating, &QCheckBox::clicked, this, [this](bool on) {
        EndSampleSelection();
        m_session.SetFloatingTrap(on);
        Refresh();
    });
    LayoutBar();
}

CTrapBar::~CTrapBar()
{
    // The help context is restored and the status pane cleared when the bar goes away.
    SetCurrentHelpContext(m_previousHelp);
    if (m_status)
        m_status(QString());
}

QToolButton* CTrapBar::MakeButton(int id)
{
    auto* button = new QToolButton(m_controls);
    button->setObjectName(QString::number(id));
    // The same resource string serves as the tooltip and as the text shown when no icon is found.
    const QString tip = cp1252::toQString(LoadResString(static_cast<unsigned>(id)));
    button->setToolTip(tip);
    button->setText(tip);
    const QIcon glyph = ProgramIcon(QStringLiteral("trapbar"), QString::fromLatin1(ButtonGlyph(id)));
    if (!glyph.isNull()) {
        button->setIcon(glyph);
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setFocusPolicy(Qt::NoFocus);
    // Connected before the command itself, so it runs first.
    connect(button, &QToolButton::clicked, this, [this] { EndSampleSelection(); });
    // UpdateCommands and the constructor's connections look buttons up by id, so every id they use
    // must be made here first.
    m_buttons[id] = button;
    return button;
}

// ---- Opening ----

void CTrapBar::BeginEdit(int index, int maxTrapLength, const PBox& selection,
                         const CTrapBarSession::PageLines& pages, int firstVisibleColumn, const QFont* viewFont)
{
    // Colours are re-read on every edit, because the palette may have changed while the bar was
    // hidden.
    m_colours = ReadTrapBarColours(palette());
    m_fieldEdit->ReadColours();
    if (viewFont) {
        m_trapEdit->setFont(*viewFont);
        m_fieldEdit->setFont(*viewFont);
        const QFontMetrics metrics(*viewFont);
        m_charWidth = std::max(metrics.horizontalAdvance(QLatin1Char('W')), 1);
        m_lineHeight = std::max(metrics.height() + metrics.leading(), 1);
    }
    // The session loads the new samples before the sample editor lays out its lines, because the
    // layout reads them.
    m_session.BeginEdit(index, maxTrapLength, selection, pages);
    m_trapEdit->SetFirstColumn(firstVisibleColumn);
    m_fieldEdit->SetFirstColumn(firstVisibleColumn);
    m_trapFocus = true;
    m_trapEdit->SetCaret(firstVisibleColumn);
    m_fieldEdit->LayoutLines(CFieldEdit::kLayoutNewSamples);
    LayoutBar(true);
    Refresh();
    m_trapEdit->setFocus();
    // The status shows the caret's 1-based column.
    SetStatus(Res(kIdTrapPosition, m_trapEdit->Caret() + 1));
}

void CTrapBar::ShowBar()
{
    show();
    setEnabled(true);
    m_fieldEdit->LayoutLines(CFieldEdit::kLayoutNewSamples);
    LayoutBar(true);
    m_trapEdit->setFocus();
}

void CTrapBar::LoadSamplesFromSelection(const PBox& selection, const CTrapBarSession::PageLines& pages)
{
    // The caret is saved as a pixel point, because the cell it was on may change with the new
    // samples.
    const QPoint caret = m_trapFocus ? QPoint(m_trapEdit->CaretX(), 0) : m_fieldEdit->CaretPoint();
    m_session.LoadSamplesFromSelection(selection, pages);
    // The new samples may have fewer lines than the trap line names.
    m_session.CheckTrapLineRange();
    m_fieldEdit->LayoutLines(CFieldEdit::kLayoutNewSamples);
    LayoutBar(true);
    RestoreCaret(caret);
    // As when the trap line box changes: the trap is checked against the new samples.
    m_session.SetTrapLineText(m_session.TrapLineText());
    m_fieldEdit->update();
    Refresh();
}

void CTrapBar::SetPageSource(std::unique_ptr<ITrapPageSource> source) { m_pageSource = std::move(source); }

// ---- Scrolling and fonts ----

void CTrapBar::ScrollWithView(int code, int pixels, int position)
{
    // The sample editor scrolls by pixels and the trap editor by columns: line left and right move
    // one column, and other codes take position as the new first column.
    m_fieldEdit->ScrollColumns(pixels);
    switch (code) {
    case kLineLeft:
        m_trapEdit->SetFirstColumn(m_trapEdit->FirstColumn() - 1);
        break;
    case kLineRight:
        m_trapEdit->SetFirstColumn(m_trapEdit->FirstColumn() + 1);
        break;
    default:
        m_trapEdit->SetFirstColumn(position);
        break;
    }
    // The caret's screen point is kept and its cell recomputed, unless a drag is in progress.
    if (m_fieldEdit->hasFocus() && !m_fieldEdit->IsDragging())
        m_fieldEdit->SetCaretCell(m_fieldEdit->CaretPoint());
}

bool CTrapBar::RequestViewScroll(int code, int position)
{
    const int before = m_fieldEdit->FirstColumn();
    // When a view listens, it does the scrolling. The result is read afterwards from the sample
    // editor's first column.
    if (isSignalConnected(QMetaMethod::fromSignal(&CTrapBar::viewScrollRequested))) {
        emit viewScrollRequested(code, position);
    } else {
        // No report view: the editors scroll over the trap's columns by themselves.
        const int visible = std::max(m_fieldEdit->TextArea().width() / m_charWidth, 1);
        // For example, a 400 px text area with 8 px characters shows 50 columns. A maximum trap
        // length of 120 then gives last = 70, and a page right from 40 clamps to 70 and scrolls
        // 240 px.
        const int last = std::max(m_session.MaxTrapLength() - visible, 0);
        int next = before;
        switch (code) {
        case kLineLeft: next = before - 1; break;
        case kLineRight: next = before + 1; break;
        case kPageLeft: next = before - visible; break;
        case kPageRight: next = before + visible; break;
        case kThumbPosition: next = position; break;
        case kScrollLeft: next = 0; break;
        case kScrollRight: next = last; break;
        default: break;
        }
        next = std::clamp(next, 0, last);
        if (next != before)
            ScrollWithView(code, (next - before) * m_charWidth, next);
    }
    return m_fieldEdit->FirstColumn() != before;
}

void CTrapBar::AutoScrollCaret(int key, bool sampleEditor)
{
    // x is the caret's pixel offset from the editor's left edge. The left test reads the sample
    // editor's first column for both editors.
    const int w = m_charWidth;
    const int x = sampleEditor ? (m_fieldEdit->CaretColumn() - m_fieldEdit->FirstColumn()) * w : m_trapEdit->CaretX();
    const int clientWidth = sampleEditor ? m_fieldEdit->TextArea().width() : m_trapEdit->width();
    // The caret's column stays the same; the text moves under it.
    if (x < w && m_fieldEdit->FirstColumn() > 0 && key != Qt::Key_Right) {
        RequestViewScroll(kLineLeft);
        update();
    }
    if (key == Qt::Key_Left)
        return;
    // For example, a 500 px client area scrolls right once x reaches 480.
    if (x >= clientWidth * 96 / 100) {
        RequestViewScroll(kLineRight);
        update();
    }
}

void CTrapBar::RefreshEditors(const QFont& viewFont)
{
    m_trapEdit->setFont(viewFont);
    m_fieldEdit->setFont(viewFont);
    const QFontMetrics metrics(viewFont);
    m_charWidth = std::max(metrics.horizontalAdvance(QLatin1Char('W')), 1);
    m_lineHeight = std::max(metrics.height() + metrics.leading(), 1);
    // The first layout sizes the trap editor for the new line height before the lines are laid
    // out. The second layout adds the repaint with the new size hint.
    LayoutBar(false);
    m_fieldEdit->LayoutLines(CFieldEdit::kLayoutFont);
    LayoutBar(true);
    // After a font change both carets go back to the start: column 0, or cell (0, 0).
    m_trapEdit->SetCaret(0);
    if (m_trapFocus) {
        m_trapEdit->setFocus();
    } else {
        m_fieldEdit->setFocus();
        m_fieldEdit->SetCaretCell(QPoint(0, 0));
    }
}

void CTrapBar::SetTextMargin(int pixels)
{
    // A negative margin counts as 0.
    m_textMargin = std::max(pixels, 0);
    LayoutBar(false);
    m_fieldEdit->LayoutLines(CFieldEdit::kLayoutFont);
}

// ---- Layout ----

int CTrapBar::SampleTop() const
{
    // This is the first pixel row below the trap editor and its frame.
    return m_trapEdit->geometry().bottom() + 1 + FrameWidth(this);
}

QSize CTrapBar::sizeHint() const
{
    // For example, SampleTop 70, five visible 16 px lines and a 6 px margin ask for 156 px.
    const int height = SampleTop() + m_fieldEdit->VisibleLines() * m_lineHeight + BottomMargin();
    return QSize(m_controls->sizeHint().width(), height);
}

void CTrapBar::LayoutBar(bool force)
{
    const int controlsHeight = m_controls->sizeHint().height();
    m_controls->setGeometry(0, 0, width(), controlsHeight);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int left = m_textMargin;
    // The trap editor leaves room on its right for a vertical scroll bar. It is at least one
    // character wide and has 4 px more height than a line.
    m_trapEdit->setGeometry(left, controlsHeight + FrameWidth(this),
                            std::max(width() - left - scrollBar, m_charWidth), m_lineHeight + 4);
    NotifySizeHint();
    if (force)
        repaint();
}

void CTrapBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Layout waits until both editors exist.
    if (!m_trapEdit || !m_fieldEdit)
        return;
    LayoutBar(false);
    m_fieldEdit->LayoutLines(CFieldEdit::kLayoutResize);
    NotifySizeHint();
}

int CTrapBar::BottomMargin() const
{
    // For example, a 1 px frame gives max(2, 6) = 6.
    return std::max(2 * FrameWidth(this), kBottomGrip);
}

bool CTrapBar::OnBottomEdge(const QPoint& point) const
{
    return point.y() >= height() - BottomMargin() && point.y() < height();
}

void CTrapBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && OnBottomEdge(event->position().toPoint())) {
        // For example, a press at y 197 on a 200 px bar stores -3. A move to y 250 then gives 253,
        // which keeps the grabbed point under the cursor.
        m_sizingFrom = static_cast<int>(event->position().y()) - height();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CTrapBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (m_sizingFrom != kNotSizing) {
        // Only the bottom edge sizes the bar; the sample editor shows the
        // whole lines that fit and the view takes the height they need.
        const int lowest = SampleTop() + m_lineHeight + BottomMargin();
        resize(width(), std::max(point.y() - m_sizingFrom, lowest));
        return;
    }
    setCursor(OnBottomEdge(point) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void CTrapBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_sizingFrom != kNotSizing && event->button() == Qt::LeftButton) {
        m_sizingFrom = kNotSizing;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CTrapBar::NotifySizeHint()
{
    // The view places the bar at the height it asks for.
    const QSize hint = sizeHint();
    // updateGeometry runs only when the hint really changes, so each resize does not make the
    // layout run again.
    if (hint == m_lastHint)
        return;
    m_lastHint = hint;
    updateGeometry();
}

void CTrapBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The field editor check skips palette changes that arrive before the editors exist.
    if (event->type() == QEvent::PaletteChange && m_fieldEdit) {
        m_colours = ReadTrapBarColours(palette());
        m_fieldEdit->ReadColours();
        UpdateTrapColours();
    }
}

// ---- State ----

void CTrapBar::SetTrapFocus(bool on)
{
    m_trapFocus = on;
    UpdateCommands();
}

void CTrapBar::SetStatus(const QString& text)
{
    if (m_status)
        m_status(text);
}

void CTrapBar::RestoreCaret(const QPoint& point)
{
    if (m_trapFocus) {
        // A pixel x becomes a column. For example, x 96 with 8 px characters and first column 10
        // puts the caret at column 22.
        m_trapEdit->SetCaret(point.x() / m_charWidth + m_trapEdit->FirstColumn());
        m_trapEdit->setFocus();
    } else {
        m_fieldEdit->setFocus();
        m_fieldEdit->SetCaretCell(point);
    }
}

void CTrapBar::RestoreCaretOfSampleEditor()
{
    const QPoint caret = m_fieldEdit->CaretPoint();
    m_fieldEdit->setFocus();
    m_fieldEdit->SetCaretCell(caret);
}

void CTrapBar::UpdateTrapColours()
{
    // A postal trap counts as matched when its postal sample is found; any other trap counts as
    // matched when it matches the sample. An empty trap always gets the plain window colours.
    const bool matched =
        !m_session.IsTrapEmpty() && (m_session.IsPostalTrap() ? m_session.PostalSampleFound() : m_session.TrapMatchesSample());
    if (matched)
        m_trapEdit->SetColours(m_colours.trapLineText, m_colours.trapLine);
    else
        m_trapEdit->SetColours(m_colours.windowText, m_colours.window);
}

void CTrapBar::Refresh()
{
    // m_refreshing stops a Refresh started from within one from running again.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // A name typed with letters Windows-1252 lacks stays in the box as typed
    // (the session holds it with "?" for them), so that OK refuses it.
    if (cp1252::fromQString(m_name->text()) != m_session.NameText())
        m_name->setText(cp1252::toQString(m_session.NameText()));
    // The box is rewritten only when its text differs, so text the user is typing does not lose
    // its cursor position.
    if (m_trapLine->text() != cp1252::toQString(m_session.TrapLineText()))
        m_trapLine->setText(cp1252::toQString(m_session.TrapLineText()));
    m_count->setText(Res(kIdCountOf, m_session.Working().GetNoOfLines()));
    m_pageHeader->setChecked(m_session.IsPageHeaderOn());
    m_pageHeader->setEnabled(m_session.IsPageHeaderEnabled());
    m_floating->setChecked(m_session.IsFloatingTrapOn());
    m_hint->setText(cp1252::toQString(LoadResString(m_session.IsPageHeaderOn() ? kIdHintPageHeader : kIdHintUser)));
    UpdateTrapColours();
    m_trapEdit->update();
    m_fieldEdit->update();
    UpdateCommands();
    m_refreshing = false;
}

void CTrapBar::UpdateCommands()
{
    // Replace-sample, reset-all-fields and reset-trap stay usable in any state.
    for (const int id : {9112, 9114, 9118})
        m_buttons[id]->setEnabled(true);
    for (const int id : {9105, 9106, 9107, 9108, 9109})
        m_buttons[id]->setEnabled(m_trapFocus);
    m_buttons[9117]->setEnabled(m_trapFocus && !m_session.IsFloatingTrapOn());
    // The field buttons need the sample editor to have the focus and a field under its caret.
    const bool fieldAtCaret =
        !m_trapFocus && m_fieldEdit->FieldAt(m_fieldEdit->CaretLine(), m_fieldEdit->CaretColumn()) != nullptr;
    m_buttons[9120]->setEnabled(fieldAtCaret);
    m_buttons[9111]->setEnabled(fieldAtCaret);
    // Auto-define needs a non-empty, non-postal trap and no keyboard selection in progress.
    m_buttons[9121]->setEnabled(!m_fieldEdit->InKeyboardSelection() && !m_session.IsTrapEmpty() &&
                                !m_session.IsPostalTrap());
}

// ---- Commands ----

void CTrapBar::EndSampleSelection()
{
    m_fieldEdit->CancelKeyboardSelection();
}

void CTrapBar::OnTrapLineStep(int delta)
{
    EndSampleSelection();
    int value = 0;
    const std::string& text = m_session.TrapLineText();
    std::from_chars(text.data(), text.data() + text.size(), value);
    const int highest = std::clamp(m_session.Working().GetNoOfLines(), 1, kMaxTrapLineArrows);
    // For example, "7" on a ten-line template with the down arrow gives 6; "3" on a two-line
    // template with the up arrow clamps to 2.
    const int next = std::clamp(value + delta, 1, highest);
    m_trapLine->setText(QString::number(next));
    OnTrapLineChanged();
}

void CTrapBar::OnTrapLineChanged()
{
    EndSampleSelection();
    m_session.SetTrapLineText(cp1252::fromQString(m_trapLine->text()));
    m_fieldEdit->update();
    Refresh();
}

void CTrapBar::OnTrapButton(int id)
{
    // Reset-trap works whichever editor has the focus; every other button needs the trap editor to
    // have it.
    if (id == 9118) {
        m_session.ResetTrap();
        m_trapEdit->SetCaret(0);
        Refresh();
        return;
    }
    if (!m_trapFocus)
        return;
    m_trapEdit->setFocus();
    switch (id) {
    case 9105:
        // Each class button types the display character the session maps that class to.
        m_trapEdit->TypeChar(m_session.DisplayChars().DisplayOf(kTrapLetter));
        break;
    case 9106:
        m_trapEdit->TypeChar(m_session.DisplayChars().DisplayOf(kTrapBlank));
        break;
    case 9107:
        m_trapEdit->TypeChar(m_session.DisplayChars().DisplayOf(kTrapNonBlank));
        break;
    case 9108:
        m_trapEdit->TypeChar(m_session.DisplayChars().DisplayOf(kTrapDigit));
        break;
    case 9109:
        m_trapEdit->TypeChar('|');
        break;
    case 9117: {
        std::string text = m_session.TrapText();
        const size_t n = std::min<size_t>(5, text.size());
        // Up to five leading characters are overwritten with as much of "<ZIP>". For example, "AB"
        // becomes "<Z", and "123456789" becomes "<ZIP>6789".
        text.replace(0, n, std::string("<ZIP>").substr(0, n));
        m_session.SetTrapText(text);
        m_trapEdit->SetCaret(5);
        RequestViewScroll(kScrollLeft);
        m_session.ScheduleUpdate(kUpdateDelayMs);
        Refresh();
        break;
    }
    default:
        break;
    }
}

void CTrapBar::OnResetSelectedField()
{
    const QPoint caret = m_fieldEdit->CaretPoint();
    // The field is removed by its name, and the caret's point is kept for the restore.
    if (CDisplayField* d = m_fieldEdit->FieldAt(m_fieldEdit->CaretLine(), m_fieldEdit->CaretColumn()))
        m_session.RemoveField(d->GetField()->GetName());
    m_fieldEdit->update();
    RestoreCaret(caret);
    Refresh();
}

void CTrapBar::ShowFieldProperties(const QPoint& point)
{
    EndSampleSelection();
    m_fieldEdit->setFocus();
    SetTrapFocus(false);
    const CDisplayField* field = m_fieldEdit->FieldAtPoint(point);
    if (!field) {
        // Without a field at the point, the caret only moves there and no sheet opens.
        m_fieldEdit->SetCaretCell(point);
        UpdateCommands();
        return;
    }
    const std::string startName = field->GetField()->GetName();
    m_session.AppFields().StopProcessing(false);
    CReportDB names;
    m_session.FillCombinedTable(names);
    // Names are filled in before the call. The name returned is the one used to look up the
    // working field, which may differ from the name that was clicked.
    const std::string name = m_session.PrepareFieldForProperties(startName, names);
    CDisplayField* working = m_session.WorkFields().FindDisplayField(name);
    if (!working) {
        m_fieldEdit->SetCaretCell(point);
        UpdateCommands();
        return;
    }
    // The sheet's names are tested against the fields as they are now.
    m_session.FillCombinedTable(names);
    const CDisplayField* next = m_fieldEdit->NextFieldAfter(working->GetOffset(), working->GetLine());
    // The field's width is limited by the next field found after it.
    const int maxWidth = m_session.MaxFieldWidth(*working, next);
    // Advanced settings are shown only for a fixed, non-postal trap.
    const bool showAdvanced = !working->IsFloating() && !m_session.IsPostalTrap();
    // The sheet edits a copy: a cancelled sheet leaves the working field as it was.
    CDisplayField copy(*working, true);
    {
        // The bar's output tree is the application's, whose data items name
        // the application's fields: mappings are edited where those change.
        CFieldPropertiesSheet sheet(&copy, m_fieldEdit, maxWidth, showAdvanced, m_session.AppFields(), &names);
        // The sheet is scoped so that it is gone before the editor repaints and the caret is
        // placed.
        if (sheet.exec() == QDialog::Accepted)
            m_session.ApplyFieldProperties(name, copy);
    }
    m_fieldEdit->update();
    m_fieldEdit->SetCaretCell(point);
    Refresh();
}

void CTrapBar::OnFieldDefinition()
{
    EndSampleSelection();
    const QPoint caret = m_fieldEdit->CaretPoint();
    // The caret's own point chooses the field, so this acts on the field under the caret.
    ShowFieldProperties(caret);
    RestoreCaret(caret);
}

void CTrapBar::OnResetAllFields()
{
    m_session.RemoveAllFields();
    m_fieldEdit->update();
    // With no fields left, the focus moves to the sample editor and its caret cell is kept.
    m_trapFocus = false;
    RestoreCaretOfSampleEditor();
    Refresh();
}

void CTrapBar::OnOK()
{
    EndSampleSelection();
    // The timer is stopped so that a pending OnTimer cannot run while the bar closes.
    m_timer.stop();
    // A letter without a Windows-1252 byte would be stored as "?": the name is refused.
    const std::optional<std::string> name = cp1252::fromQStringExact(m_name->text());
    if (!name) {
        ShowOutsideCharacterSet(MB_OK | MB_ICONSTOP, m_name->text());
        m_name->setFocus();
        return;
    }
    m_session.SetNameText(*name);
    // When the session refuses OK, the bar stays open and shows the session's state.
    if (!m_session.OnOK()) {
        Refresh();
        return;
    }
    emit finished(true);
}

void CTrapBar::OnCancel()
{
    EndSampleSelection();
    m_timer.stop();
    // The session undoes the edit before finished(false) tells the owner.
    m_session.OnCancel();
    emit finished(false);
}

} // namespace tarnwick
