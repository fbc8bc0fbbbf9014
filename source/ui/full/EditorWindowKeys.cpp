/*
 * Forwards key events from the editor's top-level window to the editor's key dispatch while the
 * focus lies outside the editor. followWindow() moves the listener when the window changes, and
 * both key callbacks ask focusIsOutsideEditor() before passing anything on.
 */
#include "ui/full/EditorWindowKeys.h"

namespace dsg
{
    EditorWindowKeys::EditorWindowKeys (juce::Component& editorToServe, juce::KeyListener& editorDispatch)
        : editor (editorToServe)
        , dispatch (editorDispatch)
    {
    }

    EditorWindowKeys::~EditorWindowKeys() { stopListening(); }

    void EditorWindowKeys::followWindow()
    {
        auto* top = editor.getTopLevelComponent();

        if (top == &editor)
            top = nullptr;

        // Already listening to this window, or to none as before.
        if (top == window.getComponent())
            return;

        stopListening();
        window = top;

        if (top != nullptr)
            top->addKeyListener (this);
    }

    void EditorWindowKeys::stopListening()
    {
        // The safe pointer turns null when the window is deleted, so a window that has gone is not
        // touched.
        if (auto* current = window.getComponent())
            current->removeKeyListener (this);

        window = nullptr;
    }

    bool EditorWindowKeys::focusIsOutsideEditor() const
    {
        const auto* focused = juce::Component::getCurrentlyFocusedComponent();

        // No focused component counts as outside, so the key is still handed on.
        if (focused == nullptr)
            return true;

        if (focused == &editor || editor.isParentOf (focused))
            return false;

        return dynamic_cast<const juce::TextEditor*> (focused) == nullptr;
    }

    bool EditorWindowKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
    {
        return focusIsOutsideEditor() && dispatch.keyPressed (key, &editor);
    }

    bool EditorWindowKeys::keyStateChanged (bool isKeyDown, juce::Component*)
    {
        return focusIsOutsideEditor() && dispatch.keyStateChanged (isKeyDown, &editor);
    }
} // namespace dsg
