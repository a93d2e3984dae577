#pragma once
// The library's widgets (its message boxes and the open dialog) live in a
// module of their own, libpagefeedui.so beside the library, loaded the first
// time one is shown on the thread of a running QApplication. A program that
// only reads reports never loads the widget and graphics libraries.

#include <string>
#include <vector>

namespace pagefeed {

struct DialogRequest;

struct WidgetFunctions {
    // Shows the dialog; true with the chosen paths and filter index (from 1) when confirmed.
    bool (*chooseFiles)(const DialogRequest& request, std::vector<std::string>& chosen, int& filterIndex);
    // A stop box with the title and the (ASCII) text.
    void (*showMessage)(const std::string& title, const std::string& text);
};

// True on the thread of a running QApplication (not a bare QCoreApplication):
// the only place where the library shows anything.
bool OnGuiThread();

// The widget functions: those installed, else the module's, loaded once from
// the folder of this library; null when the module cannot be loaded.
const WidgetFunctions* GetWidgetFunctions();
// Installs the widget functions (a program or test linking them directly); null
// goes back to loading the module.
void SetWidgetFunctions(const WidgetFunctions* functions);

// The module's file name and the name of its one entry point, which returns
// the module's WidgetFunctions.
inline constexpr char kWidgetModuleName[] = "libpagefeedui.so";
inline constexpr char kWidgetEntryPoint[] = "PGFUiWidgetFunctions";

} // namespace pagefeed
