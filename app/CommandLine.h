#pragma once
// The program's command line: a profile to open and the switches "Embedding",
// "Automation", "Register"/"Regserver", "Unregister"/"Unregserver" (with "/" or
// "-", any case). "Quit" closes the window again once the start-up has opened
// the named file, so scripts and tests can run the whole start and shutdown.

#include <QStringList>

#include <string>

namespace tarnwick {

struct CommandLine {
    enum class Action { Run, Embedded, Register, Unregister };
    Action action = Action::Run;
    std::string file;       // the profile named on the command line, empty when none
    bool quitAfterStart = false;
    QStringList unknown;    // switches the program does not know

    // args without the program name.
    static CommandLine Parse(const QStringList& args);
};

} // namespace tarnwick
