/*
 * Shows the hotkey bindings in a table and captures the key press for a rebind. The table model
 * paints from its own vector of copied bindings, which refresh() replaces by asking through the
 * component's hooks. A click goes the other way: the model hands an action id to the component,
 * which calls its owner's hook and then refreshes. The constructor does not fill the table, so a
 * first refresh() is needed once the hooks are set. The key capture stands apart: it passes on one
 * key press and ends the modal state of the dialog window around it.
 */
#include "ui/full/HotkeysManager.h"

#include "ui/widgets/Fonts.h"

namespace dsg
{
    //==============================================================================
    void HotkeysManagerTableModel::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
    {
        // Selection wins over the striping; otherwise odd rows get the darker of the two shades.
        g.fillAll (juce::Colour (selected ? 0xff3a4a5f : (row % 2 == 1 ? 0xff181b21 : 0xff1c1f25)));
    }

    juce::String HotkeysManagerTableModel::cellText (int row, int column) const
    {
        // A table may ask for a row at or past the end of the list, so each method that indexes
        // the vector checks the row first.
        if (row < 0 || row >= (int) bindings.size())
            return {};

        const auto& binding = bindings[(size_t) row];

        switch (column)
        {
            case actionColumn:
                return binding.displayName;
            case currentColumn:
                // Calling an empty std::function throws, so a model without the hook shows a fixed
                // text instead.
                return bindingText ? bindingText (binding) : juce::String ("(none)");
            case rebindColumn:
                return "Rebind...";
            case resetColumn:
                return "Reset";
            default:
                return {};
        }
    }

    void HotkeysManagerTableModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool)
    {
        if (row < 0 || row >= (int) bindings.size())
            return;

        const auto isLink = column == rebindColumn || column == resetColumn;
        g.setColour (juce::Colour (isLink ? 0xff78baff : 0xffd7dfeb));
        g.setFont (makeFont (12.0f, isLink));
        // The text keeps 8 px free on both sides: a 120 px cell leaves 104 px. A cell narrower
        // than 16 px gets width 0, not a negative one.
        g.drawText (cellText (row, column), 8, 0, juce::jmax (0, width - 16), height, juce::Justification::centredLeft, true);

        g.setColour (juce::Colour (0x10ffffff));
        g.fillRect (width - 1, 0, 1, height);
    }

    void HotkeysManagerTableModel::cellClicked (int row, int column, const juce::MouseEvent&)
    {
        if (row < 0 || row >= (int) bindings.size())
            return;

        // This must be a copy, not a reference into the vector: the component's callbacks end in
        // refresh(), which replaces the vector while the id may still be in use.
        const auto id = bindings[(size_t) row].actionId;

        if (column == rebindColumn && rebind)
            rebind (id);
        else if (column == resetColumn && reset)
            reset (id);
    }

    //==============================================================================
    HotkeysManagerComponent::HotkeysManagerComponent()
    {
        titleLabel.setText ("Hotkeys Manager", juce::dontSendNotification);
        titleLabel.setFont (makeFont (15.0f, true));
        titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdce4f0));
        titleLabel.setJustificationType (juce::Justification::centredLeft);

        hintLabel.setText (juce::String::fromUTF8 ("Click Rebind \xe2\x80\x94 then press any key or combo.  Click Reset to restore default."), juce::dontSendNotification);
        hintLabel.setFont (makeFont (11.0f));
        hintLabel.setColour (juce::Label::textColourId, juce::Colour (0xff9ea9ba));
        hintLabel.setJustificationType (juce::Justification::centredLeft);

        table.setModel (&model);
        table.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff14161c));

        auto& tableHeader = table.getHeader();
        const auto columnFlags = juce::TableHeaderComponent::visible;
        // The ids are the ones the model switches on, so a column keeps its meaning wherever it
        // stands in the header. The three numbers are the initial, smallest and largest width.
        tableHeader.addColumn ("Action", HotkeysManagerTableModel::actionColumn, 250, 120, 600, columnFlags);
        tableHeader.addColumn ("Current", HotkeysManagerTableModel::currentColumn, 170, 90, 380, columnFlags);
        tableHeader.addColumn ("Rebind", HotkeysManagerTableModel::rebindColumn, 120, 90, 160, columnFlags);
        tableHeader.addColumn ("Reset", HotkeysManagerTableModel::resetColumn, 90, 70, 140, columnFlags);
        tableHeader.setStretchToFitActive (true);
        // Without the header's popup menu the user cannot hide a column.
        tableHeader.setPopupMenuActive (false);

        // The hooks are looked up at call time, so the owner may set or change them after
        // construction. Without one the list is empty.
        model.getBindings = [this]
        { return getBindings ? getBindings() : std::vector<HotkeyController::Binding> {}; };
        model.bindingText = [this] (const HotkeyController::Binding& binding)
        { return getBindingText ? getBindingText (binding) : juce::String ("(none)"); };
        model.rebind = [this] (const juce::String& id)
        {
            if (onRebind)
                onRebind (id);
            // Shows only what changed before onRebind returned. A binding that changes later, say
            // once a dialog has been answered, needs another refresh() from outside.
            refresh();
        };
        model.reset = [this] (const juce::String& id)
        {
            if (onReset)
                onReset (id);
            refresh();
        };

        restoreButton.onClick = [this]
        {
            if (onRestoreAllDefaults)
                onRestoreAllDefaults();
            refresh();
        };

        addAndMakeVisible (titleLabel);
        addAndMakeVisible (hintLabel);
        addAndMakeVisible (table);
        addAndMakeVisible (restoreButton);
    }

    // The model is declared after the table and so is destroyed before it; detaching it here keeps
    // the table from holding a dangling pointer in between.
    HotkeysManagerComponent::~HotkeysManagerComponent() { table.setModel (nullptr); }

    // Takes fresh copies, lets the table read the row count again, then repaints, because a rebind
    // changes the text of a row but not the number of rows.
    void HotkeysManagerComponent::refresh()
    {
        model.bindings = model.getBindings();
        table.updateContent();
        table.repaint();
    }

    void HotkeysManagerComponent::resized()
    {
        auto area = getLocalBounds().reduced (10);
        area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

        // Strips are cut from what is left, each capped by the remaining height. A height of 400
        // gives 380 inside the margin: 22 for the title, 18 for the hint, 36 for the button strip
        // and 304 for the table. When space runs out the table shrinks first, then the button,
        // then the hint.
        auto top = area.removeFromTop (juce::jmin (40, area.getHeight()));
        titleLabel.setBounds (top.removeFromTop (juce::jmin (22, top.getHeight())));
        hintLabel.setBounds (top);

        auto bottom = area.removeFromBottom (juce::jmin (36, area.getHeight()));
        restoreButton.setBounds (bottom.removeFromLeft (juce::jmin (190, bottom.getWidth())));
        table.setBounds (area);
    }

    //==============================================================================
    KeyCaptureComponent::KeyCaptureComponent (juce::String name)
        : actionName (std::move (name))
    {
        // Without this the component would not accept the focus, and keyPressed() would not be
        // reached.
        setWantsKeyboardFocus (true);
    }

    KeyCaptureComponent::~KeyCaptureComponent() { masterReference.clear(); }

    void KeyCaptureComponent::visibilityChanged()
    {
        if (! isVisible())
            return;

        // The focus is requested in a later message, because a component can be visible before its
        // window is on screen and only a showing one can take the focus. It may be deleted before
        // that message runs, hence the weak reference.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<KeyCaptureComponent> (this)]
                                         {
                                             if (auto* self = weak.get())
                                                 self->grabKeyboardFocus(); });
    }

    void KeyCaptureComponent::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff16191f));

        auto area = getLocalBounds().reduced (24, 16);
        area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));

        g.setColour (juce::Colour (0xff9ea9ba));
        g.setFont (makeFont (12.0f));
        g.drawText ("Action:  " + actionName, area.removeFromTop (juce::jmin (20, area.getHeight())), juce::Justification::centredLeft, true);
        area.removeFromTop (juce::jmin (8, area.getHeight()));

        g.setColour (juce::Colour (0xff64a0ff));
        g.setFont (makeFont (14.0f, true));
        g.drawText ("Press any key combination...", area.removeFromTop (juce::jmin (26, area.getHeight())), juce::Justification::centred, true);
        area.removeFromTop (juce::jmin (6, area.getHeight()));

        g.setColour (juce::Colour (0xff647387));
        g.setFont (makeFont (11.0f));
        g.drawText ("Press Escape to cancel without changing", area, juce::Justification::centred, true);
    }

    bool KeyCaptureComponent::keyPressed (const juce::KeyPress& key)
    {
        // The code leaves out the modifiers, so Shift+Escape cancels just like Escape, and
        // Ctrl+Return is passed on just like Return.
        const auto code = key.getKeyCode();

        if (code == juce::KeyPress::escapeKey)
        {
            if (auto* window = findParentDialogWindow())
                window->exitModalState (0);
            return true;
        }

        // Returning false offers the press to the parent components, so these two keys cannot be
        // captured as a binding.
        if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey)
            return false;

        // The callback may close the dialog and with it this component.
        juce::WeakReference<KeyCaptureComponent> weak (this);

        if (onKeyCaptured)
            onKeyCaptured (key);

        // The parent search walks up from this component, so it must wait until the weak reference
        // shows that it still exists. Result 1 stands for a captured key, 0 for a cancel.
        if (weak != nullptr)
            if (auto* window = findParentDialogWindow())
                window->exitModalState (1);

        return true;
    }

    // Null when the component is not inside a dialog window; a key is then still captured, but
    // nothing is closed.
    juce::DialogWindow* KeyCaptureComponent::findParentDialogWindow() const { return findParentComponentOfClass<juce::DialogWindow>(); }
} // namespace dsg
