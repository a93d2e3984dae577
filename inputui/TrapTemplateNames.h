#pragma once
// Names of templates made in the trap bar: a name read from the words of
// the trap text, the "Template<n>" suggestion, and whether another template
// bears a name.

#include <string>
#include <string_view>

namespace tarnwick {

class CLevelArray;
class CTrapDisplayChars;

// Another defined template (neither startLevel nor editLevel) bears the name,
// without regard to case.
bool IsTemplateNameUsed(const CLevelArray& levels, std::string_view name, int startLevel, int editLevel);

// The longest phrase of words of the trap text (display characters and
// punctuation separate words; one separator joins words with a blank, two
// end the phrase; the earlier phrase wins a tie), cut at a blank between
// positions 17 and 24 when longer than 24, else to 18 characters. Empty when
// the result has 3 characters or fewer. Usage is not tested here.
std::string TrapTextPhrase(std::string_view trapText, const CTrapDisplayChars& chars);

// The phrase when it is not used by another template; false and empty otherwise.
bool DeriveTemplateName(const CLevelArray& levels, std::string_view trapText, const CTrapDisplayChars& chars,
                        int startLevel, int editLevel, std::string& name);

// "Template" (string 177) with the first number that gives an unused name;
// false when the string cannot be loaded.
bool SuggestTemplateName(const CLevelArray& levels, int startLevel, int editLevel, std::string& name);

} // namespace tarnwick
