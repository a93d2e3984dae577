#include "inputui/TrapBar.h"

namespace tarnwick {

void CTrapBar::OnAutoDefineFields() {}

} // namespace tarnwick
