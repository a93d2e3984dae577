/*
 * Catches build progress events sent to this object and stores each one's code, argument and text
 * in arrival order. It also notes which thread handled the latest event and publishes the count
 * through an atomic that other threads can poll.
 */
#pragma once
// Receives WM_BUILD_PROGRESS events on the GUI thread and keeps them in order.

#include "buildengine/BuildProgress.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;

struct ProgressRecord {
    int code;
    long long argument;
    std::string text;
    friend bool operator==(const ProgressRecord&, const ProgressRecord&) = default;
};

class ProgressRecorder : public QObject {
public:
    bool event(QEvent* e) override
    {
        // Any other event type goes to QObject's own handling; returning true marks the progress
        // event as consumed.
        if (e->type() != static_cast<QEvent::Type>(WM_BUILD_PROGRESS))
            return QObject::event(e);
        const auto* progress = static_cast<CBuildProgressEvent*>(e);
        records.push_back({progress->Code(), progress->Argument(), progress->Text()});
        handledOnThread = std::this_thread::get_id();
        handled = static_cast<int>(records.size());
        return true;
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const auto& r : records)
            codes.push_back(r.code);
        return codes;
    }

    std::vector<ProgressRecord> records;
    std::thread::id handledOnThread;
    std::atomic<int> handled{0};
};
