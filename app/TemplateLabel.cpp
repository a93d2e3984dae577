/*
 * Checks a typed template name step by step. It returns the first refusal's message number, or 0
 * with the trimmed name in Windows-1252.
 */
#include "app/TemplateLabel.h"

#include "core/FieldNames.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "resources/StringIds.h"

namespace tarnwick {

namespace {

constexpr unsigned kNameRequired = 1217;
constexpr unsigned kIllegalCharacter = 1292;
constexpr unsigned kNameInUse = 1284;

} // namespace

TemplateLabelCheck CheckTemplateLabel(const QString& typed, int level, const CLevelArray& levels)
{
    // Only plain spaces are trimmed, so "  Orders " becomes "Orders"; tabs stay and reach the
    // later checks.
    qsizetype begin = 0;
    qsizetype end = typed.size();
    while (begin < end && typed.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && typed.at(end - 1) == QLatin1Char(' '))
        --end;
    const QString trimmed = typed.mid(begin, end - begin);
    if (trimmed.isEmpty())
        return {kNameRequired, {}};
    const std::optional<std::string> name = cp1252::fromQStringExact(trimmed);
    if (!name)
        return {ids::kOutsideCharacterSet, {}};
    if (!IsValidTableName(*name))
        return {kIllegalCharacter, {}};
    // The template's own level is skipped, so renaming a template to its current name in another
    // case is accepted.
    for (int other = 0; other < CLevelArray::GetSize(); ++other) {
        if (other != level && levels[other].IsUsed() && cp1252::equalsNoCase(levels[other].GetName(), *name))
            return {kNameInUse, {}};
    }
    return {0, *name};
}

} // namespace tarnwick
