#pragma once
// CRootElementDlg ("Select the root element"): asks which element of a loaded
// DTD, XDR or XSD schema is the document's root. The list shows the topmost
// candidates (those in no other element's content) or all of them; OK is
// possible only while an entry is selected. The caller stores the choice.

#include "dialogbase/HelpDialog.h"

#include <string>

class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class CDTD;
class CXsdSchema;

inline constexpr int kRootElementDialogId = 132;
inline constexpr unsigned kRootElementHelp = 870;
enum RootElementControl : int {
    kIdRootCandidates = 1006,
    kIdRootShowGroup = 1100,
    kIdRootTopmost = 1075,
    kIdRootAll = 1076,
};

class CRootElementDlg : public CHelpDialog {
    Q_OBJECT
public:
    // Over a DTD or XDR model, or over an XSD schema (whose candidates of All are paths).
    CRootElementDlg(QWidget* parent, const CDTD& model);
    CRootElementDlg(QWidget* parent, CXsdSchema& schema);

    // After OK: the selected entry's text.
    const std::string& GetChosenName() const { return m_chosen; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    explicit CRootElementDlg(QWidget* parent);
    void FillList();
    void UpdateOk();
    std::string PresentRootName() const;

    const CDTD* m_dtd = nullptr;
    CXsdSchema* m_xsd = nullptr;
    std::string m_chosen;
    QListWidget* m_list = nullptr;
    QRadioButton* m_topmost = nullptr;
    QRadioButton* m_all = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace tarnwick
