#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace dsg
{
    // Hands an editor the keys that its top-level window receives while the keyboard focus lies outside
    // the editor. The framework focuses the window itself when the window system activates it and no
    // component of its own was focused as it lost the focus (the usual case after a dialog closed), and
    // a button of the window's frame (the Standalone app's "Options") keeps the focus after its click:
    // without this, every key would stop at the window. Keys pressed inside the editor reach it on their
    // own and are not handed on a second time; a text field outside the editor keeps its keys.
    // [message thread]
    class EditorWindowKeys final : private juce::KeyListener
    {
    public:
        EditorWindowKeys (juce::Component& editor, juce::KeyListener& dispatch);
        ~EditorWindowKeys() override;

        // Listens to the editor's top-level window as it is now (none while the editor is its own
        // window); the editor calls it whenever its parents change.
        void followWindow();

    private:
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
        bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
        bool focusIsOutsideEditor() const;
        void stopListening();

        juce::Component& editor;
        juce::KeyListener& dispatch;
        juce::Component::SafePointer<juce::Component> window;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorWindowKeys)
    };
} // namespace dsg
