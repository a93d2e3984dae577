#pragma once
// WM_BUILD_PROGRESS: what a build job tells the main frame, as a custom event
// posted to the frame's notification object. The message value and the codes
// are the ones the rest of the program knows.

#include <QEvent>

#include <string>

namespace tarnwick {

inline constexpr int kWmUser = 0x0400;
inline constexpr int WM_BUILD_PROGRESS = kWmUser + 19; // 1043, inside Qt's user event range

enum BuildProgressCode : int {
    BUILD_STATUS_TEXT = 0,    // text: the job's status text
    BUILD_DONE = 1,           // argument 0
    BUILD_FAILED = 2,         // argument 0; failure or cancel
    BUILD_PROGRESS_RANGE = 3, // argument: number of steps
    BUILD_PROGRESS_POS = 4,   // argument: steps done
    BUILD_PROGRESS_TEXT = 5,  // text: the step's text
};

// The event carries its own copy of a text, so the poster may go on at once.
class CBuildProgressEvent : public QEvent {
public:
    CBuildProgressEvent(int message, int code, long long argument, std::string text = {})
        : QEvent(static_cast<QEvent::Type>(message)), m_code(code), m_argument(argument), m_text(std::move(text))
    {
    }

    int Code() const { return m_code; }
    long long Argument() const { return m_argument; }
    const std::string& Text() const { return m_text; } // Windows-1252

private:
    int m_code;
    long long m_argument;
    std::string m_text;
};

} // namespace tarnwick
