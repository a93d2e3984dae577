// Every test of this program may open a dialog with a help pane, and the web
// engine needs its switches before it starts: they are set before main.

#include "../browsercontrol/WebTestSupport.h"

namespace {

[[maybe_unused]] const bool kFlagsSet = webtest::kEngineFlags;

} // namespace
