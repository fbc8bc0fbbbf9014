/*
 * Ties each parameter to its readers by a shared string: createParameterLayout registers all
 * parameters under these IDs, and a lookup in the parameter tree with the same ID finds the raw
 * value.
 */
#pragma once

namespace dsg::ParamIDs
{
    // Parameter IDs never change once released: hosts store automation and state under them.
    inline constexpr const char* bpm = "bpm";
    inline constexpr const char* bpmLock = "bpm_lock";
    inline constexpr const char* syncDawTempo = "sync_daw_tempo";
    inline constexpr const char* swingPercent = "swing_percent";
    inline constexpr const char* velocityAmount = "velocity_amount";
    inline constexpr const char* timingAmount = "timing_amount";
    inline constexpr const char* humanizeAmount = "humanize_amount";
    inline constexpr const char* densityAmount = "density_amount";
    inline constexpr const char* tempoInterpretation = "tempo_interpretation";
    // The value stored under this ID is an index into the choices 1, 2, 4, 8 and 16, not a bar
    // count; choiceIndexToBars converts it.
    inline constexpr const char* bars = "bars";
    inline constexpr const char* genre = "genre";
    inline constexpr const char* sampleApplyMode = "sample_apply_mode";
    inline constexpr const char* keyRoot = "key_root";
    inline constexpr const char* scaleMode = "scale_mode";
    // The four genres have separate substyle parameters, so setting one leaves the other three as
    // they are.
    inline constexpr const char* dustgrooveSubstyle = "dustgroove_substyle";
    inline constexpr const char* rapSubstyle = "rap_substyle";
    inline constexpr const char* trapSubstyle = "trap_substyle";
    inline constexpr const char* drillSubstyle = "drill_substyle";
    inline constexpr const char* seed = "seed";
    inline constexpr const char* seedLock = "seed_lock";
    inline constexpr const char* masterVolume = "master_volume";
    inline constexpr const char* masterCompressor = "master_compressor";
    inline constexpr const char* masterLofi = "master_lofi";

    // Type of the parameter tree and of the host-state tree.
    inline constexpr const char* parameterTreeType = "PARAMS";
    // The two tree types differ, so a reader can tell the trees apart by type.
    inline constexpr const char* stateTreeType = "DustgrooveState";
} // namespace dsg::ParamIDs
