/*
 * Sets up the controls of a sample analysis, translates between combo item ids and the enum or bar
 * values the owner works with, lays the controls out and takes audio files dropped on the Open
 * File button. The constructor hooks each control to a std::function that is tested when the event
 * happens, so an owner may assign callbacks after construction and in any order. setPanelState
 * uses the same id tables in the opposite direction, so a change to a combo's items has to be made
 * in both places. The drag handlers keep their result in dropHover, which paint reads.
 */
#include "ui/compact/SampleAnalysisPanelComponent.h"

#include "ui/widgets/Fonts.h"

namespace dsg
{
    namespace
    {
        // Gives the base look, including a text colour, so it has to run before any line that
        // gives a single label its own colour.
        void styleCaptionLabel (juce::Label& label)
        {
            label.setJustificationType (juce::Justification::centredLeft);
            label.setColour (juce::Label::textColourId, juce::Colour (0xffa6b0c0));
            label.setFont (makeFont (11.0f));
        }

        // A juce::Slider fits each value to the range and step in force, so the range goes in
        // before the value. With a step of 0.01, a value of 0.734 ends up as 0.73.
        void setupSlider (juce::Slider& slider, double value, juce::uint32 track, juce::uint32 thumb)
        {
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider.setRange (0.0, 1.0, 0.01);
            slider.setValue (value, juce::dontSendNotification);
            slider.setColour (juce::Slider::trackColourId, juce::Colour (track));
            slider.setColour (juce::Slider::thumbColourId, juce::Colour (thumb));
        }

        // The ids of a combo in the panel's order of values (source, mode, apply and tempo boxes).
        int itemIdForValue (int value, std::initializer_list<std::pair<int, int>> valueToId, int fallbackId)
        {
            // Both sides of a pair are plain ints, so one search serves both directions: the
            // change handlers pass id-to-enum pairs and cast the result, while setPanelState
            // passes enum-to-id pairs.
            for (const auto& [v, id] : valueToId)
                if (v == value)
                    return id;

            // The fallback is itself one of the real choices, which is why that choice is left out
            // of the tables: id 2 of the apply box matches no pair and comes back as Blend. An id
            // of 0, which juce::ComboBox reports when nothing is selected, ends here too.
            return fallbackId;
        }
    } // namespace

    SampleAnalysisPanelComponent::SampleAnalysisPanelComponent()
    {
        titleLabel.setFont (makeFont (12.5f, true));
        titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdee4ec));
        titleLabel.setJustificationType (juce::Justification::centredLeft);

        // The file, result and details labels start from the caption style as well; the three
        // colours set below replace the caption colour and would be lost if this loop ran after
        // them.
        for (auto* caption : { &sourceCaption, &modeCaption, &applyCaption, &scanCaption, &tempoCaption, &reactCaption, &intentCaption, &fileLabel, &resultLabel, &detailsLabel, &debugCaption })
            styleCaptionLabel (*caption);

        resultLabel.setColour (juce::Label::textColourId, juce::Colour (0xff98c8ff));
        detailsLabel.setColour (juce::Label::textColourId, juce::Colour (0xffaebcd0));
        debugCaption.setColour (juce::Label::textColourId, juce::Colour (0xffc0c6d2));

        // Item ids count up from 1 in list order, because JUCE keeps 0 for "no selection"; "Audio
        // File" therefore gets id 3. Reordering the names or inserting one shifts the ids that the
        // change handlers and setPanelState rely on. The items must exist before setSelectedId can
        // pick one.
        sourceBox.addItemList ({ "None", "Live Input", "Audio File" }, 1);
        modeBox.addItemList ({ "Off", "Analyze Only", "Generate From Sample", "Extract / Copy" }, 1);
        applyBox.addItemList ({ "Genre First", "Blend", "Sample First", "Exact Copy" }, 1);
        scanBox.addItemList ({ "2 bars", "4 bars", "8 bars", "16 bars" }, 1);
        tempoBox.addItemList ({ "Auto", "Half", "Double", "Orig" }, 1);

        // The first selections notify nobody: a notification would write the panel's defaults into the
        // processor (and host parameters) before the owner has shown the processor's own values.
        sourceBox.setSelectedId (1, juce::dontSendNotification);
        modeBox.setSelectedId (1, juce::dontSendNotification);
        // Id 2 is Blend and, in the scan box, id 3 is 8 bars. Together with the slider values
        // below, these selections equal a default-constructed PanelState, so a fresh panel looks
        // the same as one that was given an empty state.
        applyBox.setSelectedId (2, juce::dontSendNotification);
        scanBox.setSelectedId (3, juce::dontSendNotification);
        tempoBox.setSelectedId (1, juce::dontSendNotification);

        setupSlider (reactSlider, 0.7, 0xff62aaf2, 0xffc0dcff);
        setupSlider (intentSlider, 0.5, 0xffea9658, 0xfff8d2a8);

        openFileButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4a5876));
        analyzeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff6084b0));

        debugText.setMultiLine (true, true);
        debugText.setReadOnly (true);
        debugText.setCaretVisible (false);
        debugText.setScrollbarsShown (true);
        debugText.setPopupMenuEnabled (false);
        debugText.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff16191e));
        debugText.setColour (juce::TextEditor::textColourId, juce::Colour (0xffb2c2d6));
        debugText.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2c3442));
        debugText.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff4c78b6));
        // The wording matches what setPanelState shows for an empty debug text, so a first state
        // without details finds nothing to replace.
        debugText.setText ("No generator debug details yet.", false);

        // The handlers read the control when the event fires. Choosing "Audio File" gives id 3,
        // which the table turns into SampleAnalysisRequest::AudioFile before the cast.
        sourceBox.onChange = [this]
        {
            if (onSourceChanged)
                onSourceChanged (static_cast<SampleAnalysisRequest::SourceType> (itemIdForValue (sourceBox.getSelectedId(), { { 3, SampleAnalysisRequest::AudioFile }, { 2, SampleAnalysisRequest::LiveInput } }, SampleAnalysisRequest::None)));
        };
        modeBox.onChange = [this]
        {
            if (onAnalysisModeChanged)
                onAnalysisModeChanged (static_cast<AnalysisMode> (itemIdForValue (modeBox.getSelectedId(), { { 2, AnalyzeOnly }, { 3, GenerateFromSample }, { 4, ExtractCopy } }, AnalysisOff)));
        };
        applyBox.onChange = [this]
        {
            if (onApplyModeChanged)
                onApplyModeChanged (static_cast<SampleApplyMode> (itemIdForValue (applyBox.getSelectedId(), { { 1, GenreFirst }, { 3, SampleFirst }, { 4, ExactCopy } }, Blend)));
        };
        // The scan length is a number of bars and not an enum, so it has its own conversion: "8
        // bars" has id 3 and is reported as 8.
        scanBox.onChange = [this]
        {
            if (onScanBarsChanged)
                onScanBarsChanged (scanBarsForItemId (scanBox.getSelectedId()));
        };
        tempoBox.onChange = [this]
        {
            if (onTempoHandlingChanged)
                onTempoHandlingChanged (static_cast<SampleAnalysisRequest::TempoHandling> (itemIdForValue (tempoBox.getSelectedId(), { { 2, SampleAnalysisRequest::Half }, { 3, SampleAnalysisRequest::Double }, { 4, SampleAnalysisRequest::Orig } }, SampleAnalysisRequest::Auto)));
        };
        // A slider reports changes while it is being dragged, so one gesture can call the owner
        // many times; the work behind this callback should be cheap or deferred.
        reactSlider.onValueChange = [this]
        {
            if (onReactChanged)
                onReactChanged (static_cast<float> (reactSlider.getValue()));
        };
        intentSlider.onValueChange = [this]
        {
            if (onIntentChanged)
                onIntentChanged (static_cast<float> (intentSlider.getValue()));
        };
        // The buttons only report the click. Choosing a file and running the analysis are left to
        // the owner, which shows the outcome through setPanelState.
        openFileButton.onClick = [this]
        {
            if (onOpenFileClicked)
                onOpenFileClicked();
        };
        analyzeButton.onClick = [this]
        {
            if (onAnalyzeClicked)
                onAnalyzeClicked();
        };

        // The element type is spelled out because the addresses have different class types and no
        // common type could be deduced. A new control must be added here too, or it would get
        // bounds in resized without ever appearing. The panel owns these members; adding them as
        // children transfers nothing.
        for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &sourceCaption, &modeCaption, &applyCaption, &scanCaption, &tempoCaption, &reactCaption, &intentCaption, &fileLabel, &resultLabel, &detailsLabel, &debugCaption, &sourceBox, &modeBox, &applyBox, &scanBox, &tempoBox, &reactSlider, &intentSlider, &openFileButton, &analyzeButton, &debugText })
            addAndMakeVisible (child);
    }

    SampleAnalysisPanelComponent::~SampleAnalysisPanelComponent() = default;

    // Rounds up to the next length on offer: 5 bars selects id 3 (8 bars), 0 or a negative count
    // selects id 1, and anything above 8, such as 12 or 32, selects id 4 (16 bars).
    int SampleAnalysisPanelComponent::scanBarsItemId (int scanBars) noexcept
    {
        return scanBars <= 2 ? 1 : (scanBars <= 4 ? 2 : (scanBars <= 8 ? 3 : 4));
    }

    // Undoes scanBarsItemId for 2, 4, 8 and 16; other lengths do not survive the round trip, since
    // 12 selects id 4 and comes back as 16. Ids outside 1 to 3, including 0, give 16.
    int SampleAnalysisPanelComponent::scanBarsForItemId (int itemId) noexcept
    {
        return itemId == 1 ? 2 : (itemId == 2 ? 4 : (itemId == 3 ? 8 : 16));
    }

    // Overwrites every choice, amount and text from the given state, so the owner has to pass a
    // complete one: a field left at its default shows that default and not what was on screen
    // before.
    void SampleAnalysisPanelComponent::setPanelState (const PanelState& state)
    {
        // The enum fields of PanelState are ints, so a value missing from a table is possible; it
        // shows as the fallback item instead of leaving the box blank.
        sourceBox.setSelectedId (itemIdForValue (state.sourceType, { { SampleAnalysisRequest::AudioFile, 3 }, { SampleAnalysisRequest::LiveInput, 2 } }, 1), juce::dontSendNotification);
        modeBox.setSelectedId (itemIdForValue (state.analysisMode, { { AnalyzeOnly, 2 }, { GenerateFromSample, 3 }, { ExtractCopy, 4 } }, 1), juce::dontSendNotification);
        applyBox.setSelectedId (itemIdForValue (state.applyMode, { { GenreFirst, 1 }, { SampleFirst, 3 }, { ExactCopy, 4 } }, 2), juce::dontSendNotification);
        scanBox.setSelectedId (scanBarsItemId (state.scanBars), juce::dontSendNotification);
        tempoBox.setSelectedId (itemIdForValue (state.tempoHandling, { { SampleAnalysisRequest::Half, 2 }, { SampleAnalysisRequest::Double, 3 }, { SampleAnalysisRequest::Orig, 4 } }, 1), juce::dontSendNotification);
        // Amounts outside the slider range show at the nearest end, for instance 1.4 as 1.0. The
        // state itself is not corrected, and the owner hears nothing of the difference.
        reactSlider.setValue (juce::jlimit (0.0f, 1.0f, state.react), juce::dontSendNotification);
        intentSlider.setValue (juce::jlimit (0.0f, 1.0f, state.intent), juce::dontSendNotification);

        fileLabel.setText (state.fileText.isEmpty() ? juce::String ("File: (none)") : state.fileText, juce::dontSendNotification);

        // The summary is appended with or without a result, so both "Result: ready | ..." and
        // "Result: none | ..." can appear.
        auto result = juce::String (state.hasResult ? "Result: ready" : "Result: none");
        if (state.resultSummary.isNotEmpty())
            result << " | " << state.resultSummary;
        resultLabel.setText (result, juce::dontSendNotification);

        detailsLabel.setText (state.detailsText.isEmpty() ? juce::String ("Details: -") : state.detailsText, juce::dontSendNotification);

        // Replaced only when the text differs, so repeated updates with the same details leave the
        // editor's contents alone.
        const auto debug = state.debugText.isEmpty() ? juce::String ("No generator debug details yet.") : state.debugText;
        if (debugText.getText() != debug)
            debugText.setText (debug, false);
    }

    //==============================================================================
    bool SampleAnalysisPanelComponent::isAnalysisAudioFile (const juce::String& path)
    {
        // Both kinds of separator count, whatever the platform. lastIndexOfChar gives -1 for a
        // missing character, so a bare file name has separator -1 and passes the position test
        // with any dot.
        const auto dot = path.lastIndexOfChar ('.');
        const auto separator = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));

        // A dot before the last separator belongs to a folder name: in "C:\my.wav\kick" the dot is
        // at 5 and the separator at 9, so the path has no extension.
        if (dot < 0 || dot < separator)
            return false;

        const auto extension = path.substring (dot).toLowerCase();
        return extension == ".wav" || extension == ".aif" || extension == ".aiff" || extension == ".flac" || extension == ".mp3";
    }

    // List order decides and the rest is ignored: "notes.txt", "loop.flac", "kick.wav" gives
    // "loop.flac". An empty string means that nothing was accepted.
    juce::String SampleAnalysisPanelComponent::firstAcceptedFile (const juce::StringArray& files)
    {
        for (const auto& file : files)
            if (isAnalysisAudioFile (file))
                return file;

        return {};
    }

    // Drag positions and child bounds are both relative to the panel, so they compare directly.
    // Until resized has placed the button its bounds are empty and no point is inside.
    bool SampleAnalysisPanelComponent::isInDropZone (int x, int y) const
    {
        return openFileButton.getBounds().contains (x, y);
    }

    // Move events arrive continuously during a drag, so the panel is repainted only when the
    // highlight really changes.
    void SampleAnalysisPanelComponent::setDropHover (bool hover)
    {
        if (hover == dropHover)
            return;

        dropHover = hover;
        repaint();
    }

    // Judges the files alone, because no position is known yet. The whole panel becomes a target,
    // and the handlers below narrow that down to the button.
    bool SampleAnalysisPanelComponent::isInterestedInFileDrag (const juce::StringArray& files)
    {
        return firstAcceptedFile (files).isNotEmpty();
    }

    // Handled as a first move, so the highlight is right even when the drag enters directly over
    // the button.
    void SampleAnalysisPanelComponent::fileDragEnter (const juce::StringArray& files, int x, int y)
    {
        fileDragMove (files, x, y);
    }

    void SampleAnalysisPanelComponent::fileDragMove (const juce::StringArray& files, int x, int y)
    {
        setDropHover (isInDropZone (x, y) && firstAcceptedFile (files).isNotEmpty());
    }

    // The pointer can leave without another move event, which would otherwise leave the highlight
    // on.
    void SampleAnalysisPanelComponent::fileDragExit (const juce::StringArray&)
    {
        setDropHover (false);
    }

    void SampleAnalysisPanelComponent::filesDropped (const juce::StringArray& files, int x, int y)
    {
        // The drop ends the drag, so the highlight goes first, whether or not the files are taken.
        dropHover = false;
        repaint();

        const auto accepted = firstAcceptedFile (files);

        // Applies the same two conditions as the highlight: a drop elsewhere on the panel does
        // nothing, and of several files only the first accepted one is passed on.
        if (isInDropZone (x, y) && accepted.isNotEmpty() && onFileDropped)
            onFileDropped (juce::File (accepted));
    }

    //==============================================================================
    void SampleAnalysisPanelComponent::resized()
    {
        auto area = getLocalBounds().reduced (8);

        // A panel of 16 pixels or less in either direction has no room inside the margin; the
        // children then keep their previous bounds.
        if (area.isEmpty())
            return;

        // Both helpers cut from the shared area, so the order of the calls below is the order on
        // screen. removeFromTop takes at most what is left, so in a short panel the lower controls
        // shrink to zero height instead of overlapping.
        const auto row = [&area] (int height)
        { return area.removeFromTop (height); };
        const auto gap = [&area] (int height)
        { area.removeFromTop (height); };

        titleLabel.setBounds (row (22));
        gap (2);

        // The fixed widths and gaps add up to 410 and applyBox takes the rest: a 600 pixel panel
        // has 584 inside its margins and leaves it 174.
        auto first = row (26);
        sourceCaption.setBounds (first.removeFromLeft (52));
        sourceBox.setBounds (first.removeFromLeft (118));
        first.removeFromLeft (6);
        modeCaption.setBounds (first.removeFromLeft (42));
        modeBox.setBounds (first.removeFromLeft (144));
        first.removeFromLeft (6);
        applyCaption.setBounds (first.removeFromLeft (42));
        applyBox.setBounds (first);
        gap (6);

        // This row needs 454 pixels, so analyzeButton begins to shrink once the panel is narrower
        // than 470. The bounds given to openFileButton also define the drop zone.
        auto second = row (26);
        scanCaption.setBounds (second.removeFromLeft (52));
        scanBox.setBounds (second.removeFromLeft (72));
        second.removeFromLeft (6);
        tempoCaption.setBounds (second.removeFromLeft (40));
        tempoBox.setBounds (second.removeFromLeft (100));
        second.removeFromLeft (8);
        openFileButton.setBounds (second.removeFromLeft (90));
        second.removeFromLeft (6);
        analyzeButton.setBounds (second.removeFromLeft (80));
        gap (6);

        fileLabel.setBounds (row (20));
        gap (4);

        auto react = row (24);
        reactCaption.setBounds (react.removeFromLeft (78));
        reactSlider.setBounds (react);
        gap (4);

        auto intent = row (24);
        intentCaption.setBounds (intent.removeFromLeft (78));
        intentSlider.setBounds (intent);
        gap (6);

        resultLabel.setBounds (row (36));
        gap (4);
        detailsLabel.setBounds (row (48));
        gap (6);
        debugCaption.setBounds (row (18));
        gap (2);
        // The rows and gaps above use 284 pixels and the margins 16, so the debug text gets the
        // panel height minus 300.
        debugText.setBounds (area);
    }

    void SampleAnalysisPanelComponent::paint (juce::Graphics& g)
    {
        // The one pixel inset keeps the outline from being clipped at the edge, and jmax prevents
        // a negative size in a panel smaller than 2 pixels.
        const auto body = juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (0.0f, static_cast<float> (getWidth()) - 2.0f), juce::jmax (0.0f, static_cast<float> (getHeight()) - 2.0f));
        g.setColour (juce::Colour (0xff111317));
        g.fillRoundedRectangle (body, 8.0f);
        g.setColour (juce::Colour (0x14ffffff));
        g.drawRoundedRectangle (body, 8.0f, 1.0f);

        // Children are painted after their parent, so the button covers the middle of this shape
        // and mainly its 2 pixel rim stays visible.
        if (dropHover)
        {
            const auto zone = openFileButton.getBounds().expanded (2).toFloat();
            g.setColour (juce::Colour (0x3a82bcff));
            g.fillRoundedRectangle (zone, 6.0f);
            g.setColour (juce::Colour (0xbeb2daff));
            g.drawRoundedRectangle (zone, 6.0f, 1.5f);
        }
    }
} // namespace dsg
