#pragma once

#include "buildengine/BuildProgress.h"
#include "core/ExternalFile.h"

#include <QEvent>
#include <QObject>

#include <future>
#include <vector>

// Records build completions and whether the page lock was free when each came.
class CompletionRecorder final : public QObject {
public:
    std::vector<int> codes;
    std::vector<bool> lockFree;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != static_cast<QEvent::Type>(tarnwick::WM_BUILD_PROGRESS))
            return QObject::event(e);
        codes.push_back(static_cast<tarnwick::CBuildProgressEvent*>(e)->Code());
        // Another thread can take the lock only when no search or print holds it.
        lockFree.push_back(std::async(std::launch::async, [] {
                               const bool free = tarnwick::PageCacheLock().try_lock();
                               if (free)
                                   tarnwick::PageCacheLock().unlock();
                               return free;
                           }).get());
        return true;
    }
};
