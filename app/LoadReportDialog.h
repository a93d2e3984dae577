#pragma once
// The Load Report dialog: an existing report file from the report folder,
// offered through the report, HTML and all-files filters.

#include <string>

class QWidget;

namespace tarnwick {

// The chosen file's path, empty when cancelled. filterIndex (from 1) picks
// the filter shown first and receives the one the user ended on.
std::string AskLoadReportPath(QWidget* parent, const std::string& folder, int& filterIndex);

} // namespace tarnwick
