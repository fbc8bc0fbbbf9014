#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>

namespace dsg::platform
{
    // The bytes that reads or writes may still move before they fall short, as a test sets it to stand
    // for a full or a failing disk; no limit while it is negative (always, outside tests). [any thread]
    class ByteAllowance
    {
    public:
        void set (juce::int64 bytes) noexcept { left.store (bytes < 0 ? -1 : bytes); }

        // How many of `wanted` bytes the next call may move: all of them without a limit.
        size_t take (size_t wanted) noexcept
        {
            auto current = left.load();

            for (;;)
            {
                if (current < 0)
                    return wanted;

                const auto granted = std::min ((juce::int64) wanted, current);

                if (left.compare_exchange_weak (current, current - granted))
                    return (size_t) granted;
            }
        }

        // Hands back what a call took but did not move.
        void giveBack (size_t unused) noexcept
        {
            if (unused > 0 && left.load() >= 0)
                left.fetch_add ((juce::int64) unused);
        }

    private:
        std::atomic<juce::int64> left { -1 };
    };
} // namespace dsg::platform
