#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The diagnostic log "drag.log" in the application folder's "Logs": one line per step of an export or
// drag, opened and closed for every line, so nothing stays open between lines.
namespace dsg
{
    inline constexpr const char* processorLogTag = " | PROCESSOR | ";
    inline constexpr const char* serviceLogTag = " | SERVICE | ";

    // Milliseconds since 1970 (UTC) for temporary file names and log lines. [any thread]
    juce::int64 exportClockMillis();

    // Replaces that clock, for tests; an empty function restores the system clock.
    void setExportClockForTesting (std::function<juce::int64()> clock);

    // The log file; an empty File when there is no application folder. Creates nothing.
    juce::File dragLogPath();

    // The message with every control character written out ("\n" for a line feed, "\xNN" for the
    // others), so that no file name or lane id can start a line of its own.
    juce::String escapeLogMessage (const juce::String& message);

    // A flag as log messages write it: "1" or "0".
    inline juce::String logFlag (bool value) { return value ? "1" : "0"; }

    // time + tag + escaped message + one line feed.
    juce::String formatLogLine (juce::int64 millis, const char* tag, const juce::String& message);

    // Appends one line with a single write in append mode, so that lines written at once by several
    // threads or instances stay whole. A line that cannot be written is dropped; without an application
    // folder it goes to stderr instead. Never throws. [any thread; no lock]
    void appendLogLine (const char* tag, const juce::String& message);

    // The export service's lines (" | SERVICE | ") and its log path.
    void appendServiceLog (const juce::String& message);
    juce::File serviceLogFile();
} // namespace dsg
