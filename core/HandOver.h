#pragma once
// Marks for ThreadSanitizer where data passes between threads through Qt's
// event queue or semaphores, whose locks it cannot see. Without the marks
// every hand-over reads as a race; in other builds they cost nothing.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace tarnwick {

// What this thread wrote before the call is visible after TakeOver(token).
inline void HandOver([[maybe_unused]] void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#endif
}

inline void TakeOver([[maybe_unused]] void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#endif
}

} // namespace tarnwick
