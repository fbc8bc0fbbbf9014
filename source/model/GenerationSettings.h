#pragma once

namespace dsg
{
    // Genre codes of the catalogue; any other value reads as the first genre.
    enum GenreCode
    {
        genreDustgroove = 0,
        genreRap = 1,
        genreTrap = 2,
        genreDrill = 3
    };

    // The generation settings: the project's groove and genre settings, each track's performance base and
    // the processor's settings snapshot. Each field mirrors one plug-in parameter.
    struct GenerationSettings
    {
        float bpm = 90.0f;
        float swingPercent = 56.0f;
        float velocityAmount = 0.5f;
        float timingAmount = 0.4f;
        float humanizeAmount = 0.3f;
        float densityAmount = 0.5f;
        int bars = 2; // the project accepts 1..16
        int seed = 1;
        int dustgrooveSubstyle = 0; // substyle index within each genre's list
        int rapSubstyle = 0;
        int trapSubstyle = 0;
        int drillSubstyle = 0;
        int keyRoot = 0; // pitch class, 0 = C
        int scaleMode = 0; // 0 Minor, 1 Major, 2 Harmonic Minor
        int tempoInterpretation = 0; // 0 Auto, 1 Original, 2 Half-time Aware
        bool syncDawTempo = false;
        bool seedLock = false;
        int genre = 0; // 0 Dustgroove, 1 Rap, 2 Trap, 3 Drill

        // The substyle index stored for the settings' genre (Dustgroove for any code but 1, 2 and 3),
        // not clamped. Defined with the substyle catalogue (generation/SubstyleCatalogue.cpp).
        int activeSubstyleIndex() const noexcept;
    };

    // The bar counts the Bars control offers are 1, 2, 4, 8 and 16: the smallest of them that holds
    // `bars` bars (16 for anything longer).
    constexpr int offeredBarCountAtLeast (int bars) noexcept
    {
        auto offered = 1;

        while (offered < bars && offered < 16)
            offered *= 2;

        return offered;
    }
} // namespace dsg
