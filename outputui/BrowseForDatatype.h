#pragma once
// CBrowseForDatatype: picks a built-in XML Schema datatype by category for an
// element's or a data item's base datatype. The category chosen last is
// remembered for the run (never saved); Cancel leaves it as it was.

#include "dialogbase/HelpDialog.h"

#include <optional>
#include <string>

class QComboBox;
class QListWidget;

namespace tarnwick {

class CColorEdit;

inline constexpr int kBrowseDatatypeDialogId = 138;
inline constexpr unsigned kBrowseDatatypeHelp = 1310;
enum BrowseDatatypeControl : int {
    kIdDatatypeCategories = 1108,
    kIdDatatypeList = 1107,
    kIdDatatypeChosen = 1106,
};

class CBrowseForDatatype : public CHelpDialog {
    Q_OBJECT
public:
    explicit CBrowseForDatatype(QWidget* parent = nullptr);

    // After OK: the datatype selected, or empty when none was.
    const std::string& GetDatatype() const { return m_datatype; }

    // The category the dialog opens on (0 "String and Name" at start).
    static int GetLastCategory();
    static void SetLastCategory(int category);

    // Runs the dialog: the chosen name (empty when none was selected), or
    // nothing when it was cancelled. The data item dialog's "..." hook.
    static std::optional<std::string> Browse(QWidget* parent);

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void FillTypeList(int category);
    void OnCategoryChanged();
    void OnTypeChanged();

    QComboBox* m_categories = nullptr;
    QListWidget* m_types = nullptr;
    CColorEdit* m_chosen = nullptr;
    std::string m_datatype;
};

} // namespace tarnwick
