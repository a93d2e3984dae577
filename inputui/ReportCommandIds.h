/*
 * Fixed integer ids that the report view's actions store as their data(), one constant per
 * command, so a handler can tell actions apart by comparing against them.
 */
#pragma once
// Command ids of the report view (a QAction's data()).

namespace tarnwick::reportcmd {

inline constexpr int kFont = 32772;
inline constexpr int kResizeFont = 9368;
inline constexpr int kGreenbar = 9360;
inline constexpr int kGreenbarHidden = 9347;
inline constexpr int kCopy = 9397;
inline constexpr int kEditCopy = 57634;
inline constexpr int kFind = 9398;
inline constexpr int kFindNext = 9346;
inline constexpr int kGoToPage = 9337;
inline constexpr int kNextBookmark = 165;
inline constexpr int kToggleBookmark = 166;
inline constexpr int kPreviousBookmark = 32883;
inline constexpr int kRemoveBookmarks = 32884;
inline constexpr int kNewTemplate = 32850;
inline constexpr int kEditSelectedTemplate = 32851;
inline constexpr int kEditTemplate = 32887;
inline constexpr int kEditField = 32888;
inline constexpr int kVerify = 9369;
inline constexpr int kPreviousPage = 9342;
inline constexpr int kNextPage = 9343;
inline constexpr int kPrint = 57607;
inline constexpr int kPrintDirect = 57608;
inline constexpr int kPrintPreview = 57609;
inline constexpr int kPageSetup = 57605;
// The values follow no order or range. A new id needs a value that no other constant here already
// uses.
inline constexpr int kPrintSetup = 22;

} // namespace tarnwick::reportcmd
