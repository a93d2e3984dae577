/*
 * Finds, loads and binds the page-source shared library into one process-wide CPageSourceLibrary
 * record, which callers read through GetPageSourceLibrary. PageSourceLibraryPath builds a full
 * path from the DllPath setting or from the program's own folder. LoadPageSourceLibrary first
 * unloads any earlier module, then opens the new one and fills each function pointer by symbol
 * name. The required entry points must all bind, or the module is closed and the record reset;
 * optional ones are bound afterwards and stay null when absent. UnloadPageSourceLibrary closes the
 * module and returns the record to its defaults.
 */
#include "core/PageSourceBinding.h"

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "resources/StringIds.h"

#include <QCoreApplication>

#include <dlfcn.h>

namespace tarnwick {

namespace {

CPageSourceLibrary& Library()
{
    // A function-local static, built on first use, so the record exists before any load and is
    // shared by the const accessor and the loaders.
    static CPageSourceLibrary library;
    return library;
}

template <typename Fn>
bool Bind(void* module, const char* name, Fn& target)
{
    // dlsym gives null for a missing symbol, so a failed Bind leaves target null; the cast takes
    // the symbol's signature as the entry point's type.
    target = reinterpret_cast<Fn>(dlsym(module, name));
    return target != nullptr;
}

} // namespace

const CPageSourceLibrary& GetPageSourceLibrary() { return Library(); }

std::string PageSourceLibraryPath()
{
    std::string folder = settings::readPath(keys::kSettings, keys::kDllPath);
    if (folder.empty()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        // Falls back to "." when the application directory is unknown; a program in app/bin looks
        // in app/bin/../lib.
        folder = (appDir.isEmpty() ? QStringLiteral(".") : appDir).toStdString() + "/../lib";
    }
    // folder is never empty here, because the fallback above always adds text.
    if (folder.back() != '/')
        folder += '/';
    return folder + kPageSourceLibraryName;
}

bool LoadPageSourceLibrary(const std::string& path)
{
    UnloadPageSourceLibrary();
    CPageSourceLibrary& lib = Library();
    // RTLD_NOW resolves the library's own references at open, so missing dependencies fail here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of lookups by modules loaded
    // later.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    bool ok = module != nullptr;
    if (ok) {
        lib.module = module;
        // Bound and called before the required set, so the line limit is in place before any file
        // is opened; a library without it keeps its own limit.
        if (Bind(module, "PGFFileSetMaxLineSize", lib.SetMaxLineSize))
            lib.SetMaxLineSize(1000);
        // && stops at the first missing symbol, which leaves the later pointers null until the
        // reset below clears the partly bound record.
        ok = Bind(module, "PGFFileOpen", lib.Open) && Bind(module, "PGFFileClose", lib.Close) &&
             Bind(module, "PGFFileOpenDialog", lib.OpenDialog) && Bind(module, "PGFFileIsProject", lib.IsProject) &&
             Bind(module, "PGFFileGetLine", lib.GetLine) && Bind(module, "PGFFileGoToPage", lib.GoToPage) &&
             Bind(module, "PGFFileGetTotalPages", lib.GetTotalPages) &&
             Bind(module, "PGFFileGetNoLinesInPage", lib.GetNoLinesInPage) &&
             Bind(module, "PGFFileFindPageWithString", lib.FindPageWithString) &&
             Bind(module, "PGFFileIsIndexAllBuilt", lib.IsIndexAllBuilt) &&
             Bind(module, "PGFFileGetIndexBuiltSoFar", lib.GetIndexBuiltSoFar) &&
             Bind(module, "PGFFileSetMaxPageSize", lib.SetMaxPageSize) &&
             Bind(module, "PGFFileSetTrapLine", lib.SetTrapLine) &&
             Bind(module, "PGFFileSetHolePageLines", lib.SetHolePageLines) &&
             Bind(module, "PGFFileSetLeadCtrlChars", lib.SetLeadCtrlChars) &&
             Bind(module, "PGFFileSetTestPageHeaderFunction", lib.SetTestPageHeaderFunction) &&
             Bind(module, "PGFFileSetCtrlCharInfo", lib.SetCtrlCharInfo) &&
             Bind(module, "PGFFileSetPageHeaderLength", lib.SetPageHeaderLength) &&
             Bind(module, "PGFFileRebuildIndex", lib.RebuildIndex) &&
             Bind(module, "PGFFileSetBatchMode", lib.SetBatchMode) &&
             Bind(module, "PGFFileGetPageIndexFileName", lib.GetPageIndexFileName) &&
             Bind(module, "PGFFileSetPageIndexFileName", lib.SetPageIndexFileName) &&
             Bind(module, "PGFFileSavePageIndexFile", lib.SavePageIndexFile) &&
             Bind(module, "PGFFileReopenPageIndexFile", lib.ReopenPageIndexFile);
    }
    if (!ok) {
        // A library without its required entry points is of no use: unload it rather
        // than leave a half-bound record behind.
        UnloadPageSourceLibrary();
        ShowMessagePath(MB_OK, ids::kLibraryMissing, path);
        return false;
    }
    // Optional entry points: their absence is not an error, so the results are ignored and callers
    // must test each pointer for null.
    Bind(module, "PGFFileSetInputCharacterSet", lib.SetInputCharacterSet);
    Bind(module, "PGFFileSetFileIsAnsi", lib.SetFileIsAnsi);
    if (Bind(module, "PGFFileSetCompanyAndProductNames", lib.SetCompanyAndProductNames))
        lib.SetCompanyAndProductNames(keys::kOrganization, keys::kApplication);
    Bind(module, "PGFFileResetFileOpenDialog", lib.ResetFileOpenDialog);
    Bind(module, "PGFFileIsHugeFile", lib.IsHugeFile);
    return true;
}

bool UnloadPageSourceLibrary()
{
    CPageSourceLibrary& lib = Library();
    if (!lib.module) {
        // Nothing to close; the record is still returned to its defaults before reporting false.
        lib = CPageSourceLibrary{};
        return false;
    }
    dlclose(lib.module);
    lib = CPageSourceLibrary{};
    return true;
}

} // namespace tarnwick
