#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>

namespace dsg
{
    // Records the longest time an operation held the project lock. The processor's pointer to a probe
    // stays null except in the benchmark that measures how long generation keeps the audio thread
    // waiting.
    struct LockHoldProbe
    {
        std::chrono::steady_clock::duration longest {};
        std::chrono::steady_clock::duration total {};
        long holds = 0;
    };

    // Holds the mutex for its lifetime, like std::lock_guard; with a probe it also times the hold.
    class ProbedLockGuard
    {
    public:
        ProbedLockGuard (std::mutex& mutexToHold, LockHoldProbe* probeToUse)
            : mutex (mutexToHold)
            , probe (probeToUse)
        {
            mutex.lock();

            if (probe != nullptr)
                start = std::chrono::steady_clock::now();
        }

        ~ProbedLockGuard()
        {
            if (probe != nullptr)
            {
                const auto held = std::chrono::steady_clock::now() - start;
                probe->longest = std::max (probe->longest, held);
                probe->total += held;
                ++probe->holds;
            }

            mutex.unlock();
        }

        ProbedLockGuard (const ProbedLockGuard&) = delete;
        ProbedLockGuard& operator= (const ProbedLockGuard&) = delete;

    private:
        std::mutex& mutex;
        LockHoldProbe* probe;
        std::chrono::steady_clock::time_point start {};
    };
} // namespace dsg
