/*
 * Gives tests access to the shared library's exported PGF functions. The constructor resolves the
 * library path under buildLibraryDir and loads it. It then fills each public function-pointer
 * member from the export of the same name, using the _fn types declared in PageFeed.h. When
 * loading fails, a non-fatal test failure is recorded and every pointer stays null, so callers
 * should check handle() before calling through a member. The destructor closes the handle, which
 * is why copying is deleted. open is a small wrapper that turns PGFFileOpen's
 * flag-plus-output-parameter form into a single handle value.
 */
#pragma once
// The built libpagefeed.so, loaded with dlopen and bound by name as the program does.

#include "support/TestEnvironment.h"
#include "pagesource/PageFeed.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace testsupport {

class PageFeedLibrary {
public:
    PageFeedLibrary()
    {
        const std::string path = (buildLibraryDir() / "libpagefeed.so").string();
        // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails here
        // rather than at a later call. RTLD_LOCAL keeps the library's symbols out of resolution
        // for objects loaded afterwards.
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            // ADD_FAILURE does not abort the test. Returning here leaves every function pointer
            // null.
            ADD_FAILURE() << "cannot load " << path << ": " << dlerror();
            return;
        }
// Pastes name##_fn for the pointer type and stringizes the name for dlsym. A symbol that dlsym
// cannot find leaves that member null, and the result is not checked here.
#define PGF_BIND(name) name = reinterpret_cast<name##_fn>(dlsym(m_handle, #name))
        PGF_BIND(PGFFileOpen);
        PGF_BIND(PGFFileClose);
        PGF_BIND(PGFFileGetLine);
        PGF_BIND(PGFFileGoToPage);
        PGF_BIND(PGFFileGetTotalPages);
        PGF_BIND(PGFFileGetNoLinesInPage);
        PGF_BIND(PGFFileFindPageWithString);
        PGF_BIND(PGFFileIsIndexAllBuilt);
        PGF_BIND(PGFFileGetIndexBuiltSoFar);
        PGF_BIND(PGFFileSetMaxPageSize);
        PGF_BIND(PGFFileSetTrapLine);
        PGF_BIND(PGFFileSetHolePageLines);
        PGF_BIND(PGFFileSetTestPageHeaderFunction);
        PGF_BIND(PGFFileSetPageHeaderLength);
        PGF_BIND(PGFFileSetLeadCtrlChars);
        PGF_BIND(PGFFileSetCtrlCharInfo);
        PGF_BIND(PGFFileRebuildIndex);
        PGF_BIND(PGFFileSetBatchMode);
        PGF_BIND(PGFFileSavePageIndexFile);
        PGF_BIND(PGFFileReopenPageIndexFile);
        PGF_BIND(PGFFileSetPageIndexFileName);
        PGF_BIND(PGFFileGetPageIndexFileName);
        PGF_BIND(PGFFileSetMaxLineSize);
        PGF_BIND(PGFFileSetInputCharacterSet);
        PGF_BIND(PGFFileSetFileIsAnsi);
        PGF_BIND(PGFFileSetCompanyAndProductNames);
        PGF_BIND(PGFFileResetFileOpenDialog);
        PGF_BIND(PGFFileIsHugeFile);
        PGF_BIND(PGFFileIsProject);
        PGF_BIND(PGFFileOpenDialog);
#undef PGF_BIND
    }
    ~PageFeedLibrary()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    // Copies would each dlclose the same handle in their destructors.
    PageFeedLibrary(const PageFeedLibrary&) = delete;
    PageFeedLibrary& operator=(const PageFeedLibrary&) = delete;

    void* handle() const { return m_handle; }

    // Opens a report; 0 on failure.
    uint16_t open(const std::string& path) const
    {
        uint16_t h = 0;
        // The length passed counts the terminating NUL. When the call returns false, 0 is
        // returned, so 0 doubles as the failure value.
        return PGFFileOpen(&h, path.c_str(), static_cast<uint32_t>(path.size() + 1)) ? h : 0;
    }

    PGFFileOpen_fn PGFFileOpen = nullptr;
    PGFFileClose_fn PGFFileClose = nullptr;
    PGFFileGetLine_fn PGFFileGetLine = nullptr;
    PGFFileGoToPage_fn PGFFileGoToPage = nullptr;
    PGFFileGetTotalPages_fn PGFFileGetTotalPages = nullptr;
    PGFFileGetNoLinesInPage_fn PGFFileGetNoLinesInPage = nullptr;
    PGFFileFindPageWithString_fn PGFFileFindPageWithString = nullptr;
    PGFFileIsIndexAllBuilt_fn PGFFileIsIndexAllBuilt = nullptr;
    PGFFileGetIndexBuiltSoFar_fn PGFFileGetIndexBuiltSoFar = nullptr;
    PGFFileSetMaxPageSize_fn PGFFileSetMaxPageSize = nullptr;
    PGFFileSetTrapLine_fn PGFFileSetTrapLine = nullptr;
    PGFFileSetHolePageLines_fn PGFFileSetHolePageLines = nullptr;
    PGFFileSetTestPageHeaderFunction_fn PGFFileSetTestPageHeaderFunction = nullptr;
    PGFFileSetPageHeaderLength_fn PGFFileSetPageHeaderLength = nullptr;
    PGFFileSetLeadCtrlChars_fn PGFFileSetLeadCtrlChars = nullptr;
    PGFFileSetCtrlCharInfo_fn PGFFileSetCtrlCharInfo = nullptr;
    PGFFileRebuildIndex_fn PGFFileRebuildIndex = nullptr;
    PGFFileSetBatchMode_fn PGFFileSetBatchMode = nullptr;
    PGFFileSavePageIndexFile_fn PGFFileSavePageIndexFile = nullptr;
    PGFFileReopenPageIndexFile_fn PGFFileReopenPageIndexFile = nullptr;
    PGFFileSetPageIndexFileName_fn PGFFileSetPageIndexFileName = nullptr;
    PGFFileGetPageIndexFileName_fn PGFFileGetPageIndexFileName = nullptr;
    PGFFileSetMaxLineSize_fn PGFFileSetMaxLineSize = nullptr;
    PGFFileSetInputCharacterSet_fn PGFFileSetInputCharacterSet = nullptr;
    PGFFileSetFileIsAnsi_fn PGFFileSetFileIsAnsi = nullptr;
    PGFFileSetCompanyAndProductNames_fn PGFFileSetCompanyAndProductNames = nullptr;
    PGFFileResetFileOpenDialog_fn PGFFileResetFileOpenDialog = nullptr;
    PGFFileIsHugeFile_fn PGFFileIsHugeFile = nullptr;
    PGFFileIsProject_fn PGFFileIsProject = nullptr;
    PGFFileOpenDialog_fn PGFFileOpenDialog = nullptr;

private:
    // Stays null when dlopen failed, which also stops the destructor from calling dlclose.
    void* m_handle = nullptr;
};

} // namespace testsupport
