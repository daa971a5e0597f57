// One running window per user: the first start holds a named mutex for the app; a later start
// finds the first one's window, brings it to the front and ends.
#pragma once

#include <windows.h>

#include <string_view>

namespace tidewisp::windows {

// Owns the instance mutex for the life of the process, or nothing when the app runs without one.
class InstanceLock {
public:
    InstanceLock() = default;
    explicit InstanceLock(HANDLE mutex) : mutex_(mutex) {}
    InstanceLock(InstanceLock&& other) noexcept : mutex_(other.mutex_) { other.mutex_ = nullptr; }
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    ~InstanceLock();

private:
    HANDLE mutex_ = nullptr;
};

// FirstSilent: a running instance holds the claim but does not answer (or shows no window in
// time); this start opens nothing.
enum class InstanceRole { First, HandedOver, FirstSilent };

struct InstanceClaim {
    InstanceRole role = InstanceRole::First;
    InstanceLock lock;
};

// Claims the app's per-user instance, named after `app_id`. When another process holds it,
// waits (a few seconds at most) for that process's window, asks it to come to the front and
// answers HandedOver; if that process ends meanwhile, this one takes its place. Anything that
// keeps the mutex from working lets the app run on its own rather than not at all.
InstanceClaim claimInstance(std::wstring_view app_id);

// Marks `window` as the one a later start raises, and takes the mark off again once it closes
// (a start meanwhile waits for this process to end, then carries on).
void markInstanceWindow(HWND window);
void unmarkInstanceWindow(HWND window);

// True when `message` asks the window to come to the front; it then has done so.
bool answerRaiseRequest(HWND window, UINT message);

} // namespace tidewisp::windows
