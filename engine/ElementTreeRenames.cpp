/*
 * Keeps one process-wide rename function behind a mutex. Setting swaps it in and returns the old
 * one. Forwarding copies it under the lock and calls the copy after unlocking, so the function may
 * itself install another without blocking.
 */
#include "engine/ElementTreeRenames.h"

#include <mutex>
#include <utility>

namespace tarnwick {

namespace {

std::mutex& RenamerMutex()
{
    static std::mutex mutex;
    return mutex;
}

ElementTreeRenamer& InstalledRenamer()
{
    static ElementTreeRenamer renamer;
    return renamer;
}

} // namespace

ElementTreeRenamer SetElementTreeRenamer(ElementTreeRenamer renamer)
{
    std::lock_guard lock(RenamerMutex());
    return std::exchange(InstalledRenamer(), std::move(renamer));
}

void ForwardFieldRenameToElementTree(std::string_view oldName, std::string_view newName)
{
    ElementTreeRenamer renamer;
    {
        std::lock_guard lock(RenamerMutex());
        renamer = InstalledRenamer();
    }
    if (renamer)
        renamer(oldName, newName);
}

} // namespace tarnwick
