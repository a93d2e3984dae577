#pragma once
// CTrapBar: the bar above the report view in which one template is edited:
// its name, the trap editor (one line over the sample columns, overwrite
// only), the trap line, the Page Header and Floating Trap switches, the
// trap buttons and the sample lines on which fields are marked by dragging.
// The editing itself is CTrapBarSession; the bar shows it and feeds it.

#include "inputui/TrapBarSession.h"
#include "inputui/TrapEditText.h"
#include "inputui/TrapPageSource.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarnwick {

class CTrapBar;

// The one-line trap editor (9356).
class CTrapStringEdit : public QWidget {
    Q_OBJECT
public:
    explicit CTrapStringEdit(CTrapBar& bar, QWidget* parent = nullptr);
    int Caret() const { return m_state.end; }
    void SetCaret(int position);
    // Types a character at the caret as a key would (trap buttons).
    void TypeChar(char c);
    void Paste(const std::string& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void Store();
    void AfterEdit();
    CTrapBar& m_bar;
    TrapEditState m_state;
};

// The sample lines with their fields (9355).
class CFieldEdit : public QWidget {
    Q_OBJECT
public:
    explicit CFieldEdit(CTrapBar& bar, QWidget* parent = nullptr);
    int CaretLine() const { return m_caretLine; }
    int CaretColumn() const { return m_caretColumn; }
    // The field of the edited template under a cell, or null; the cell just
    // after a field still counts.
    CDisplayField* FieldAt(int line, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void CellAt(const QPoint& point, int& line, int& column) const;
    void EndSelection();
    CTrapBar& m_bar;
    int m_caretLine = 0;
    int m_caretColumn = 0;
    bool m_dragging = false;
    int m_anchorLine = 0, m_anchorColumn = 0;
};

class CTrapBar : public QWidget {
    Q_OBJECT
public:
    CTrapBar(CLevelArray& levels, CReportDB& app, ITrapBarHost* host, QWidget* parent = nullptr);
    ~CTrapBar() override;

    // Opens the edit of a slot (see CTrapBarSession::BeginEdit). Both editors
    // take the report view's font; the trap caret starts at the view's first
    // visible column.
    void BeginEdit(int index, int maxTrapLength, const PBox& selection, const CTrapBarSession::PageLines& pages,
                   int firstVisibleColumn = 0, const QFont* viewFont = nullptr);
    // The view's Replace Sample command after its own checks: the samples
    // become the selected lines, the trap line is checked, the bar is laid out again.
    void LoadSamplesFromSelection(const PBox& selection, const CTrapBarSession::PageLines& pages);
    // The report view scrolled horizontally (scroll code, pixel distance, position).
    void ScrollWithView(int code, int pixels, int position);
    // The report view's font changed.
    void RefreshEditors(const QFont& viewFont);
    // The report pages Auto-Define Fields samples; the view installs them.
    void SetPageSource(std::unique_ptr<ITrapPageSource> source);
    // Auto-Define Fields (9121).
    void OnAutoDefineFields();
    CTrapBarSession& Session() { return m_session; }
    // Status pane text (pane 1); the view installs the sink.
    void SetStatusSink(std::function<void(const QString&)> sink) { m_status = std::move(sink); }

    CTrapStringEdit* TrapEditor() const { return m_trapEdit; }
    CFieldEdit* SampleEditor() const { return m_fieldEdit; }
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    bool TrapHasFocus() const { return m_trapFocus; }
    void SetTrapFocus(bool on) { m_trapFocus = on; UpdateCommands(); }
    void SetStatus(const QString& text);
    // After a change of the working state: controls and both editors.
    void Refresh();
    void UpdateCommands();

signals:
    // Replace Sample Text (9112): the view checks its selection and calls LoadSamplesFromSelection.
    void replaceSampleRequested();
    // OK applied the edit (true) or Cancel discarded it (false); the view closes the bar.
    void finished(bool applied);

private:
    void OnOK();
    void OnCancel();
    void OnTrapButton(int id);
    void OnResetSelectedField();
    void OnResetAllFields();
    QToolButton* MakeButton(int id, const char* tip);

    CTrapBarSession m_session;
    QTimer m_timer;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_trapLine = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_hint = nullptr;
    QCheckBox* m_pageHeader = nullptr;
    QCheckBox* m_floating = nullptr;
    CTrapStringEdit* m_trapEdit = nullptr;
    CFieldEdit* m_fieldEdit = nullptr;
    std::map<int, QToolButton*> m_buttons;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    bool m_trapFocus = true;
    bool m_refreshing = false;
    unsigned m_previousHelp = 0;
    std::function<void(const QString&)> m_status;
    std::unique_ptr<ITrapPageSource> m_pageSource;
};

} // namespace tarnwick
