#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where everything of the sound module panel goes, as a pure function of the panel's size, its
// focused stage, its expanded card and its scroll offset.
namespace dsg::sound_layout
{
    // Stage tabs: a focused stage shows its card alone.
    enum Stage : int
    {
        noStage = 0,
        compStage = 1,
        reverbStage = 2,
        monstaStage = 3,
        transientStage = 4,
        eqStage = 5,
        stereoStage = 6
    };

    // Cards of the overview grid (a numbering of their own, not the tab numbering).
    enum Card : int
    {
        noCard = 0,
        eqCard = 1,
        compCard = 2,
        stereoCard = 3,
        reverbCard = 4,
        monstaCard = 5,
        transientCard = 6
    };

    constexpr int cardCount = 6;

    int cardForStage (int stage) noexcept;

    // Every placed child other than the dials, their captions and read-outs. Header children and tabs
    // are in panel coordinates, the stage children in content coordinates.
    enum Slot : int
    {
        titleLabel,
        moduleRackLabel,
        targetCaption,
        statusLine,
        badge,
        routingLine,
        flowLine,
        targetCombo,
        bypassButton,
        resetButton,

        eqTitle,
        eqSubtitle,
        eqFocusLine,
        eqRangeLine,
        eqOrderCaption,
        eqBandCaption,
        eqShapeCaption,
        eqOrderCombo,
        eqBandCombo,
        eqShapeCombo,
        eqActiveButton,

        stereoTitle,
        stereoSubtitle,
        stereoInputLabel,
        stereoOutputLabel,
        monoSafeButton,

        compTitle,
        compSubtitle,
        compOrderCaption,
        compOrderCombo,
        powerButton,

        reverbTitle,
        reverbSubtitle,

        monstaTitle,
        monstaSubtitle,
        chaosButton,

        transientTitle,
        transientSubtitle,
        smoothButton,
        limitButton,

        compTab,
        reverbTab,
        monstaTab,
        transientTab,
        eqTab,
        stereoTab,

        slotCount
    };

    // The 24 dials, each with a caption and a read-out.
    enum Dial : int
    {
        eqFreq,
        eqGain,
        eqQ,
        pan,
        width,
        focus,
        edge,
        lowCenter,
        airSpread,
        ratio,
        threshold,
        compMix,
        compAttack,
        release,
        saturation,
        reverbSize,
        reverbMix,
        predelay,
        erTail,
        dry,
        wet,
        transientAttack,
        transientSustain,
        transientGain,

        dialCount
    };

    struct CardLayout
    {
        juce::Rectangle<int> card, header, body;
    };

    struct DialCell
    {
        juce::Rectangle<int> caption, readout, dial;
    };

    struct Layout
    {
        juce::Rectangle<int> headerArea, tabStripArea, viewportArea;
        juce::Rectangle<int> scrollBarBounds;
        bool scrollBarVisible = false;
        int contentHeight = 0;
        int scrollOffset = 0;

        std::array<CardLayout, cardCount> cards; // indexed by card number - 1; empty when not shown

        juce::Rectangle<int> eqDisplayArea, stereoDisplayArea, transientDisplayArea; // content coordinates

        std::array<juce::Rectangle<int>, slotCount> slots;
        std::array<bool, slotCount> slotVisible {};
        std::array<DialCell, dialCount> dials;
        std::array<bool, dialCount> dialVisible {};

        const CardLayout& cardLayout (int card) const { return cards[static_cast<size_t> (card - 1)]; }
        juce::Point<int> toContent (juce::Point<int> panelPoint) const noexcept;
        juce::Rectangle<int> contentAreaToPanel (juce::Rectangle<int> contentArea) const noexcept;
    };

    Layout computeLayout (int width, int height, int focusedStage, int expandedCard, int scrollOffset);

    // The card whose whole rectangle, or whose header row, holds a point in panel coordinates; 0 for
    // none, and always 0 while a stage is focused or outside the viewport.
    int cardAt (const Layout&, int focusedStage, juce::Point<int> panelPoint);
    int cardHeaderAt (const Layout&, int focusedStage, juce::Point<int> panelPoint);

    // The scroll offset after one wheel move: 90 px per unit for a smooth wheel, 160 for a stepped one.
    int wheelScrollDelta (float deltaY, bool isSmooth);
} // namespace dsg::sound_layout
