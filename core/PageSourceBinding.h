#pragma once
// The page-source library, loaded once at start-up with dlopen and bound by
// name. Entry points the library lacks stay null; the required ones are
// always bound while the library is loaded.

#include "pagesource/PageFeed.h"

#include <string>
#include <string_view>

namespace tarnwick {

struct CPageSourceLibrary {
    void* module = nullptr;

    // Required.
    PGFFileOpen_fn Open = nullptr;
    PGFFileClose_fn Close = nullptr;
    PGFFileOpenDialog_fn OpenDialog = nullptr;
    PGFFileIsProject_fn IsProject = nullptr;
    PGFFileGetLine_fn GetLine = nullptr;
    PGFFileGoToPage_fn GoToPage = nullptr;
    PGFFileGetTotalPages_fn GetTotalPages = nullptr;
    PGFFileGetNoLinesInPage_fn GetNoLinesInPage = nullptr;
    PGFFileFindPageWithString_fn FindPageWithString = nullptr;
    PGFFileIsIndexAllBuilt_fn IsIndexAllBuilt = nullptr;
    PGFFileGetIndexBuiltSoFar_fn GetIndexBuiltSoFar = nullptr;
    PGFFileSetMaxPageSize_fn SetMaxPageSize = nullptr;
    PGFFileSetTrapLine_fn SetTrapLine = nullptr;
    PGFFileSetHolePageLines_fn SetHolePageLines = nullptr;
    PGFFileSetLeadCtrlChars_fn SetLeadCtrlChars = nullptr;
    PGFFileSetTestPageHeaderFunction_fn SetTestPageHeaderFunction = nullptr;
    PGFFileSetCtrlCharInfo_fn SetCtrlCharInfo = nullptr;
    PGFFileSetPageHeaderLength_fn SetPageHeaderLength = nullptr;
    PGFFileRebuildIndex_fn RebuildIndex = nullptr;
    PGFFileSetBatchMode_fn SetBatchMode = nullptr;
    PGFFileGetPageIndexFileName_fn GetPageIndexFileName = nullptr;
    PGFFileSetPageIndexFileName_fn SetPageIndexFileName = nullptr;
    PGFFileSavePageIndexFile_fn SavePageIndexFile = nullptr;
    PGFFileReopenPageIndexFile_fn ReopenPageIndexFile = nullptr;

    // Optional.
    PGFFileSetMaxLineSize_fn SetMaxLineSize = nullptr;
    PGFFileSetInputCharacterSet_fn SetInputCharacterSet = nullptr;
    PGFFileSetFileIsAnsi_fn SetFileIsAnsi = nullptr;
    PGFFileSetCompanyAndProductNames_fn SetCompanyAndProductNames = nullptr;
    PGFFileResetFileOpenDialog_fn ResetFileOpenDialog = nullptr;
    PGFFileIsHugeFile_fn IsHugeFile = nullptr;

    bool IsLoaded() const { return module != nullptr; }
};

// The process-wide record (read by every ExternalFile).
const CPageSourceLibrary& GetPageSourceLibrary();

// File name of the library inside its folder.
inline constexpr char kPageSourceLibraryName[] = "libpagefeed.so";

// The library's path from the "DllPath" setting: that folder, or, when it is empty,
// the lib/ folder next to the program's bin/ folder. Never a bare name, so the
// library search path is not consulted.
std::string PageSourceLibraryPath();

// Loads and binds the library at path; on failure shows message 1277 naming the
// path, leaves nothing loaded and returns false.
bool LoadPageSourceLibrary(const std::string& path);
// False when nothing was loaded.
bool UnloadPageSourceLibrary();

} // namespace tarnwick
