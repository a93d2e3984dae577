/*
 * Turns the arguments after the program name into a CommandLine. The first argument that is not a
 * switch becomes the file and later ones are dropped; a switch word sets the action or the quit
 * flag; any other switch is kept in unknown. A later action switch overwrites an earlier one.
 */
#include "app/CommandLine.h"

namespace tarnwick {

CommandLine CommandLine::Parse(const QStringList& args)
{
    CommandLine line;
    for (const QString& arg : args) {
        // A lone "-" or "/" has size 1, so it is taken as a file, not a switch.
        const bool isSwitch = arg.size() > 1 && (arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-')));
        if (!isSwitch) {
            if (line.file.empty())
                line.file = arg.toStdString();
            continue;
        }
        // "/tmp/x.pz" is a path, not a switch: switches are single words.
        const QString name = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1);
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('.'))) {
            if (line.file.empty())
                line.file = arg.toStdString();
            continue;
        }
        auto is = [&name](const char* word) { return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
        if (is("Embedding") || is("Automation"))
            line.action = Action::Embedded;
        else if (is("Register") || is("Regserver"))
            line.action = Action::Register;
        else if (is("Unregister") || is("Unregserver"))
            line.action = Action::Unregister;
        else if (is("Quit"))
            line.quitAfterStart = true;
        else
            line.unknown << arg;
    }
    return line;
}

} // namespace tarnwick
