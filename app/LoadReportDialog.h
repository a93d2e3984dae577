#pragma once
// The Load Report dialog: an existing report file from the report folder,
// offered through the report, HTML and all-files filters.

#include <string>

class QWidget;

namespace tarnwick {

// The chosen file's path, empty when cancelled. filterIndex (from 1) picks
// the filter shown first and receives the one the user ended on.
std::string AskLoadReportPath(QWidget* parent, const std::string& folder, int& filterIndex);

// Where the dialog opens: the folder of the report loaded last, else the
// report folder setting, else the profile's folder, else the home folder;
// the first of them that exists.
std::string LoadReportStartFolder(const std::string& lastReport, const std::string& reportFolder,
                                  const std::string& profilePath);

} // namespace tarnwick
