#pragma once
// The widget functions of libpagefeedui.so, for linking them directly (tests).

namespace pagefeed {

struct WidgetFunctions;

const WidgetFunctions* WidgetModuleFunctions();

} // namespace pagefeed
