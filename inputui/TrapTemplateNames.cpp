/*
 * Makes and checks template names against the level array. TrapTextPhrase picks a phrase from the
 * trap text, and DeriveTemplateName takes it when no other used template bears it.
 * SuggestTemplateName falls back to the resource word with the first free number. Every check
 * skips the start and edit templates, so a template never clashes with its own name.
 */
#include "inputui/TrapTemplateNames.h"

#include "core/Messages.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "inputui/TrapDisplayChars.h"

namespace tarnwick {

namespace {

constexpr unsigned kIdTemplateWord = 177;

void TrimRightBlanks(std::string& text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

} // namespace

bool IsTemplateNameUsed(const CLevelArray& levels, std::string_view name, int startLevel, int editLevel)
{
    for (int i = 0; i < CLevelArray::GetSize(); ++i) {
        if (i == startLevel || i == editLevel || !levels[i].IsUsed())
            continue;
        if (cp1252::equalsNoCase(levels[i].GetName(), name))
            return true;
    }
    return false;
}

std::string TrapTextPhrase(std::string_view trapText, const CTrapDisplayChars& chars)
{
    std::string best;
    std::string phrase;
    bool lastWasWord = false;
    auto close = [&] {
        TrimRightBlanks(phrase);
        if (phrase.size() > best.size())
            best = phrase;
        phrase.clear();
    };
    for (const char c : trapText) {
        const auto u = static_cast<unsigned char>(c);
        // A word character is anything but a blank, punctuation, a control character or a trap
        // display character.
        const bool word = !cp1252::isSpace(u) && !cp1252::isPunct(u) && !cp1252::isCntrl(u) && !chars.IsDisplayChar(c);
        if (word) {
            phrase += c;
            lastWasWord = true;
        } else if (lastWasWord) {
            phrase += ' ';
            lastWasWord = false;
        } else {
            close();
        }
    }
    close();
    if (best.size() > 24) {
        size_t cut = 0;
        // Searched from position 24 down to 17 for a blank. A 30-character phrase with blanks at
        // 10 and 20 keeps its first 20 characters; with no blank in range it keeps 18.
        for (size_t position = 24; position >= 17; --position) {
            if (best[position] == ' ') {
                cut = position;
                break;
            }
        }
        best.resize(cut ? cut : 18);
    }
    if (best.size() <= 3)
        return {};
    return best;
}

bool DeriveTemplateName(const CLevelArray& levels, std::string_view trapText, const CTrapDisplayChars& chars,
                        int startLevel, int editLevel, std::string& name)
{
    name = TrapTextPhrase(trapText, chars);
    if (name.empty() || IsTemplateNameUsed(levels, name, startLevel, editLevel)) {
        name.clear();
        return false;
    }
    return true;
}

bool SuggestTemplateName(const CLevelArray& levels, int startLevel, int editLevel, std::string& name)
{
    const std::string word = LoadResString(kIdTemplateWord);
    if (word.empty())
        return false;
    for (int n = 1;; ++n) {
        std::string candidate = word + std::to_string(n);
        if (!IsTemplateNameUsed(levels, candidate, startLevel, editLevel)) {
            name = std::move(candidate);
            return true;
        }
    }
}

} // namespace tarnwick
