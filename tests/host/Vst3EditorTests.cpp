// Opens the built Vork.vst3's editor through JUCE's VST3 hosting, as a DAW does, and grabs the window
// from the X server into a PNG for a person to look at. The plug-in draws into its own embedded X
// window, which no component snapshot of the host side can see, so the picture is read back from the
// screen. Needs a screen larger than the editor (CMake runs it under its own 1600x1000 Xvfb).
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    juce::File bundleFolder()
    {
        // VORK_VST3_BINARY is Vork.vst3/Contents/<arch>-linux/Vork.so
        return juce::File (VORK_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    // The screen's pixels inside the area, read from the X server (the root window holds what every
    // window shows, since Xvfb composites nothing).
    juce::Image grabScreen (juce::Rectangle<int> area)
    {
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return {};

        juce::Image image;
        const auto root = DefaultRootWindow (display);

        if (auto* xImage = XGetImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto p = XGetPixel (xImage, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p & xImage->red_mask) >> 16), (juce::uint8) ((p & xImage->green_mask) >> 8), (juce::uint8) (p & xImage->blue_mask)));
                }

            XDestroyImage (xImage);
        }

        XCloseDisplay (display);
        return image;
    }

    // Pixels of a bright, saturated colour: the note bars of the grid, never its dark background or
    // its faint lines.
    int countNoteColouredPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
                const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
                count += (high > 90 && high - low > 50) ? 1 : 0;
            }

        return count;
    }
} // namespace

TEST (HostVst3Editor, OpensAtItsDefaultSizeShowingTheGeneratedPattern)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, bundleFolder().getFullPathName());
    ASSERT_EQ (found.size(), 1);

    juce::String error;
    auto instance = formats.createPluginInstance (*found[0], 44100.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1460);
    EXPECT_EQ (editor->getHeight(), 860);

    // On a bare X server JUCE 7 sets a window-type property with an atom the server lacks; Xlib's
    // default error handler would end the process for it.
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      { return 0; });

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Let the plug-in create and paint its window; its 100 ms timer refreshes it meanwhile.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2500);

    const auto screenArea = editor->getScreenBounds();
    ASSERT_EQ (screenArea.getWidth(), 1460);
    const auto picture = grabScreen (screenArea);
    ASSERT_TRUE (picture.isValid()) << "no X display";

    const auto folder = juce::File (VORK_SNAPSHOT_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile ("hosted_vst3_editor.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    EXPECT_GT (file.getSize(), 0);

    // The grid view sits right of the 760 px lane list, in the lane area below the 114 px header; the
    // new instance's generated pattern shows there as note bars.
    const auto gridArea = juce::Rectangle<int> (790, 170, 650, 280);
    EXPECT_GT (countNoteColouredPixels (picture, gridArea), 500);

    // The frame's dark background at the bottom-left corner, outside every panel.
    const auto corner = picture.getPixelAt (4, 855);
    EXPECT_LT (corner.getBrightness(), 0.2f);

    editor->removeFromDesktop();
    editor.reset();
    instance.reset();
}
