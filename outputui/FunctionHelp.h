#pragma once
// The help of the function at the caret: the help string of each function
// keyword and its HTML for the help pane, with every part that belongs to an
// argument in a span whose id is "g" and the argument's number (0 for the
// name and the result).

#include <string>
#include <string_view>

namespace tarnwick {

// The help string of a function's token number; 0 for any other code and for
// the functions without help (exp, sqrt).
unsigned GetFunctionHelpId(int functionCode);

// Markers "<k>" and "</k>" (k one digit) become span tags; other tags stay.
std::string ConvertArgumentMarkers(std::string_view text);

// The name, then each parameter of the list in its own span, the separators
// written as the editor's argument separator, then the description with its
// markers converted. A text without a parameter list only has its markers
// converted.
std::string BuildFunctionHelpHtml(std::string_view help, char separator);

} // namespace tarnwick
