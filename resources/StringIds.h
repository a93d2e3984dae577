#pragma once
// Names for the string ids that code refers to often. The numbers are fixed:
// they are also help contexts and, for folders, settings names.

namespace ids {

inline constexpr unsigned kProductName = 254;            // "Tarnwick"
inline constexpr unsigned kCannotOpenFile = 1202;        // "Cannot open file %s."
inline constexpr unsigned kInsufficientRoom = 1212;      // "Insufficient room on disk for file."
inline constexpr unsigned kFinishedSearching = 1258;
inline constexpr unsigned kLibraryMissing = 1277;
inline constexpr unsigned kIllegalNameChar = 1292;
inline constexpr unsigned kOutsideCharacterSet = 1294; // letters Windows-1252 has no byte for
inline constexpr unsigned kFolderMissing = 1295;       // "Directory %s does not exist."
inline constexpr unsigned kCannotParseUrl = 1417;        // "Cannot parse URL \"%s\""
inline constexpr unsigned kPlainText = 1418;             // "%s"
inline constexpr unsigned kTypeCharacter = 4000;
inline constexpr unsigned kTypeDateTime = 4001;
inline constexpr unsigned kTypeNumeric = 4002;
inline constexpr unsigned kTypeMemo = 4003;
inline constexpr unsigned kInvalidValue = 4053;

// Folder settings: the id's text is the settings name of the folder.
inline constexpr unsigned kInputPath = 4430;
inline constexpr unsigned kProfilePath = 4431;
inline constexpr unsigned kDtdPath = 4432;
inline constexpr unsigned kXmlExportPath = 4433;
inline constexpr unsigned kWorkPath = 4434;
inline constexpr unsigned kStylesheetPath = 4435;

inline constexpr unsigned kUiLanguage = 17663;           // "English"

} // namespace ids
