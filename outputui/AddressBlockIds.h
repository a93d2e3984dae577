#pragma once
// Dialog, control, help and string ids of the Address Blocks dialog and the
// address block wizard, and the list of every string id they load (a test
// checks that the string table holds each).

#include <array>

namespace tarnwick::addressui {

// ---- Help contexts ----
inline constexpr unsigned kHelpAddressBlocks = 1000;
inline constexpr unsigned kHelpAddressBlockSheet = 1010;

// ---- The wizard and its pages ----
inline constexpr int kGeneralPageId = 2610;
inline constexpr int kInputPageId = 2611;
inline constexpr int kOutputPageId = 2612;
inline constexpr int kIdWizBack = 12323;
inline constexpr int kIdWizNext = 12324;
inline constexpr int kIdWizFinish = 12325;   // also the sheet's result on Finish

// General page.
inline constexpr int kIdBlockName = 1039;
inline constexpr int kMaxBlockNameChars = 31;
// Format check boxes in bit order (bit 0 USA ... bit 11 1-digit).
inline constexpr std::array<int, 12> kFormatBoxIds = {4201, 4204, 4202, 4203, 4205, 4206,
                                                      4207, 4208, 4209, 4210, 4211, 4212};
inline constexpr int kFormatBitsMask = 0xFFF;

// Input Fields page.
inline constexpr int kIdAvailableFields = 4213;
inline constexpr int kIdSelectedFields = 4214;
inline constexpr int kIdAdd = 4215;
inline constexpr int kIdAddNearby = 4216;
inline constexpr int kIdRemove = 4217;
inline constexpr int kIdClear = 4219;
inline constexpr int kCmdMoveUp = 3018;
inline constexpr int kCmdMoveDown = 3019;
inline constexpr int kCmdRemove = 3020;

// Output Fields page: row i has check box kFirstOutputBox + i and name box
// kFirstOutputName + i.
inline constexpr int kFirstOutputBox = 4231;
inline constexpr int kFirstOutputName = 4220;
inline constexpr int kIdPrefix = 4218;
inline constexpr int kIdClearNames = 4219;

// ---- The Address Blocks dialog ("SelectOb") ----
inline constexpr int kIdListCaption = 8206;
inline constexpr int kIdList = 8205;
inline constexpr int kIdDescription = 8207;
inline constexpr int kIdButtonSpacer = 8209;
inline constexpr int kIdNew = 8200;
inline constexpr int kIdEdit = 8201;
inline constexpr int kIdDelete = 8202;
inline constexpr int kIdDuplicate = 8208;

// ---- Strings ----
inline constexpr unsigned kMsgNameRequired = 1217;
inline constexpr unsigned kMsgIllegalCharacter = 1292;
inline constexpr unsigned kMsgDuplicateNames = 1207;
inline constexpr unsigned kMsgNameTooLong = 1331;
inline constexpr unsigned kMsgLeadingUnderscore = 1332;
inline constexpr unsigned kMsgFieldCountLimit = 1234;
inline constexpr unsigned kMsgRecordTooLong = 1281;
inline constexpr unsigned kMsgNoFormats = 1383;
inline constexpr unsigned kMsgNoInputs = 1384;
inline constexpr unsigned kMsgTooManyInputs = 1385;
inline constexpr unsigned kMsgNoOutputs = 1386;
inline constexpr unsigned kMsgInputsMissing = 1388;
inline constexpr unsigned kMsgBlockNotApplied = 1387;
inline constexpr unsigned kMsgCircular = 4033;
inline constexpr unsigned kMsgDuplicateField = 4037;
inline constexpr unsigned kMsgFieldNotFound = 4039;
inline constexpr unsigned kTextInvalidObject = 2093;
inline constexpr unsigned kTextMoveUp = 3018;
inline constexpr unsigned kTextMoveDown = 3019;
inline constexpr unsigned kTextRemove = 3020;
inline constexpr unsigned kTextSheetCaption = 3090;
inline constexpr unsigned kTextDialogTitle = 3091;
inline constexpr unsigned kTextListCaption = 3092;
inline constexpr unsigned kTextInputFields = 3093;
inline constexpr unsigned kTextOutputFields = 3094;
inline constexpr unsigned kTextFirstOutputWord = 3104;   // "Line1"; output i is this + i
inline constexpr unsigned kTextFieldColumn = 5033;
inline constexpr unsigned kTextUntitled = 2019;

inline constexpr std::array<unsigned, 30> kLoadedStringIds = {
    kMsgNameRequired,   kMsgIllegalCharacter, kMsgDuplicateNames, kMsgNameTooLong,    kMsgLeadingUnderscore,
    kMsgFieldCountLimit,  kMsgRecordTooLong,    kMsgNoFormats,      kMsgNoInputs,       kMsgTooManyInputs,
    kMsgNoOutputs,      kMsgInputsMissing,    kMsgCircular,       kMsgDuplicateField, kMsgFieldNotFound,
    kTextInvalidObject, kTextMoveUp,          kTextMoveDown,      kTextRemove,        kTextSheetCaption,
    kTextDialogTitle,   kTextListCaption,     kTextInputFields,   kTextOutputFields,  kTextFieldColumn,
    kTextUntitled,      kTextFirstOutputWord, kTextFirstOutputWord + 10, kTextFirstOutputWord + 5,
    kMsgBlockNotApplied};

} // namespace tarnwick::addressui
