/*
 * Builds the lines of a diagnostic log and appends them to its file. A message comes in through
 * appendLogLine, directly or by way of appendServiceLog; it is stamped with exportClockMillis and
 * joined to its tag by formatLogLine, and only then is the folder looked up and the line written.
 * The one piece of state shared between calls is the replaceable clock, which clockMutex guards.
 * dragLogPath names the same file without asking for its folder to be created.
 */
#include "io/DragLog.h"

#include "platform/AppFolder.h"
#include "platform/AtomicFileWrite.h"

#include <iostream>
#include <mutex>

namespace dsg
{
    namespace
    {
        constexpr const char* logFileName = "drag.log";

        std::mutex clockMutex;
        std::function<juce::int64()> clockOverride; // guarded by clockMutex

        bool isControlCharacter (juce::juce_wchar c) noexcept
        {
            constexpr juce::juce_wchar lastC0 = 0x1f, del = 0x7f, firstC1 = 0x80, lastC1 = 0x9f;
            return c <= lastC0 || c == del || (c >= firstC1 && c <= lastC1);
        }
    } // namespace

    juce::int64 exportClockMillis()
    {
        {
            // The lock is held while the replacement clock runs, so that function must not call
            // exportClockMillis or setExportClockForTesting itself: the mutex is not recursive.
            const std::lock_guard<std::mutex> lock (clockMutex);
            if (clockOverride)
                return clockOverride();
        }

        return juce::Time::currentTimeMillis();
    }

    void setExportClockForTesting (std::function<juce::int64()> clock)
    {
        const std::lock_guard<std::mutex> lock (clockMutex);
        clockOverride = std::move (clock);
    }

    juce::File dragLogPath()
    {
        const auto logs = platform::getAppSubfolder (platform::logsFolderName, false);
        return logs == juce::File() ? juce::File() : logs.getChildFile (logFileName);
    }

    juce::String escapeLogMessage (const juce::String& message)
    {
        juce::String escaped;
        escaped.preallocateBytes (message.getNumBytesAsUTF8() + 16);

        // Steps by whole characters, not bytes, so text outside ASCII comes through unbroken. A
        // tab has the hex form "9", which is padded to two digits and written as \x09.
        for (auto p = message.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (c == '\n')
                escaped << "\\n";
            else if (isControlCharacter (c))
                escaped << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
            else
                escaped << juce::String::charToString (c);
        }

        return escaped;
    }

    juce::String formatLogLine (juce::int64 millis, const char* tag, const juce::String& message)
    {
        return juce::String (millis) + tag + escapeLogMessage (message) + "\n";
    }

    void appendLogLine (const char* tag, const juce::String& message)
    {
        try
        {
            // The time is taken before the write, so lines logged at once by several threads can
            // stand in the file slightly out of time order.
            const auto line = formatLogLine (exportClockMillis(), tag, message);
            const auto logs = platform::getAppSubfolder (platform::logsFolderName, true);

            // Never a path relative to the working directory.
            if (logs == juce::File())
            {
                std::cerr << line;
                return;
            }

            // One write in append mode: lines of other threads and other instances land whole, each
            // after the other. A link in place of the log is not followed.
            platform::appendToFile (logs.getChildFile (logFileName), line.toRawUTF8(), line.getNumBytesAsUTF8());
        }
        catch (...)
        {
            // Logging never fails its caller.
        }
    }

    void appendServiceLog (const juce::String& message)
    {
        appendLogLine (serviceLogTag, message);
    }

    juce::File serviceLogFile()
    {
        return dragLogPath();
    }
} // namespace dsg
