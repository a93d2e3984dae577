#pragma once
// CGViewWnd: the report view. It shows the pages of the current report one
// below the other in a fixed-pitch font, reading pages only through the report
// document's page cache (and the page source for line counts of pages outside
// it). Positions are (page, line) from 1, where line counts a page's display
// rows: its report lines, then its gap rows. The vertical scroll bar maps them
// onto at most 30000 units.

#include "core/ReportServices.h"
#include "dialogbase/FindTarget.h"
#include "engine/PelicorDoc.h"
#include "engine/SelectionBox.h"
#include "inputui/TrapBarHost.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QPrinter;

namespace tarnwick {

class CExtFileList;
class CPrintJob;
class ExternalFile;
class ReportSheets;
class PlLine;
class PlPage;
class CPageWnd;
class CTableField;
class CTrapBar;
class CVerifyDialog;
class IReportViewFrame;

// WM_USER+20: the view opens the trap bar on template wParam (posted to itself).
inline constexpr int WM_EDIT_TEMPLATE = 0x0400 + 20;

// Templates and fields found under the selection or a cell, in the order
// found, without duplicates.
struct ReportHits {
    std::vector<int> templates;
    std::vector<const CTableField*> fields;
};

// Scroll codes of the scroll handlers.
enum ScrollCode {
    SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
    SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8
};

class CGViewWnd : public QAbstractScrollArea, public IReportView, public ITrapBarHost, public IFindTarget {
    Q_OBJECT
public:
    // The report document is made when none exists (and then owned by the view).
    explicit CGViewWnd(CExtFileList* files = nullptr, QWidget* parent = nullptr);
    ~CGViewWnd() override;

    // ---- IReportView ----
    void ReloadReport(bool reset) override;
    void ScrollFullyLeft() override { OnHScroll(SB_LEFT, 0); }
    void ShowPosition(int page, int line, int column, int length, bool keepLine, int offset) override;
    void SetScrollBarPosition(int position) override;
    CReportDB* GetReportDB() override;
    void DestroyFindReplaceDialog() override;
    void SetWaitCursor(bool on) override;

    void OnInitialUpdate();
    // After the document or the templates changed: the cached pages are
    // classified again, the window repainted and status pane 1 cleared.
    void OnUpdate();
    // Renews the page set after the report closed (the document does the closing).
    void OnReportClosed();
    CPelicorDoc& Doc() { return *m_doc; }

    // ---- Mapping of positions (the scroll arithmetic) ----
    // Display rows of a page; 0 when the page cannot be found.
    int DisplayLines(int page);
    void CorrectPageLineData(int& page, int& line);
    int FindLineGivenPercentage(double ratio, int page);
    int CalcNewScrollPos(int position, int page, int line);
    int CalcNewYPosition(int page, int line);
    void RowToPosition(int row, int& page, int& line);
    bool IsBoxEndBelowTop(const PBox& box) const;
    bool IsBoxStartAboveBottom(const PBox& box);
    bool IsBoxOnScreen(const PBox& box) { return IsBoxEndBelowTop(box) && IsBoxStartAboveBottom(box); }
    int ScrollPositionOfTop();
    // The page the thumb at this position lands on; the page label shows the same.
    int PageAtThumb(int position) const;

    // ---- Scrolling ----
    void UpdateScrollBars();
    void ComputeMetrics();
    void SyncWidestLine();
    void ShowTopPage();
    void OnVScroll(int code, int position);
    void OnHScroll(int code, int position);
    void GoToEnd(bool ctrlEnd = false);

    // ---- Positioning and commands ----
    void SetSelection(int page1, int page2, int line1, int line2, int column1, int column2);
    void GetSelection(int& startPage, int& endPage, int& startLine, int& endLine, int& leftColumn,
                      int& rightColumn) const;
    void ClearSelection();
    void RefreshTemplates();
    bool OnGoToPage();        // 9337 / F5
    void GoToPage(int page);  // what OK of Go to Page does
    void OnPreviousPage();    // 9342
    void OnNextPage();        // 9343
    void OnToggleBookmark();  // 166
    void OnNextBookmark(bool forward); // 165 / 32883
    void OnRemoveBookmarks(); // 32884
    void OnGreenbar();        // 9360 / 9347
    void OnFont();            // 32772
    void OnResizeFontToWidth(); // 9368
    void ShowSelectionStatus();
    bool FindText(const std::string& text, bool down, bool matchCase, bool enabled = true);

    // ---- Find in the report (GViewFind.cpp) ----
    unsigned FindTitleId() const override { return kFindTitleReport; }
    bool CanFind() const override;
    void DoFindNext() override;
    void RestartSearch() override;
    // FindText with the find state's text, case and direction under the find
    // progress window (its clock given by tests): 6 when found, 7 when not.
    int FindWithProgress(std::function<std::int64_t()> clock = {});
    // Applies a view font of the face and size, as the font commands do.
    void ApplyFont(const QString& face, int points);

    // ---- Copying report text ----
    // Copy (9397, 57634): the selection's rows to the clipboard.
    void OnCopy();
    // The selection's rows to the clipboard, or offered to a drag while the
    // copy-drag flag is set; a beep without a selection.
    void CopySelection();
    bool IsCopyDrag() const { return m_copyDrag; }
    // A lower bound of the bytes one copy gathers (tests; 0 restores the usual one).
    void SetClipboardByteLimit(std::size_t bytes) { m_clipByteLimit = bytes; }

    // ---- Field verification ----
    // Verify (9369) and its rule.
    void OnVerify();
    bool OnUpdateVerify();
    // The open verification dialog, null when none.
    CVerifyDialog* GetVerifyDialog() const;
    // The dialog is running a verification.
    bool IsVerifyBusy() const;
    // The document's page count (the index as far as it goes) and scroll range.
    void GetScrollInfoForVerify(int& pageCount, int& scrollRange);
    // The selection's anchor and cursor cells on the screen; empty without a selection.
    QRect GetSelectionScreenRect();
    CExtFileList* FileList() const;
    // The build engine's busy count or job state is not 0.
    bool IsEngineBusy() const;

    // ---- Selection with mouse and keyboard ----
    void SetCaret(int column, int row, int page, int line);
    void ExtendTo(int column, int row, int page, int line);
    // The point (viewport pixels) lies on a cell of the selection.
    bool IsPointInSelection(const QPoint& point);
    int CountLinesBetween(int page1, int line1, int page2, int line2);
    bool IsInSelection(int page, int line) const;

    // ---- Printing ----
    // Prints pages from..to of the report, or the selection, to the printer
    // as one print job with the printing status window; false when nothing
    // was printed or the job was cancelled or failed.
    bool PrintReport(QPrinter& printer, int from, int to, bool selection);
    // Print (57607) through the print dialog; print directly (57608) on the
    // program's printer without one.
    void OnPrint(bool direct = false);
    // A print job's document name: the report's title, else its file's name.
    QString PrintDocumentName() const;
    void OnPrintPreview();   // 57609
    void OnPageSetup();      // 57605
    void OnPrintSetup();     // 22: the print setup with the report's orientation
    // A job's printer: the application's printer settings with the report's orientation.
    static void PrepareReportPrinter(QPrinter& printer);
    bool IsPreviewActive() const { return m_previewActive; }
    // The report pages the last print job printed, in order.
    const std::vector<int>& LastPrintedPages() const { return m_printedPages; }
    // Pages a preview shows at once, starting at the top page.
    static constexpr int kPreviewWindowPages = 50;

    // The actions of the view's commands, by id (their data()), for the frame's menus.
    QAction* Action(int id) const;
    // The context menu (menu 54): the view's commands with the window's Find
    // and Find Next, their states brought up to date.
    std::unique_ptr<QMenu> CreateContextMenu();
    // Enables and checks the view's commands from the current state.
    void UpdateCommands();
    // For the frame's routing: runs command id when the view has it and it is
    // enabled (true: handled); CommandState says whether the view has it and
    // gives its enabling and check mark.
    bool HandleCommand(int id);
    bool CommandState(int id, bool& enabled, bool& checked);

    // ---- Template editing ----
    // The frame's services (null: no template can be edited).
    void SetFrame(IReportViewFrame* frame) { m_frame = frame; }
    bool IsTemplateEditing() const;
    CTrapBar* GetTrapBar() const;
    void OpenTrapBar(int level);
    void CloseTrapBar();
    void ReplaceSampleFromSelection();
    void OnNewTemplate();          // 32850
    void OnEditSelectedTemplate(); // 32851
    void OnEditTemplateAtSelection(); // 32887
    void OnEditFieldAtSelection();    // 32888
    // The field sheet on a copy of a report field of the application's
    // table; after OK the change is applied with what follows from it (the
    // work table's column, the output tree's data items). False when the
    // sheet was cancelled or the change refused.
    bool EditField(const CTableField* field);
    // Hits of one line (page, line from 1); column < 0 or width 0 collects templates only.
    void CollectHitsAtLine(int page, int line, int column, int width, ReportHits& hits);
    // Hits on every line of the selection; nothing unless it lies within one page.
    ReportHits CollectHitsUnderSelection();
    // Clears template level (0..49) with its fields, or with -1 all of them.
    void ClearTemplates(int level);
    void RestoreTemplateDisplay();
    bool IsWholeRecordHighlight() const { return m_wholeRecord; }

    // ---- ITrapBarHost ----
    void RepageReport() override;
    void RefreshView() override;
    void SetWholeRecordHighlight(bool on) override;
    void SetProfileModified() override;
    void RenumberTemplateInElementTree(int oldLevel, int newLevel) override;
    void MarkXmlPreviewOutOfDate() override;
    int SelectedTemplate() const override;
    void BeginTemplateEditing() override;
    void EndTemplateEditing(bool applied, int startLevel, int newLevel) override;
    void NotifyFieldRename(const std::string& oldName, const std::string& newName) override;
    void CloseVerification() override;

    // Status pane text (pane 1 or 2); the frame installs the sink.
    void SetStatusSink(std::function<void(int pane, const QString&)> sink) { m_status = std::move(sink); }

    // ---- State, for tests and the frame ----
    int TopPage() const { return m_topPage; }
    int TopLine() const { return m_topLine; }
    int LinesPerScreen() const { return m_linesPerScreen; }
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    const QFont& ViewFont() const { return m_font; }
    int LeftMargin() const { return m_leftMargin; }
    int HorizontalPosition() const;
    bool IsEndOfReportDrawn() const { return m_endOfReport; }
    const PBox& Selection() const { return m_doc->GetSelection(); }
    QLabel* PageLabel() const;
    int CaretPage() const { return m_caretPage; }
    int CaretLine() const { return m_caretLine; }
    // The view's own painting into an image (what the window shows now).
    QImage RenderImage();
    // Milliseconds the last paint of the whole window took.
    double LastPaintMs() const { return m_lastPaintMs; }

signals:
    void statusText(int pane, const QString& text);
    // The verification dialog opened or went: the Verify command's state changed.
    void verificationChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void changeEvent(QEvent* event) override;

private:
    friend class ReportPainter;
    friend class ReportPrinter;

    // Why a page's display rows could not be had: a page the page source does
    // not know, or one inside the cache's window that the cache does not hold.
    enum class PageMiss { None, NotFound, NotInCache };

    static QColor ToColor(std::uint32_t colorRef);
    ExternalFile* CurrentFile() const;
    bool IsInCacheWindow(int page);
    int DisplayLines(int page, PageMiss& miss);
    // The line count of the last page of a final count (no gap).
    int LastPageLines(int last, PageMiss& miss);
    // The rows the view shows from page 1 on (report lines, and the gap rows of
    // every page another one follows), counted until they pass `limit`.
    int ShownRowsPast(int limit);
    // The horizontal position changed other than by OnHScroll (the thumb
    // dragged, the wheel over the bar, a position set directly): the text and
    // the trap bar's editors follow.
    void OnHorizontalValue(int value);
    // Scrolls by the wheel: lines, or columns when the wheel is tilted, Shift
    // is held or it turns over the horizontal bar. False when not taken.
    bool ScrollByWheel(QWheelEvent* event, bool overHorizontalBar);
    bool HasReport() const;
    CGPageCache& Cache() { return m_doc->GetPages().GetCache(); }
    void SetStatus(int pane, const QString& text);
    void Draw(bool incremental);
    void PreparePages();
    void PaintRows(QPainter& painter, int width, int height);
    void TakeSystemColors();
    void MakeActions();
    void OnVScrollAction(int action);
    void OnHScrollAction(int action);
    void SetVerticalPosition(int position);
    void SetVerticalRange(int minimum, int maximum);
    void CellAt(const QPoint& point, int& column, int& row, int& page, int& line, bool& inMargin);
    int LastVisibleColumn() const;
    void StartAutoScroll(bool vertical, int direction, int interval);
    void AutoScrollStep();
    void StopAutoScroll();
    void KeyMoveCaret(int key, bool shift, bool ctrl);
    void ClampToLastLine(int& row, int page, int line);
    void EnsureCursorVisible();
    void SwapEndsAtCaret();
    bool IsLastLine(int page, int line);
    // Paints pages from..to (or the selection) on the painter; with a job, each
    // page is announced in its status window and a cancel stops at the next
    // page. The number of pages printed.
    int PaintReport(QPainter& painter, QPrinter& printer, int from, int to, bool selection, CPrintJob* job);
    int PrintReportPage(QPainter& painter, QPrinter& printer, ReportSheets& sheets, int page, bool selection, int& y,
                        bool& first);
    bool ReadPageLines(int page, std::vector<std::string>& lines);
    void LayoutTrapBar();
    // The trap bar's sample editor holds a field hidden under an unfinished selection.
    bool IsTrapBarBusy() const;
    // Edit template / Edit field of hits: one taken directly, several through the ambiguity dialog.
    void EditTemplateOfHits(const std::vector<int>& templates);
    void EditFieldOfHits(const std::vector<const CTableField*>& fields);

    CExtFileList* m_files;
    std::unique_ptr<CPelicorDoc> m_ownedDoc;
    CPelicorDoc* m_doc;

    int m_topPage = 1, m_topLine = 1;
    int m_prevTopPage = 1, m_prevTopLine = 1;
    int m_scrollDelta = 0;
    int m_pendingPage = 0, m_pendingLine = 0;
    int m_charWidth = 13, m_lineHeight = 16;
    int m_linesPerScreen = 0;
    int m_clientWidth = 0, m_clientHeight = 0;
    int m_leftMargin = 16;
    int m_marginWhole = 13;
    bool m_marginShown = true;
    int m_textWidth = 640;
    int m_widestLine = 40;
    int m_hPageStep = 1;
    bool m_noHScroll = false;
    bool m_endOfReport = false;
    int m_endOfReportY = 0;
    bool m_pagesPrepared = false;
    bool m_initialized = false;
    QString m_labelFormat;
    CPageWnd* m_pageWnd = nullptr;
    bool m_settingScroll = false;
    int m_vMax = 1;
    // The column the view shows first: the horizontal position it last took.
    int m_hShown = 0;
    // Wheel turns smaller than one notch, kept until they add up to one.
    int m_wheelRestX = 0, m_wheelRestY = 0;

    QFont m_font;
    QColor m_windowText, m_window, m_bookmarkColor, m_markupColor;

    // Selection state.
    int m_caretPage = 1, m_caretLine = 1;
    bool m_capturing = false;
    bool m_firstClick = false;
    bool m_marginClick = false;
    int m_hposAtStart = 0;
    QPoint m_lastPoint;
    QTimer m_autoScroll;
    bool m_autoVertical = false, m_autoHorizontal = false;
    int m_autoDirection = 0;
    bool m_inAutoStep = false, m_inMouseMove = false;

    bool m_previewActive = false;
    int m_printStartPage = 1;
    std::vector<int> m_printedPages;
    double m_lastPaintMs = 0;
    std::function<void(int, const QString&)> m_status;
    std::map<int, QAction*> m_actions;

    // Template editing: the bar is a child of the view, laid out above the
    // report lines; the view deletes it when editing ends.
    IReportViewFrame* m_frame = nullptr;
    QPointer<CTrapBar> m_trapBar;
    PBox m_trapSelection;
    bool m_wholeRecord = false;

    // Set while a copy is started by dragging the selection (Ctrl+click in it).
    bool m_copyDrag = false;
    std::size_t m_clipByteLimit = 0; // 0: the copy object's own bound
    QPointer<CVerifyDialog> m_verify;
};

} // namespace tarnwick
