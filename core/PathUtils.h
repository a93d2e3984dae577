#pragma once
// Path helpers: extensions, separators, splitting, creating folder paths,
// shortening for display, and the disk-space and read-only checks made before
// files are written. Paths are native (UTF-8) and use "/"; a "\" coming from a
// profile or setting is accepted as a separator as well.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The extension without its dot; hasExtension (may be null) tells whether there is one.
std::string GetFileExtension(std::string_view path, bool* hasExtension = nullptr);

// Appends the separator "/" unless the path is empty or already ends in one.
void AppendBackslash(std::string& path);
inline void AppendBackslashToString(std::string& path) { AppendBackslash(path); }

// 1 for a path starting "A:", 2 for "B:" ... (any case); 0 without a drive letter.
int GetDriveNumber(std::string_view path);

// Free bytes available to the caller and total bytes of the file system that
// holds the path (or its nearest existing folder). False when unknown.
bool GetDiskSpace(std::string_view path, std::uint64_t* freeToCaller, std::uint64_t* total);

// True, after message 1212, when fewer than minimumFreeBlocks blocks are free
// for the caller on the file system of the path; false when unknown.
bool IsDiskSpaceLow(unsigned minimumFreeBlocks, std::string_view path);

// Attribute bits for HasPathAttributes.
inline constexpr unsigned kAttrReadOnly = 0x01;
inline constexpr unsigned kAttrDirectory = 0x10;

// True when the path (or, with testParentFolder, the folder that holds it)
// exists and has every attribute of the mask. Read-only means not writable.
bool HasPathAttributes(std::string_view path, unsigned mask, bool testParentFolder);
// True, after message 1202 with the path, when the folder holding the file is read-only.
bool IsFolderReadOnly(std::string_view filePath);

// The root ("/" or a drive "C:"), each folder name (an empty name between two
// separators too, none at the end) and the file name.
std::vector<std::string> SplitPathIntoFolders(std::string_view path);
// Creates every missing folder of the path in turn; false at the first failure.
bool CreateFolderPath(std::string_view folderPath);

// Shortens the path in place to at most maxChars characters for display,
// keeping the root or URL scheme and the file name ("C:/.../Data/file.dtd").
// Characters are UTF-8's: a cut never falls inside one.
void AbbreviatePath(std::string& path, int maxChars);

// The texts of the ids ("Description|*.ext" each) joined by "|" and ended by "||".
std::string BuildFileDialogFilter(const unsigned* stringIds, int count);

// The system is never older than the dialogs need.
inline bool IsPreWindows2000() { return false; }

} // namespace tarnwick
