#pragma once
// Names of work-database tables and columns, and the making of valid, unused
// field names from a user's text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr int kFieldNameKind = -1;

// Not empty, no leading or trailing white space, at most 64 characters, no byte
// below 32 and none of . ! ` [ ].
bool IsValidTableName(std::string_view text);
// True for a name the work database gives columns of its own, in any case:
// a template table's "_line" and "_filter", the link columns "_L<n>line",
// the row sets' line keys "_line_<n>", the rowset helpers' "__tw_..." and
// SQLite's "rowid". A field of such a name would clash with that column.
bool IsReservedColumnName(std::string_view name);
// 62 for field names (kind -1), 64 for other names.
int GetMaxNameLength(int nameKind);

// Tells whether a name is already a field's (the field table answers it).
using NameInUse = std::function<bool(std::string_view)>;

// out = a valid name of the kind made from the text and not yet used: the
// text trimmed and cut, leading underscores of field names removed, invalid
// characters replaced by "_", "FIELD001" when nothing valid is left, then made
// unique. False when no unused name could be found (out unchanged).
bool MakeValidName(std::string& out, std::string_view text, int nameKind,
                   const std::vector<std::string>* takenNames, const NameInUse& inUse = {});

// out = the text when it is unused, else the text numbered "001" to "999"
// (a text ending in "001" continues at "002"). False, out unchanged, when
// every numbered name is taken.
bool MakeUniqueName(std::string& out, std::string_view text, int maxLength,
                    const std::vector<std::string>* takenNames, const NameInUse& inUse = {});

} // namespace tarnwick
