#include "inputui/TrapBar.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/DisplayField.h"
#include "engine/LevelArray.h"
#include "engine/TableField.h"
#include "engine/TrapMask.h"
#include "inputui/TrapEditText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {

namespace {

constexpr unsigned kHelpTrapBar = 820;
constexpr unsigned kIdTrapPosition = 844;
constexpr unsigned kIdSamplePosition = 843;
constexpr unsigned kIdCountOf = 13503;
constexpr unsigned kIdHintPageHeader = 4441;
constexpr unsigned kIdHintUser = 4442;
constexpr int kUpdateDelayMs = 500;
constexpr int kVisibleSamples = 10;

QString Res(unsigned id, int value)
{
    return cp1252::toQString(FormatResString(id, value));
}

} // namespace

// ---- Trap editor ----

CTrapStringEdit::CTrapStringEdit(CTrapBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setObjectName("9356");
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(bar.LineHeight() + 4);
}

void CTrapStringEdit::SetCaret(int position)
{
    m_state.text = m_bar.Session().TrapText();
    const int last = std::max(static_cast<int>(m_state.text.size()) - 1, 0);
    m_state.start = m_state.end = std::clamp(position, 0, last);
    update();
}

void CTrapStringEdit::Store()
{
    m_bar.Session().SetTrapText(m_state.text);
}

void CTrapStringEdit::AfterEdit()
{
    CTrapBarSession& session = m_bar.Session();
    session.ValidateTrap(false, false);
    if (session.TrapMatchesSample())
        session.RecomputeFloatingFields();
    session.ScheduleUpdate(kUpdateDelayMs);
    m_bar.SetStatus(Res(kIdTrapPosition, m_state.end + 1));
    m_bar.Refresh();
}

void CTrapStringEdit::TypeChar(char c)
{
    m_state.text = m_bar.Session().TrapText();
    if (TrapTypeChar(m_state, c)) {
        Store();
        AfterEdit();
    }
}

void CTrapStringEdit::Paste(const std::string& text)
{
    m_state.text = m_bar.Session().TrapText();
    if (TrapPaste(m_state, text)) {
        Store();
        AfterEdit();
    }
}

void CTrapStringEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CTrapBarSession& session = m_bar.Session();
    const bool matched = !session.IsTrapEmpty() &&
                         (session.IsPostalTrap() ? session.PostalSampleFound() : session.TrapMatchesSample());
    painter.fillRect(rect(), matched ? QColor(252, 255, 190) : palette().base().color());
    painter.setFont(font());
    painter.setPen(matched ? QColor(0, 0, 0) : palette().text().color());
    const std::string& text = session.TrapText();
    const int w = m_bar.CharWidth();
    const int ascent = QFontMetrics(font()).ascent();
    for (size_t i = 0; i < text.size(); ++i)
        painter.drawText(static_cast<int>(i) * w, 2 + ascent, cp1252::toQString(std::string_view(&text[i], 1)));
    if (hasFocus())
        painter.fillRect(QRect(m_state.end * w, 1, 2, height() - 2), palette().text().color());
}

void CTrapStringEdit::keyPressEvent(QKeyEvent* event)
{
    m_state.text = m_bar.Session().TrapText();
    const int last = static_cast<int>(m_state.text.size()) - 1;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    bool edited = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return;
    case Qt::Key_Backspace:
        edited = TrapBackspace(m_state);
        break;
    case Qt::Key_Delete:
        if (shift) { // cut
            QApplication::clipboard()->setText(cp1252::toQString(m_state.text.substr(
                static_cast<size_t>(m_state.start), static_cast<size_t>(m_state.end - m_state.start))));
        }
        edited = TrapDelete(m_state);
        break;
    case Qt::Key_Left:
        m_state.start = m_state.end = std::max(m_state.end - 1, 0);
        break;
    case Qt::Key_Right:
        if (m_state.end < last)
            m_state.start = m_state.end = m_state.end + 1;
        break;
    case Qt::Key_Home:
        m_state.start = m_state.end = 0;
        break;
    case Qt::Key_End:
        m_state.start = m_state.end = std::max(last - 1, 0);
        break;
    case Qt::Key_Insert:
        if (shift)
            Paste(cp1252::fromQString(QApplication::clipboard()->text()));
        else if (ctrl)
            QApplication::clipboard()->setText(QString());
        return;
    default:
        if (ctrl && event->key() == Qt::Key_V) {
            Paste(cp1252::fromQString(QApplication::clipboard()->text()));
            return;
        }
        if (ctrl && (event->key() == Qt::Key_C || event->key() == Qt::Key_X)) {
            QApplication::clipboard()->setText(cp1252::toQString(m_state.text.substr(
                static_cast<size_t>(m_state.start), static_cast<size_t>(m_state.end - m_state.start))));
            if (event->key() == Qt::Key_X)
                edited = TrapDelete(m_state);
            break;
        }
        if (!ctrl && !event->text().isEmpty()) {
            const std::string typed = cp1252::fromQString(event->text());
            if (!typed.empty() && static_cast<unsigned char>(typed[0]) >= 32)
                edited = TrapTypeChar(m_state, typed[0]);
        }
        break;
    }
    if (edited)
        Store();
    m_bar.SetStatus(Res(kIdTrapPosition, m_state.end + 1));
    update();
}

void CTrapStringEdit::keyReleaseEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return;
    AfterEdit();
}

void CTrapStringEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->position().x() < 0)
        return;
    setFocus();
    SetCaret(static_cast<int>(event->position().x()) / m_bar.CharWidth());
    m_bar.SetStatus(Res(kIdTrapPosition, m_state.end + 1));
}

void CTrapStringEdit::focusInEvent(QFocusEvent* event)
{
    if (!m_bar.TrapHasFocus())
        SetCaret(0);
    m_bar.SetTrapFocus(true);
    QWidget::focusInEvent(event);
}

// ---- Sample editor ----

CFieldEdit::CFieldEdit(CTrapBar& bar, QWidget* parent) : QWidget(parent), m_bar(bar)
{
    setObjectName("9355");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
}

void CFieldEdit::CellAt(const QPoint& point, int& line, int& column) const
{
    const int samples = m_bar.Session().Working().GetNoOfLines();
    line = std::clamp(point.y() / m_bar.LineHeight(), 0, std::max(samples - 1, 0));
    column = std::clamp((point.x() + m_bar.CharWidth() / 2) / m_bar.CharWidth(), 0,
                        m_bar.Session().MaxTrapLength() - 1);
}

CDisplayField* CFieldEdit::FieldAt(int line, int column) const
{
    CReportDB& work = m_bar.Session().WorkFields();
    CDisplayField* best = nullptr;
    for (int i = work.GetDisplayFieldCount() - 1; i >= 0; --i) {
        CDisplayField* d = work.GetDisplayFieldAt(i);
        if (!d || !d->GetField() || !d->GetField()->IsReal() || d->GetLine() != line)
            continue;
        if (d->GetOffset() <= column && column <= d->GetOffset() + d->GetWidth() &&
            (!best || d->GetOffset() > best->GetOffset()))
            best = d;
    }
    return best;
}

void CFieldEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base().color());
    painter.setFont(font());
    const CTrapBarSession& session = m_bar.Session();
    const PlLevel& level = session.Working();
    const int w = m_bar.CharWidth();
    const int h = m_bar.LineHeight();
    const int ascent = QFontMetrics(font()).ascent();
    CMatchOffsetArray offsets;
    const bool floatingLive = session.IsFloatingTrapOn() && !session.IsTrapEmpty() &&
                              level.MatchFloating(level.GetSampleLine(level.GetTrapLine()), &offsets);
    const CReportDB& work = session.WorkFields();
    for (int line = 0; line < level.GetNoOfLines(); ++line) {
        const std::string text = FitTrapText(level.GetSampleLine(line), session.MaxTrapLength());
        const int y = line * h;
        const bool trapLine = line == level.GetTrapLine();
        if (trapLine)
            painter.fillRect(QRect(0, y, width(), h), QColor(252, 255, 190));
        painter.setPen(palette().text().color());
        painter.drawText(0, y + ascent, cp1252::toQString(text));
        for (int i = 0; i < work.GetDisplayFieldCount(); ++i) {
            const CDisplayField* d = work.GetDisplayFieldAt(i);
            if (!d || !d->GetField() || !d->GetField()->IsReal() || d->GetLine() != line)
                continue;
            int width = d->GetWidth();
            QColor back = palette().text().color();
            if (d->GetVariableInfo()) {
                back = QColor(0, 0, 128);
            } else if (floatingLive && trapLine && d->IsFloating()) {
                back = QColor(0, 96, 0);
                // Painted where and as wide as it is cut from the line.
                width = FloatingPaintWidth(offsets, d->GetFloatAnchor(), d->GetFloatOffset(),
                                           d->GetFloatEndAnchor(), static_cast<int>(level.GetSampleLine(line).size()),
                                           d->GetWidth());
            }
            const int start = d->GetOffset();
            const QRect cells(start * w, y, width * w, h);
            painter.fillRect(cells, back);
            painter.setPen(palette().base().color());
            painter.drawText(start * w, y + ascent,
                             cp1252::toQString(text.substr(static_cast<size_t>(std::min<int>(start, text.size())),
                                                           static_cast<size_t>(width))));
        }
    }
    if (hasFocus())
        painter.fillRect(QRect(m_caretColumn * w, m_caretLine * h, 2, h), palette().highlight().color());
}

void CFieldEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus();
    CellAt(event->position().toPoint(), m_caretLine, m_caretColumn);
    m_anchorLine = m_caretLine;
    m_anchorColumn = m_caretColumn;
    m_dragging = true;
    update();
}

void CFieldEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    CellAt(event->position().toPoint(), m_caretLine, m_caretColumn);
    m_bar.SetStatus(cp1252::toQString(FormatResString(kIdSamplePosition, m_caretLine + 1, m_caretColumn + 1)));
    update();
}

void CFieldEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    CellAt(event->position().toPoint(), m_caretLine, m_caretColumn);
    EndSelection();
}

void CFieldEdit::EndSelection()
{
    m_dragging = false;
    CTrapBarSession& session = m_bar.Session();
    const int start = std::min(m_anchorColumn, m_caretColumn);
    const int width = std::abs(m_caretColumn - m_anchorColumn);
    const int top = std::min(m_anchorLine, m_caretLine);
    const int bottom = std::max(m_anchorLine, m_caretLine);
    if (width > 0) {
        CReportDB& work = session.WorkFields();
        for (int line = top; line <= bottom; ++line) {
            // Fields the new one covers or overlaps on its lines give way to it.
            std::vector<std::string> covered;
            for (int i = 0; i < work.GetDisplayFieldCount(); ++i) {
                const CDisplayField* d = work.GetDisplayFieldAt(i);
                if (d && d->GetField() && d->GetField()->IsReal() && d->GetLine() == line &&
                    d->GetOffset() < start + width && start < d->GetOffset() + d->GetWidth())
                    covered.push_back(d->GetField()->GetName());
            }
            for (const std::string& name : covered)
                work.RemoveField(name);
            if (!session.DefineField(line, start, width))
                break;
        }
        session.RecomputeFloatingFields();
        session.ScheduleUpdate(0);
    }
    m_bar.Refresh();
}

void CFieldEdit::keyPressEvent(QKeyEvent* event)
{
    const int samples = m_bar.Session().Working().GetNoOfLines();
    switch (event->key()) {
    case Qt::Key_Delete:
        if (CDisplayField* d = FieldAt(m_caretLine, m_caretColumn))
            m_bar.Session().RemoveField(d->GetField()->GetName());
        m_bar.Refresh();
        return;
    case Qt::Key_Up:
        m_caretLine = std::max(m_caretLine - 1, 0);
        break;
    case Qt::Key_Down:
        m_caretLine = std::min(m_caretLine + 1, std::max(samples - 1, 0));
        break;
    case Qt::Key_Left:
        m_caretColumn = std::max(m_caretColumn - 1, 0);
        break;
    case Qt::Key_Right:
        m_caretColumn = std::min(m_caretColumn + 1, m_bar.Session().MaxTrapLength() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    m_bar.SetStatus(cp1252::toQString(FormatResString(kIdSamplePosition, m_caretLine + 1, m_caretColumn + 1)));
    update();
}

void CFieldEdit::focusInEvent(QFocusEvent* event)
{
    m_bar.SetTrapFocus(false);
    QWidget::focusInEvent(event);
}

// ---- The bar ----

CTrapBar::CTrapBar(CLevelArray& levels, CReportDB& app, ITrapBarHost* host, QWidget* parent)
    : QWidget(parent), m_session(levels, app, host, CTrapDisplayChars::FromSettings()),
      m_previousHelp(GetCurrentHelpContext())
{
    setObjectName("TRAPBAR");
    SetCurrentHelpContext(kHelpTrapBar);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);
    const QFontMetrics metrics(fixed);
    m_charWidth = std::max(metrics.averageCharWidth(), 1);
    m_lineHeight = metrics.height() + metrics.leading();

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_session.OnTimer();
        Refresh();
    });
    m_session.SetScheduler([this](int delay) { m_timer.start(delay); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Nam&e:"), this));
    m_name = new QLineEdit(this);
    m_name->setObjectName("9638");
    m_name->setMaxLength(31);
    top->addWidget(m_name);
    m_pageHeader = new QCheckBox(tr("Page Header"), this);
    m_pageHeader->setObjectName("9639");
    m_floating = new QCheckBox(tr("Floating Trap"), this);
    m_floating->setObjectName("9122");
    top->addWidget(m_pageHeader);
    top->addWidget(m_floating);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("1");
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("2");
    top->addWidget(ok);
    top->addWidget(cancel);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Trap &Line:"), this));
    m_trapLine = new QLineEdit(this);
    m_trapLine->setObjectName("9104");
    m_trapLine->setMaximumWidth(40);
    row->addWidget(m_trapLine);
    m_count = new QLabel(this);
    m_count->setObjectName("9113");
    row->addWidget(m_count);
    MakeButton(9112, "Replace Sample Text");
    row->addWidget(m_buttons[9112]);
    row->addSpacing(16);
    for (const auto& [id, tip] : std::initializer_list<std::pair<int, const char*>>{
             {9105, "Alpha Trap"}, {9108, "Numeric Trap"}, {9106, "Blank Trap"}, {9107, "Non-blank Trap"},
             {9109, "Numeric OR Trap"}, {9117, "Postal Trap"}, {9118, "Reset Trap"}}) {
        row->addWidget(MakeButton(id, tip));
        connect(m_buttons[id], &QToolButton::clicked, this, [this, id = id] { OnTrapButton(id); });
    }
    row->addSpacing(16);
    for (const auto& [id, tip] : std::initializer_list<std::pair<int, const char*>>{
             {9121, "Auto-Define Fields"}, {9111, "Field Definition"}, {9120, "Reset Selected Field"},
             {9114, "Reset All Fields"}})
        row->addWidget(MakeButton(id, tip));
    row->addStretch();
    connect(m_buttons[9120], &QToolButton::clicked, this, [this] { OnResetSelectedField(); });
    connect(m_buttons[9114], &QToolButton::clicked, this, [this] { OnResetAllFields(); });

    m_hint = new QLabel(this);
    m_hint->setObjectName("9100");
    m_trapEdit = new CTrapStringEdit(*this, this);
    m_fieldEdit = new CFieldEdit(*this, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(row);
    layout->addWidget(m_hint);
    layout->addWidget(m_trapEdit);
    layout->addWidget(m_fieldEdit);

    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_session.SetNameText(cp1252::fromQString(text)); });
    connect(m_trapLine, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_session.SetTrapLineText(cp1252::fromQString(text));
        Refresh();
    });
    connect(m_pageHeader, &QCheckBox::clicked, this, [this](bool on) {
        m_session.SetPageHeader(on);
        Refresh();
    });
    connect(m_floating, &QCheckBox::clicked, this, [this](bool on) {
        m_session.SetFloatingTrap(on);
        Refresh();
    });
}

CTrapBar::~CTrapBar()
{
    SetCurrentHelpContext(m_previousHelp);
    if (m_status)
        m_status(QString());
}

QToolButton* CTrapBar::MakeButton(int id, const char* tip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QString::number(id));
    button->setToolTip(QString::fromLatin1(tip));
    button->setText(QString::fromLatin1(tip).left(1));
    button->setFocusPolicy(Qt::NoFocus);
    m_buttons[id] = button;
    return button;
}

void CTrapBar::BeginEdit(int index, int maxTrapLength, const PBox& selection,
                         const CTrapBarSession::PageLines& pages, int firstVisibleColumn, const QFont* viewFont)
{
    if (viewFont)
        RefreshEditors(*viewFont);
    m_session.BeginEdit(index, maxTrapLength, selection, pages);
    m_trapEdit->SetCaret(firstVisibleColumn);
    Refresh();
    m_trapEdit->setFocus();
}

void CTrapBar::LoadSamplesFromSelection(const PBox& selection, const CTrapBarSession::PageLines& pages)
{
    m_session.LoadSamplesFromSelection(selection, pages);
    m_session.CheckTrapLineRange();
    Refresh();
}

void CTrapBar::ScrollWithView(int, int, int) {}

void CTrapBar::RefreshEditors(const QFont& viewFont)
{
    setFont(viewFont);
    const QFontMetrics metrics(viewFont);
    m_charWidth = std::max(metrics.averageCharWidth(), 1);
    m_lineHeight = metrics.height() + metrics.leading();
    Refresh();
}

void CTrapBar::SetPageSource(std::unique_ptr<ITrapPageSource> source) { m_pageSource = std::move(source); }

void CTrapBar::SetStatus(const QString& text)
{
    if (m_status)
        m_status(text);
}

void CTrapBar::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    if (m_name->text() != cp1252::toQString(m_session.NameText()))
        m_name->setText(cp1252::toQString(m_session.NameText()));
    if (m_trapLine->text() != cp1252::toQString(m_session.TrapLineText()))
        m_trapLine->setText(cp1252::toQString(m_session.TrapLineText()));
    m_count->setText(Res(kIdCountOf, m_session.Working().GetNoOfLines()));
    m_pageHeader->setChecked(m_session.IsPageHeaderOn());
    m_pageHeader->setEnabled(m_session.IsPageHeaderEnabled());
    m_floating->setChecked(m_session.IsFloatingTrapOn());
    m_hint->setText(cp1252::toQString(LoadResString(m_session.IsPageHeaderOn() ? kIdHintPageHeader : kIdHintUser)));
    const int samples = std::clamp(m_session.Working().GetNoOfLines(), 1, kVisibleSamples);
    m_fieldEdit->setFixedHeight(samples * m_lineHeight);
    m_trapEdit->update();
    m_fieldEdit->update();
    UpdateCommands();
    m_refreshing = false;
}

void CTrapBar::UpdateCommands()
{
    for (const int id : {9105, 9106, 9107, 9108, 9109})
        m_buttons[id]->setEnabled(m_trapFocus);
    m_buttons[9117]->setEnabled(m_trapFocus && !m_session.IsFloatingTrapOn());
    const bool fieldAtCaret =
        !m_trapFocus && m_fieldEdit->FieldAt(m_fieldEdit->CaretLine(), m_fieldEdit->CaretColumn()) != nullptr;
    m_buttons[9120]->setEnabled(fieldAtCaret);
    // The field properties sheet, the automatic definition's statistics and
    // the view's Replace Sample command come with their own work.
    m_buttons[9111]->setEnabled(false);
    m_buttons[9121]->setEnabled(false);
    m_buttons[9112]->setEnabled(false);
}

void CTrapBar::OnTrapButton(int id)
{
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
        text.replace(0, std::min<size_t>(5, text.size()), std::string("<ZIP>").substr(0, std::min<size_t>(5, text.size())));
        m_session.SetTrapText(text);
        m_trapEdit->SetCaret(5);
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
    if (CDisplayField* d = m_fieldEdit->FieldAt(m_fieldEdit->CaretLine(), m_fieldEdit->CaretColumn()))
        m_session.RemoveField(d->GetField()->GetName());
    Refresh();
}

void CTrapBar::OnResetAllFields()
{
    m_session.RemoveAllFields();
    m_fieldEdit->setFocus();
    Refresh();
}

void CTrapBar::OnOK()
{
    m_timer.stop();
    m_session.SetNameText(cp1252::fromQString(m_name->text()));
    if (!m_session.OnOK()) {
        Refresh();
        return;
    }
    emit finished(true);
}

void CTrapBar::OnCancel()
{
    m_timer.stop();
    m_session.OnCancel();
    emit finished(false);
}

} // namespace tarnwick
