#pragma once
// An analysed report page as the field wizard reads it: each line with its
// row in the edited template's record, whether a record of any template
// begins there, and whether it belongs to the page header.

#include "inputui/FieldWizard.h"

#include <vector>

namespace tarnwick {

class CLevelArray;
class PlPage;

// The lines point into the page; they stay valid until the page is loaded again.
std::vector<WizardLine> WizardLinesOfPage(const PlPage& page, const CLevelArray& levels, int level, int rows);

} // namespace tarnwick
