#pragma once
// The string-table ids the element dialogs, the schema open dialog and the
// datatype picker load, in one place so that a test can check the table
// holds every one (a missing question would let its action go ahead unasked).

#include <array>

namespace tarnwick::elementtext {

inline constexpr unsigned kSchemaFileTitle = 224;   // the schema file dialog's title
inline constexpr unsigned kDtdFilter = 235;
inline constexpr unsigned kAllFilesFilter = 236;
inline constexpr unsigned kSchemaFilter = 237;
inline constexpr unsigned kElementCaption = 239;     // "Element - "
inline constexpr unsigned kCategoryStrings = 1109;   // 1109-1113: the datatype categories
inline constexpr unsigned kCategoryLast = 1113;
inline constexpr unsigned kNameRequired = 1217;
inline constexpr unsigned kChooseTemplate = 1402;
inline constexpr unsigned kChooseField = 1403;
inline constexpr unsigned kNotElementName = 1410;
inline constexpr unsigned kNotAttributeName = 1411;  // the data item dialog's
inline constexpr unsigned kAttributeUsed = 1412;
inline constexpr unsigned kDiscardSubelements = 1419;
inline constexpr unsigned kUntitled = 2019;
inline constexpr unsigned kDtdFolderSetting = 4432;  // "DTDPath"
inline constexpr unsigned kInvalidValue = 4053;      // a fixed value or datatype it cannot hold

inline constexpr std::array kAll{kSchemaFileTitle,  kDtdFilter,        kAllFilesFilter,     kSchemaFilter,
                                 kElementCaption,   1109u,             1110u,               1111u,
                                 1112u,             1113u,             kNameRequired,       kChooseTemplate,
                                 kChooseField,      kNotElementName,   kNotAttributeName,   kAttributeUsed,
                                 kDiscardSubelements, kUntitled,       kDtdFolderSetting, kInvalidValue};

} // namespace tarnwick::elementtext
