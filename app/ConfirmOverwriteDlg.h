#pragma once
// The question asked before an export replaces an XML file that exists:
// 'Do you want to replace the existing "<file>"?' with "&Yes" (the default),
// "Yes To &All", "&No" and "&Help". Closing it any other way (Escape, the
// window's close button) answers Cancel.

#include "dialogbase/HelpDialog.h"

#include <string>
#include <string_view>

namespace tarnwick {

class CConfirmOverwriteDlg : public CHelpDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 159;
    static constexpr unsigned kHelpContext = 890;
    static constexpr int kIdText = 1070;
    static constexpr int kIdYes = 6;
    static constexpr int kIdYesToAll = 1068;
    static constexpr int kIdNo = 7;

    // fileName: the file's path (native text).
    CConfirmOverwriteDlg(QWidget* parent, std::string fileName);

    // Shows the dialog and waits: kOverwriteYes, kOverwriteYesToAll,
    // kOverwriteNo or kOverwriteCancel.
    int Ask();

protected:
    bool OnInitDialog() override;

private:
    std::string m_fileName;
};

// The overwrite question on the GUI thread, owned by parent (the main
// window); the answer as CConfirmOverwriteDlg::Ask gives it.
int AskConfirmOverwrite(QWidget* parent, std::string_view fileName);

} // namespace tarnwick
