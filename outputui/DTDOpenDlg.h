#pragma once
// CDTDOpenDlg ("Load DTD or Schema"): asks for the DTD, XDR or XSD schema to
// load, as a file name or URL, offering the recent ones and a browse button.
// On OK the name is located (a relative name against the DTD folder) and
// replaced by the path or URL found; the dialog stays open while it cannot be.

#include "dialogbase/FileChooser.h"
#include "dialogbase/HelpDialog.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace tarnwick {

inline constexpr int kDtdOpenDialogId = 153;
inline constexpr unsigned kDtdOpenHelp = 830;
enum DtdOpenControl : int {
    kIdSchemaName = 1052,
    kIdBrowseSchema = 1047,
};

// What the browse button asks of the open-file dialog.
using CSchemaFileRequest = COpenFileRequest;

struct CDTDOpenServices {
    // The chosen file (native path), or nothing when cancelled. By default a
    // file dialog that accepts existing files only.
    std::function<std::optional<std::string>(QWidget* parent, CSchemaFileRequest& request)> chooseFile;
};

class CDTDOpenDlg : public CHelpDialog {
    Q_OBJECT
public:
    // recent: the entries of the recent DTD list, newest first.
    CDTDOpenDlg(QWidget* parent, std::vector<std::string> recent, CDTDOpenServices services = {});

    // After OK: the located path or URL (native text).
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

    // The file dialog's filter last chosen in the run (1 at start).
    static int GetLastFilterIndex();
    static void SetLastFilterIndex(int index);

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void OnBrowse();
    std::string TypedName() const;
    static std::string DtdFolder();

    std::vector<std::string> m_recent;
    CDTDOpenServices m_services;
    std::string m_name;
    QComboBox* m_combo = nullptr;
    QPushButton* m_browse = nullptr;
};

} // namespace tarnwick
