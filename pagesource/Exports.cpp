// The exported C interface: handles, library-wide settings and the open dialog.

#include "pagesource/PageFeed.h"

#include "pagesource/LibrarySettings.h"
#include "pagesource/LibraryStrings.h"
#include "pagesource/OpenDialog.h"
#include "pagesource/PageSourceFile.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

using pagefeed::CPageSourceFile;

// Everything the library keeps between calls. Made on first use (so that reading
// the settings never runs while the library is being loaded); the open reports
// are closed when the library is unloaded.
struct MessagesFirst {
    // Builds the message sink and title from a member's constructor, so they exist before any
    // report handle is stored.
    MessagesFirst() { pagefeed::PrepareMessages(); }
};

// Members are destroyed in reverse order, so at unload the dialog state, settings and open reports
// go before messagesFirst, and a message given by a closing report still finds its sink and title.
struct Library {
    MessagesFirst messagesFirst; // made before, so destroyed after, the open reports
    std::map<std::uint16_t, std::unique_ptr<CPageSourceFile>> handles;
    // The handle found last: a reader asks for one report line after line.
    std::uint16_t lastHandle = 0;
    // Meaningful only while lastHandle is non-zero; PGFFileClose clears both before erasing the
    // entry, so the cache never points at a destroyed report.
    CPageSourceFile* lastFile = nullptr;
    // The handle given out last; NextHandle searches upward from it, so a closed handle is not
    // reused until the numbers wrap around.
    std::uint16_t counter = 0;
    // Given to every report opened from now on; PGFFileSetMaxLineSize also pushes a new value into
    // the reports already open.
    int maxLineSize = pagefeed::kDefaultMaxLineSize;
    pagefeed::CLibrarySettings settings;
    pagefeed::DialogState dialog;
};

// A function-local static, built by the first exported call rather than while the library loads,
// and destroyed when the library is unloaded.
Library& Lib()
{
    static Library library;
    return library;
}

CPageSourceFile* Find(std::uint16_t handle)
{
    Library& lib = Lib();
    // Handle 0 is never issued, so it must not hit the cache while lastHandle still holds its
    // initial 0 and lastFile is null.
    if (handle != 0 && handle == lib.lastHandle)
        return lib.lastFile;
    const auto it = lib.handles.find(handle);
    if (it == lib.handles.end())
        return nullptr;
    // Only a found handle is cached; a miss leaves the previous cache entry in place.
    lib.lastHandle = handle;
    lib.lastFile = it->second.get();
    return lib.lastFile;
}

// Applies a setting to an open report: TRUE, or FALSE for a handle that is not open.
template <class Setter>
int32_t SetOnFile(std::uint16_t handle, Setter&& set)
{
    CPageSourceFile* file = Find(handle);
    if (!file)
        return 0;
    set(*file);
    return 1;
}

// The next handle after the counter that is neither 0 nor open; 0 when all are taken.
std::uint16_t NextHandle()
{
    const Library& lib = Lib();
    std::uint16_t candidate = lib.counter;
    // 65536 tries visit every 16-bit value once: with counter 65535 the candidate wraps to 0,
    // which is skipped, and 1 is tried next.
    for (int tries = 0; tries < 65536; ++tries) {
        ++candidate;
        if (candidate != 0 && !lib.handles.count(candidate))
            return candidate;
    }
    return 0;
}

} // namespace

extern "C" {

int32_t PGFFileOpen(uint16_t* handle, const char* path, uint32_t pathBufferLength)
{
    if (!handle)
        return 0;
    Library& lib = Lib();
    // The handle is chosen before the open, but the counter is moved only after success, so a
    // failed open uses up no handle number.
    const std::uint16_t next = NextHandle();
    if (next == 0)
        return 0;
    auto file = std::make_unique<CPageSourceFile>(lib.maxLineSize);
    if (!file->Open(path, pathBufferLength))
        return 0;
    // The library-wide flag is read once, here; PGFFileSetInputCharacterSet later affects only
    // reports opened afterwards, while PGFFileSetFileIsAnsi changes one open report.
    file->SetFileIsAnsi(lib.settings.CharacterSetFlag() == 0);
    lib.counter = next;
    lib.handles.emplace(next, std::move(file));
    *handle = next;
    return 1;
}

int32_t PGFFileClose(uint16_t handle)
{
    Library& lib = Lib();
    const auto it = lib.handles.find(handle);
    if (it == lib.handles.end())
        return 0;
    if (handle == lib.lastHandle) {
        lib.lastHandle = 0;
        lib.lastFile = nullptr;
    }
    lib.handles.erase(it);
    return 1;
}

int32_t PGFFileGetLine(uint16_t handle, char* buffer, int32_t bufferLength, int32_t lineIndex)
{
    CPageSourceFile* file = Find(handle);
    // bufferLength is checked to be at least 1 before the cast, since a negative int32_t would
    // otherwise become a huge size_t.
    if (!file || !buffer || bufferLength < 1)
        return 0;
    return file->GetLine(buffer, static_cast<std::size_t>(bufferLength), lineIndex);
}

int32_t PGFFileGoToPage(uint16_t handle, int32_t page)
{
    CPageSourceFile* file = Find(handle);
    return file && file->GoToPage(page) ? 1 : 0;
}

int32_t PGFFileGetTotalPages(uint16_t handle)
{
    CPageSourceFile* file = Find(handle);
    // An unknown handle also gives 0, the same value as a report with no pages.
    return file ? file->EstimatedPages() : 0;
}

int32_t PGFFileGetNoLinesInPage(uint16_t handle, int32_t page)
{
    CPageSourceFile* file = Find(handle);
    return file ? file->GetLinesInPage(page) : 0;
}

int32_t PGFFileFindPageWithString(uint16_t handle, const char* text, uint32_t textBufferLength, int32_t startPage,
                                  int32_t /*reserved*/, int32_t matchCase, int32_t pageCount, int32_t forward,
                                  int32_t* foundPage)
{
    CPageSourceFile* file = Find(handle);
    return file && file->FindPageWithString(text, textBufferLength, startPage, matchCase != 0, pageCount,
                                            forward != 0, foundPage)
               ? 1
               : 0;
}

int32_t PGFFileIsIndexAllBuilt(uint16_t handle)
{
    CPageSourceFile* file = Find(handle);
    return file && file->IsIndexAllBuilt() ? 1 : 0;
}

int32_t PGFFileGetIndexBuiltSoFar(uint16_t handle)
{
    CPageSourceFile* file = Find(handle);
    return file ? file->PagesIndexed() : 0;
}

int32_t PGFFileSetMaxPageSize(uint16_t handle, int32_t lines)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetMaxPageSize(lines); });
}

int32_t PGFFileSetTrapLine(uint16_t handle, int32_t lines)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetTrapLine(lines); });
}

int32_t PGFFileSetHolePageLines(uint16_t handle, int32_t lines)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetHolePageLines(lines); });
}

int32_t PGFFileSetTestPageHeaderFunction(uint16_t handle, PGFPageHeaderTest test)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetHeaderTest(test); });
}

int32_t PGFFileSetPageHeaderLength(uint16_t handle, int32_t length)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetPageHeaderLength(length); });
}

void PGFFileSetLeadCtrlChars(uint16_t handle, int32_t count)
{
    CPageSourceFile* file = Find(handle);
    // The unsigned cast turns -1 into 4294967295, so this one comparison refuses negative counts
    // as well as counts above 100; an accepted count also sets both ignore flags to false.
    if (file && static_cast<uint32_t>(count) <= 100)
        file->SetCtrlCharInfo(count, false, false);
}

int32_t PGFFileSetCtrlCharInfo(uint16_t handle, int32_t leadCount, int32_t ignoreFormFeeds, int32_t ignoreControlChars)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) {
        file.SetCtrlCharInfo(leadCount, ignoreFormFeeds != 0, ignoreControlChars != 0);
    });
}

int32_t PGFFileRebuildIndex(uint16_t handle)
{
    return SetOnFile(handle, [](CPageSourceFile& file) { file.RebuildIndex(); });
}

int32_t PGFFileSetBatchMode(uint16_t handle, int32_t batch)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetBatchMode(batch != 0); });
}

int32_t PGFFileSavePageIndexFile(uint16_t handle, char* pathOut, uint32_t length)
{
    CPageSourceFile* file = Find(handle);
    return file && file->SavePageIndexFile(pathOut, length) ? 1 : 0;
}

int32_t PGFFileReopenPageIndexFile(uint16_t handle)
{
    CPageSourceFile* file = Find(handle);
    return file && file->ReopenPageIndexFile() ? 1 : 0;
}

int32_t PGFFileSetPageIndexFileName(uint16_t handle, const char* path)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetPageIndexFileName(path); });
}

int32_t PGFFileGetPageIndexFileName(uint16_t handle, char* pathOut, uint32_t length)
{
    CPageSourceFile* file = Find(handle);
    return file && file->GetPageIndexFileName(pathOut, length) ? 1 : 0;
}

int32_t PGFFileSetMaxLineSize(int32_t length)
{
    Library& lib = Lib();
    // Every line must fit the fixed line buffers: larger values are clamped,
    // values below 1 refused; the result is the size in effect.
    if (length >= 1) {
        // A request above kLineLimit stores kLineLimit, and that clamped value is what this
        // function returns.
        lib.maxLineSize = std::min(length, static_cast<int32_t>(pagefeed::kLineLimit));
        for (auto& [handle, file] : lib.handles)
            file->SetMaxLineSize(lib.maxLineSize);
    }
    return lib.maxLineSize;
}

int32_t PGFFileSetInputCharacterSet(int32_t set)
{
    Lib().settings.SetCharacterSetFlag(set);
    // Returns the argument as given; the flag is stored unchecked.
    return set;
}

int32_t PGFFileSetFileIsAnsi(uint16_t handle, int32_t ansi)
{
    return SetOnFile(handle, [&](CPageSourceFile& file) { file.SetFileIsAnsi(ansi != 0); });
}

int32_t PGFFileSetCompanyAndProductNames(const char* company, const char* product)
{
    // SetNames also rereads the input character set from the settings found under the new names.
    return Lib().settings.SetNames(company, product) ? 1 : 0;
}

void PGFFileResetFileOpenDialog(void)
{
    Library& lib = Lib();
    // An empty folder and index -1 make the next RunOpenDialog take both again from the settings
    // and the default extension.
    lib.dialog.lastFolder.clear();
    lib.dialog.lastFilterIndex = -1;
}

int32_t PGFFileIsHugeFile(uint16_t handle)
{
    CPageSourceFile* file = Find(handle);
    return file && file->IsHuge() ? 1 : 0;
}

int32_t PGFFileIsProject(const char* path, uint32_t pathBufferLength)
{
    if (!path || pathBufferLength == 0)
        return 0;
    // strnlen reads at most pathBufferLength bytes; a result equal to that means no NUL inside the
    // buffer, and the path is refused.
    const std::size_t length = ::strnlen(path, pathBufferLength);
    if (length >= pathBufferLength)
        return 0;
    std::string_view name(path, length);
    // Drops the folder part, so a dot in a folder name is never taken for the extension.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return 0;
    std::string extension;
    // The extension keeps its dot and is upper-cased in ASCII only: "report.prj" gives ".PRJ" and
    // returns 1, while "a.prj.bak" gives ".BAK" and returns 0.
    for (char c : name.substr(dot))
        extension += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return extension == ".PRJ" || extension == ".PRF" ? 1 : 0;
}

int32_t PGFFileOpenDialog(void* owner, const char* inputFolder, uint32_t flags, const char* publishFolder,
                          void* /*reserved*/, char* out, uint32_t outLength)
{
    Library& lib = Lib();
    // The dialog state lives in the library, so the folder and filter chosen last are offered
    // again by the next call.
    return pagefeed::RunOpenDialog(lib.dialog, lib.settings, owner, inputFolder, flags, publishFolder, out, outLength)
               ? 1
               : 0;
}

} // extern "C"
