#pragma once
// CSelectAddressBlockDialog: the Address Blocks dialog, opened by the table
// view's "Address Blocks..." command: the blocks of the view's template (all
// blocks when it has none) are listed, created and edited in the address
// block wizard, and deleted; each change reaches the field table at once
// (CommitAddressBlock), and Cancel puts everything back.

#include "outputui/SelectObDialog.h"

#include <string>

namespace tarnwick {

class CSelectAddressBlockDialog : public CSelectObDialog {
    Q_OBJECT
public:
    explicit CSelectAddressBlockDialog(CObjectListContext context, QWidget* parent = nullptr);

    void OnNew() override;
    void OnEdit() override;
    // Entries whose block cannot be used (neither usable nor only lacking a
    // postal code format) are marked in the error colour.
    void MarkEntries();

protected:
    bool OnInitDialog() override;
    void UpdateSelection() override;
    bool DeleteObject(const std::string& name) override;
};

// Runs the Address Blocks dialog modally over the parent (the table view) and
// returns IDOK when anything changed or was put back (the caller refreshes
// its grid then), else IDCANCEL. The window calls this for the table view's
// "Address Blocks..." command (9440).
int RunAddressBlocksDialog(QWidget* parent, CObjectListContext context);

} // namespace tarnwick
