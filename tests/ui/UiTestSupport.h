#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <functional>

// JUCE's own message loop step. The shared library is built without modal loops (it is a plug-in),
// so MessageManager::runDispatchLoopUntil is not compiled in; the tests step the loop themselves.
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace dsg::test
{
    // The tests run on a bare X server without a window manager, where JUCE 7 sets a window-type
    // property with an atom the server lacks when it opens a window without a title bar (a call-out
    // box, an alert). A JUCE app installs an X error handler that ignores this; the test binary is no
    // JUCE app, so Xlib's default handler would end the process. Call before opening such a window.
    inline void ignoreXErrors()
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*)
                            { return 0; });
    }

    // Runs pending messages (async callbacks, timers) for about the given time.
    inline void pumpMessages (int milliseconds = 50)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    // Runs pending messages until the condition holds, for a few seconds at most; false when it never
    // held. What the window system does (mapping a window, moving the keyboard focus) takes as long as
    // the machine needs, so a test waits for it this way, never for a fixed time.
    inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    // A mouse event at a position in the component's own coordinates, from the main mouse source.
    inline juce::MouseEvent mouseAt (juce::Component& component,
                                     juce::Point<float> position,
                                     juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     std::optional<juce::Point<float>> downPosition = std::nullopt,
                                     int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                 position,
                                 mods,
                                 juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY,
                                 &component,
                                 &component,
                                 now,
                                 downPosition.value_or (position),
                                 now,
                                 clicks,
                                 downPosition.has_value() && *downPosition != position);
    }

    inline juce::MouseEvent mouseAt (juce::Component& component, int x, int y)
    {
        return mouseAt (component, juce::Point<float> (static_cast<float> (x), static_cast<float> (y)));
    }

    // A pointer event with no button held (moves and wheel turns).
    inline juce::MouseEvent hoverAt (juce::Component& component, int x, int y)
    {
        return mouseAt (component, juce::Point<float> (static_cast<float> (x), static_cast<float> (y)), juce::ModifierKeys());
    }

    inline juce::MouseWheelDetails wheel (float deltaY, bool smooth = false)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = smooth;
        details.isInertial = false;
        return details;
    }

    // A press and release on a button, the way the framework delivers a click to a visible button.
    inline void click (juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::dontSendNotification);

        if (button.onClick)
            button.onClick();
    }

    // The folder the snapshot PNGs go to (build-tests/snapshots); created on demand.
    inline juce::File snapshotFolder()
    {
        const juce::File folder (VORK_SNAPSHOT_DIR);
        folder.createDirectory();
        return folder;
    }

    inline juce::Image renderSnapshot (juce::Component& component, const juce::String& name)
    {
        component.setVisible (true);
        auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);

        const auto file = snapshotFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
        return image;
    }

    // True when every channel of the pixel lies within the tolerance of the expected colour.
    inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 12)
    {
        const auto actual = image.getPixelAt (x, y);
        const auto near = [tolerance] (int a, int b)
        { return std::abs (a - b) <= tolerance; };

        if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true) << ", expected about " << expected.toDisplayString (true);
    }

    // Records what a component asks to have repainted (its own repaints and its children's). The
    // component owns it (and paints nothing while it is installed); recordRepaints installs one.
    class RepaintRecorder : public juce::CachedComponentImage
    {
    public:
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            ++count;
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            ++count;
            areas.add (area);
            return false;
        }
        void releaseResources() override {}

        int count = 0;
        juce::RectangleList<int> areas;
    };

    inline RepaintRecorder& recordRepaints (juce::Component& component)
    {
        auto* recorder = new RepaintRecorder();
        component.setVisible (true);
        component.setCachedComponentImage (recorder);
        recorder->count = 0;
        recorder->areas.clear();
        return *recorder;
    }
} // namespace dsg::test
