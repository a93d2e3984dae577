#pragma once
// The small dialogs of the report view: page setup, Go to Page and the choice
// between several templates or fields found under the selection.

#include "dialogbase/HelpDialog.h"
#include "inputui/PageSetup.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace tarnwick {

// Margins of one printout kind; works on a copy of the record.
class COvPageSetupDialog : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kIdMargins = 1088, kIdTop = 1152, kIdBottom = 1153, kIdLeft = 1154, kIdRight = 1155;
    static constexpr int kIdGridlines = 1024, kIdColumnTitles = 1025, kIdRowNumbers = 1026;

    COvPageSetupDialog(int kind, const PageSetupRecord& record, bool inches, QWidget* parent = nullptr);
    const PageSetupRecord& Record() const { return m_record; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    int m_kind;
    bool m_inches;
    PageSetupRecord m_record;
    QLineEdit* m_edits[4] = {}; // top, bottom, left, right
    QCheckBox* m_checks[3] = {};
};

// "Go to Page": one page number, 0 to 1000000.
class CGoDialog : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kIdPage = 1152;
    static constexpr int kMaxPage = 1000000;

    explicit CGoDialog(int page, QWidget* parent = nullptr);
    int Page() const { return m_page; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnChange();

    int m_page;
    QLineEdit* m_edit = nullptr;
    bool m_changing = false;
};

// "Resolve ambiguity": the user picks one name; the index is its place in the list given.
class CResolveAmbiguities : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kIdLabel = 1000, kIdList = 1001;

    CResolveAmbiguities(unsigned captionId, unsigned labelId, const QStringList& names, QWidget* parent = nullptr);
    int ChosenIndex() const { return m_chosen; }
    const QString& ChosenText() const { return m_chosenText; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    unsigned m_captionId;
    unsigned m_labelId;
    QStringList m_names;
    int m_chosen = -1;
    QString m_chosenText;
    QLabel* m_label = nullptr;
    QListWidget* m_list = nullptr;
};

// Beeps the way a refused value or a failed step does.
void MessageBeep();

} // namespace tarnwick
