#pragma once
// CTrapBar: the bar above the report view in which one template is edited:
// its name, the trap editor (one line over the sample columns, overwrite
// only), the trap line, the Page Header and Floating Trap switches, the
// trap buttons and the sample lines on which fields are marked by dragging.
// The editing itself is CTrapBarSession; the bar shows it and feeds it.

#include "inputui/FieldEdit.h"
#include "inputui/TrapBarSession.h"
#include "inputui/TrapColours.h"
#include "inputui/TrapEditText.h"
#include "inputui/TrapPageSource.h"
#include "inputui/TrapStringEdit.h"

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

class CTrapBar : public QWidget {
    Q_OBJECT
public:
    // Horizontal scroll codes shared with the report view.
    enum ScrollCode {
        kLineLeft = 0, kLineRight = 1, kPageLeft = 2, kPageRight = 3, kThumbPosition = 4,
        kThumbTrack = 5, kScrollLeft = 6, kScrollRight = 7, kEndScroll = 8
    };

    CTrapBar(CLevelArray& levels, CReportDB& app, ITrapBarHost* host, QWidget* parent = nullptr);
    ~CTrapBar() override;

    // Opens the edit of a slot (see CTrapBarSession::BeginEdit). Both editors
    // take the report view's font; the trap caret starts at the view's first
    // visible column, which is also the editors' first column.
    void BeginEdit(int index, int maxTrapLength, const PBox& selection, const CTrapBarSession::PageLines& pages,
                   int firstVisibleColumn = 0, const QFont* viewFont = nullptr);
    // The view's Replace Sample command after its own checks: the samples
    // become the selected lines, the trap line is checked, the sample editor
    // shows at most 10 lines, the caret is put back and the trap line change runs.
    void LoadSamplesFromSelection(const PBox& selection, const CTrapBarSession::PageLines& pages);
    // The report view scrolled horizontally (scroll code, pixel distance,
    // new first column): both editors follow it.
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
    // Where the report view's text starts, in pixels from the bar's left edge:
    // the editors start there so that every column stands over its report column.
    void SetTextMargin(int pixels);
    int TextMargin() const { return m_textMargin; }

    CTrapStringEdit* TrapEditor() const { return m_trapEdit; }
    CFieldEdit* SampleEditor() const { return m_fieldEdit; }
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    bool TrapHasFocus() const { return m_trapFocus; }
    void SetTrapFocus(bool on);
    void SetStatus(const QString& text);
    // After a change of the working state: controls and both editors.
    void Refresh();
    void UpdateCommands();
    // Lays out the controls and editors; with force the bar repaints at once.
    void LayoutBar(bool force = false);
    // Shows the bar with at most 10 sample lines and gives the trap editor the focus.
    void ShowBar();
    // Puts the caret back at a pixel point of whichever editor had the focus.
    void RestoreCaret(const QPoint& point);
    // Keeps an editor's caret inside the view's visible columns (key: Qt::Key_Left,
    // Qt::Key_Right or another key).
    void AutoScrollCaret(int key, bool sampleEditor);
    // Asks the report view to scroll horizontally; without a view the
    // editors scroll by themselves. True when the editors' first column changed.
    bool RequestViewScroll(int code, int position = 0);
    // The trap editor's colours for the trap as it matches now.
    void UpdateTrapColours();
    const TrapBarColours& Colours() const { return m_colours; }
    // Top of the sample editor in the bar.
    int SampleTop() const;
    QSize sizeHint() const override;
    // Room below the sample editor; its lowest pixels are the sizing edge.
    int BottomMargin() const;
    // Reset Selected Field (9120, and Delete in the sample editor).
    void OnResetSelectedField();
    // The properties of the field at a point of the sample editor (F2, a
    // double click, the right button): the field sheet on a copy of the
    // working field, the working table taking the copy after OK.
    void ShowFieldProperties(const QPoint& point);
    // Field Definition (9111): the properties of the field at the caret.
    void OnFieldDefinition();

signals:
    // Replace Sample Text (9112): the view checks its selection and calls LoadSamplesFromSelection.
    void replaceSampleRequested();
    // OK applied the edit (true) or Cancel discarded it (false); the view closes the bar.
    void finished(bool applied);
    // The editors ask the report view to scroll horizontally (scroll code,
    // position in columns for kThumbPosition); the view answers with ScrollWithView.
    void viewScrollRequested(int code, int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Every command of the bar first ends a keyboard selection in the sample
    // editor, as Esc does, so that no field stays hidden under it.
    void EndSampleSelection();
    void OnOK();
    void OnCancel();
    void OnTrapButton(int id);
    void RestoreCaretOfSampleEditor();
    void NotifySizeHint();
    bool OnBottomEdge(const QPoint& point) const;
    void OnResetAllFields();
    void OnTrapLineStep(int delta);
    void OnTrapLineChanged();
    QToolButton* MakeButton(int id);

    CTrapBarSession m_session;
    QTimer m_timer;
    TrapBarColours m_colours;
    QWidget* m_controls = nullptr;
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
    int m_textMargin = 0;
    QSize m_lastHint;
    static constexpr int kNotSizing = -100000;
    int m_sizingFrom = kNotSizing;
    bool m_trapFocus = true;
    bool m_refreshing = false;
    unsigned m_previousHelp = 0;
    std::function<void(const QString&)> m_status;
    std::unique_ptr<ITrapPageSource> m_pageSource;
};

} // namespace tarnwick
