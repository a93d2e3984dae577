#include "inputui/TrapPageSource.h"

namespace tarnwick {

std::unique_ptr<ITrapPageSource> MakeDocPageSource(CPelicorDoc&) { return nullptr; }

} // namespace tarnwick
