/*
 * Supplies the table of widget functions: a table handed to SetWidgetFunctions takes precedence,
 * otherwise a module is loaded once from the folder of this library and its entry point gives the
 * table. OnGuiThread tells whether the caller is on the thread of a QApplication.
 */
#include "pagesource/WidgetBridge.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <mutex>
#include <string>

#include <dlfcn.h>

namespace pagefeed {

namespace {

// Read first on every call, so a table installed later takes over even after the module was
// loaded; storing null falls back to the module.
std::atomic<const WidgetFunctions*> g_installed{nullptr};

// The folder this code was loaded from: the library's own, never the search path.
std::string OwnFolder()
{
    // dladdr on a function of this library gives the file that holds it, whatever the search path
    // says.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&OwnFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const WidgetFunctions* LoadModule()
{
    const std::string folder = OwnFolder();
    if (folder.empty())
        return nullptr;
    // Kept loaded for the life of the process: Qt's widgets cannot be unloaded.
    void* module = ::dlopen((folder + kWidgetModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    using Entry = const WidgetFunctions* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(module, kWidgetEntryPoint));
    // A missing entry point or a null result leaves the table null, and call_once keeps that
    // answer for the rest of the process.
    return entry ? entry() : nullptr;
}

} // namespace

bool OnGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // The inherits check turns away a plain QCoreApplication, which has no widgets.
    return app && app->inherits("QApplication") && QThread::currentThread() == app->thread();
}

const WidgetFunctions* GetWidgetFunctions()
{
    if (const WidgetFunctions* installed = g_installed.load())
        return installed;
    static std::once_flag once;
    static const WidgetFunctions* loaded = nullptr;
    std::call_once(once, [] { loaded = LoadModule(); });
    return loaded;
}

void SetWidgetFunctions(const WidgetFunctions* functions)
{
    g_installed.store(functions);
}

} // namespace pagefeed
