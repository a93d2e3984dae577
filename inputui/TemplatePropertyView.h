#pragma once
// CTemplatePropertyView: the Properties tab of input mode. For the template
// selected in the template tree it shows its context towards its parent
// (order, relationship, repeated occurrences), the list of its fields with
// their types and sources, and its filter, with buttons that change each:
// Change opens the Template Context dialog, Add, Edit and Delete work on the
// fields through the field sheet, Filter opens the filter dialog.
//
// Every change goes through the field table's upkeep (ApplyFieldChange) and
// keeps the work tables and the table view in step: a renamed report
// field's work-table column is renamed, a calculated field's change
// re-evaluates the filter, and nothing is changed while a build runs.

#include <QWidget>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tarnwick {

class CCriteriaObject;
class CListCtrlEx;
class ITemplatePaneFrame;

class CTemplatePropertyView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kId = 139;
    // Help topic when no help context is current.
    static constexpr unsigned kHelpTopic = 880;
    enum Control : int {
        kIdDirection = 1023,
        kIdRelationship = 1024,
        kIdDuplicates = 1026,
        kIdChange = 1025,
        kIdList = 1011,
        kIdAdd = 4215,
        kIdEdit = 1032,
        kIdDelete = 1033,
        kIdFilterText = 1073,
        kIdFilter = 1031,
        kIdHelp = 57670,
    };

    // The frame outlives the pane.
    explicit CTemplatePropertyView(ITemplatePaneFrame& frame, QWidget* parent = nullptr);
    ~CTemplatePropertyView() override;

    // After any change of the document: the field list, the filter text and
    // the context of the template selected now; the status message cleared.
    void OnUpdate();
    // The selected template's fields in the order of the table's columns;
    // selectName (may be empty) is selected and shown.
    void FillFieldList(const std::string& selectName = {});
    void ShowFilterText();
    // The context texts and the buttons' enabling.
    void UpdateContext();
    // The first selected row, -1 when none.
    int GetSelectedItem() const;

    // The buttons (each does nothing while its button would be disabled).
    void OnChange();
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnFilter();
    void OnHelp();
    // Copy (57634): the filter text's selection, while the filter text has
    // the focus and a selection.
    bool CanCopy() const;
    void OnCopy();
    // After the filter dialog's OK on the template's criteria: the change is
    // marked, the switch stored and a filter that is on is named, entered in
    // the field table (against `kept`, the criteria before the dialog) and
    // evaluated.
    void ApplyFilterResult(int level, const CCriteriaObject& kept, bool filterOn);

    CListCtrlEx* List() const { return m_list; }

signals:
    // The text of the status bar's second pane (empty: cleared).
    void statusMessage(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // The list's columns for its width now and the texts it holds.
    void FitColumns();
    void UpdateButtons();
    // A filter that is on is switched off when its expression is missing or
    // no longer valid against the field table.
    void CheckTemplateFilter(int level);

    ITemplatePaneFrame& m_frame;
    QLabel* m_direction = nullptr;
    QLabel* m_relationship = nullptr;
    QLabel* m_duplicates = nullptr;
    QPushButton* m_change = nullptr;
    CListCtrlEx* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPlainTextEdit* m_filterText = nullptr;
    QPushButton* m_filter = nullptr;
    QPushButton* m_help = nullptr;
};

} // namespace tarnwick
