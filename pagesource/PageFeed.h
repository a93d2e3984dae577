#pragma once
/*
 * The page-source library (libpagefeed.so): reads report files by 16-bit handle,
 * splits them into pages, returns cooked lines, keeps a page index file, finds
 * pages holding a text and shows an "Open Report" dialog.
 *
 * Only plain values and caller-owned buffers cross this interface. The program
 * loads the library with dlopen and binds every function by name with dlsym; the
 * PGFFile..._fn types below are the matching pointer types.
 *
 * Types: a handle is uint16_t (WORD), a Boolean int32_t (BOOL, 0 = false), an
 * unsigned count uint32_t (UINT); an owner window is a QWidget* passed as void*
 * (may be null). Report text is Windows-1252, one byte per column.
 *
 * The library is single-threaded: no two calls may run at the same time.
 */

#include <stdint.h>

#ifdef PAGEFEED_BUILDING
#define PGF_API __attribute__((visibility("default")))
#else
#define PGF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The page-header test: non-zero when the (blank-padded) line starts a page. */
typedef int32_t (*PGFPageHeaderTest)(const char* line);

/* PGFFileGetLine results. */
enum {
    PGF_LINE_NONE = 0,     /* no line: the end of the report */
    PGF_LINE = 1,          /* a line */
    PGF_LINE_NEW_PAGE = 2  /* a line that starts a new page */
};

/* The largest maximum line size and page header length: a buffer of
 * PGF_LINE_LIMIT + 1 bytes holds every line the library returns. */
enum { PGF_LINE_LIMIT = 1299 };

/* PGFFileOpenDialog flags. */
enum { PGF_DIALOG_MULTIPLE = 512 };

/* Opening and closing. A handle is never 0 and never one that is still open. */
PGF_API int32_t PGFFileOpen(uint16_t* handle, const char* path, uint32_t pathBufferLength);
PGF_API int32_t PGFFileClose(uint16_t handle);

/* Reading. lineIndex is the count of lines already read in the current page.
 * At most bufferLength bytes (text and its NUL) are written to buffer. */
PGF_API int32_t PGFFileGetLine(uint16_t handle, char* buffer, int32_t bufferLength, int32_t lineIndex);
PGF_API int32_t PGFFileGoToPage(uint16_t handle, int32_t page);
PGF_API int32_t PGFFileGetTotalPages(uint16_t handle);
PGF_API int32_t PGFFileGetNoLinesInPage(uint16_t handle, int32_t page);
PGF_API int32_t PGFFileFindPageWithString(uint16_t handle, const char* text, uint32_t textBufferLength,
                                          int32_t startPage, int32_t reserved, int32_t matchCase,
                                          int32_t pageCount, int32_t forward, int32_t* foundPage);
PGF_API int32_t PGFFileIsIndexAllBuilt(uint16_t handle);
PGF_API int32_t PGFFileGetIndexBuiltSoFar(uint16_t handle);

/* Page rules and cooking; each takes effect on the next line read. */
PGF_API int32_t PGFFileSetMaxPageSize(uint16_t handle, int32_t lines);
PGF_API int32_t PGFFileSetTrapLine(uint16_t handle, int32_t lines);
PGF_API int32_t PGFFileSetHolePageLines(uint16_t handle, int32_t lines);
PGF_API int32_t PGFFileSetTestPageHeaderFunction(uint16_t handle, PGFPageHeaderTest test);
PGF_API int32_t PGFFileSetPageHeaderLength(uint16_t handle, int32_t length);
PGF_API void PGFFileSetLeadCtrlChars(uint16_t handle, int32_t count);
PGF_API int32_t PGFFileSetCtrlCharInfo(uint16_t handle, int32_t leadCount, int32_t ignoreFormFeeds,
                                       int32_t ignoreControlChars);
PGF_API int32_t PGFFileRebuildIndex(uint16_t handle);
PGF_API int32_t PGFFileSetBatchMode(uint16_t handle, int32_t batch);

/* The page index file. */
PGF_API int32_t PGFFileSavePageIndexFile(uint16_t handle, char* pathOut, uint32_t length);
PGF_API int32_t PGFFileReopenPageIndexFile(uint16_t handle);
PGF_API int32_t PGFFileSetPageIndexFileName(uint16_t handle, const char* path);
PGF_API int32_t PGFFileGetPageIndexFileName(uint16_t handle, char* pathOut, uint32_t length);

/* Library-wide settings (before the first open). */
PGF_API int32_t PGFFileSetMaxLineSize(int32_t length);
PGF_API int32_t PGFFileSetInputCharacterSet(int32_t set);
PGF_API int32_t PGFFileSetFileIsAnsi(uint16_t handle, int32_t ansi);
PGF_API int32_t PGFFileSetCompanyAndProductNames(const char* company, const char* product);

/* The open dialog and file tests. */
PGF_API void PGFFileResetFileOpenDialog(void);
PGF_API int32_t PGFFileIsHugeFile(uint16_t handle);
PGF_API int32_t PGFFileIsProject(const char* path, uint32_t pathBufferLength);
PGF_API int32_t PGFFileOpenDialog(void* owner, const char* inputFolder, uint32_t flags,
                                  const char* publishFolder, void* reserved, char* out, uint32_t outLength);

/* Pointer types for binding with dlsym. */
typedef int32_t (*PGFFileOpen_fn)(uint16_t*, const char*, uint32_t);
typedef int32_t (*PGFFileClose_fn)(uint16_t);
typedef int32_t (*PGFFileGetLine_fn)(uint16_t, char*, int32_t, int32_t);
typedef int32_t (*PGFFileGoToPage_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileGetTotalPages_fn)(uint16_t);
typedef int32_t (*PGFFileGetNoLinesInPage_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileFindPageWithString_fn)(uint16_t, const char*, uint32_t, int32_t, int32_t, int32_t,
                                                int32_t, int32_t, int32_t*);
typedef int32_t (*PGFFileIsIndexAllBuilt_fn)(uint16_t);
typedef int32_t (*PGFFileGetIndexBuiltSoFar_fn)(uint16_t);
typedef int32_t (*PGFFileSetMaxPageSize_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileSetTrapLine_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileSetHolePageLines_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileSetTestPageHeaderFunction_fn)(uint16_t, PGFPageHeaderTest);
typedef int32_t (*PGFFileSetPageHeaderLength_fn)(uint16_t, int32_t);
typedef void (*PGFFileSetLeadCtrlChars_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileSetCtrlCharInfo_fn)(uint16_t, int32_t, int32_t, int32_t);
typedef int32_t (*PGFFileRebuildIndex_fn)(uint16_t);
typedef int32_t (*PGFFileSetBatchMode_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileSavePageIndexFile_fn)(uint16_t, char*, uint32_t);
typedef int32_t (*PGFFileReopenPageIndexFile_fn)(uint16_t);
typedef int32_t (*PGFFileSetPageIndexFileName_fn)(uint16_t, const char*);
typedef int32_t (*PGFFileGetPageIndexFileName_fn)(uint16_t, char*, uint32_t);
typedef int32_t (*PGFFileSetMaxLineSize_fn)(int32_t);
typedef int32_t (*PGFFileSetInputCharacterSet_fn)(int32_t);
typedef int32_t (*PGFFileSetFileIsAnsi_fn)(uint16_t, int32_t);
typedef int32_t (*PGFFileSetCompanyAndProductNames_fn)(const char*, const char*);
typedef void (*PGFFileResetFileOpenDialog_fn)(void);
typedef int32_t (*PGFFileIsHugeFile_fn)(uint16_t);
typedef int32_t (*PGFFileIsProject_fn)(const char*, uint32_t);
typedef int32_t (*PGFFileOpenDialog_fn)(void*, const char*, uint32_t, const char*, void*, char*, uint32_t);

#ifdef __cplusplus
}
#endif
