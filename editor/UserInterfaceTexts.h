/*
 * Holds every caption, tooltip and component name the editor shows as compile-time string
 * constants, so none of them is assembled at run time. The box tooltips and unit texts are
 * two-entry arrays indexed by the value box's display mode, and the title comes from the plug-in's
 * identity.
 */
#pragma once

#include "plugin/LumoraIdentity.h"

// Every text the editor shows, built once with the library.
namespace uiText
{
constexpr const char* kSkinGroup = "skin";
constexpr const char* kSkinLight = "light";
constexpr const char* kSkinDark = "dark";
constexpr const char* kSkinTooltip = "switch colour scheme";

// Points at the identity's name, so the title always matches the plug-in name.
constexpr const char* kTitle = LumoraIdentity::kName;
constexpr const char* kTitleTooltip = "about...";

constexpr const char* kLinkName = "link";
constexpr const char* kLinkTooltip = "link pitch and timbre slider";

constexpr const char* kPitchSliderTooltip = "changes the pitch of the audio (up: higher, down: lower)";
constexpr const char* kTimbreSliderTooltip = "changes the timbre of the audio (right: brighter, left: darker)";

constexpr const char* kPitchBoxName = "kTbPitch";
constexpr const char* kTimbreBoxName = "kTbTimbre";
// Indexed by the box mode: 0 percent, 1 semitones.
constexpr const char* kPitchBoxTooltip[2] = {
    "enter pitch factor in percent (50% to 200%)\nclick % to switch to semi-tones",
    "enter pitch factor in semitones (-12 to +12)\nclick st to switch to percent"};
constexpr const char* kTimbreBoxTooltip[2] = {
    "enter formant shift in percent (50% to 200%)\nclick % to switch to semi-tones",
    "enter formant shift in semitones (-12 to +12)\nclick st to switch to percent"};

// Same indexing as the box tooltips: index 0 is the percent sign, index 1 the semitone unit.
constexpr const char* kUnitText[2] = {"%", "st"};
constexpr const char* kUnitTooltip = "switch display between percent and semi-tones";

constexpr const char* kInputMenu = "input";
// The adjacent literals join into one string with a single line break between its two sentences.
constexpr const char* kInputMenuTooltip =
    "select frequency range of input audio to ensure best formant shifting quality\n"
    "Only active when formant and pitch are unlinked.";
constexpr const char* kPresetMenu = "preset";
constexpr const char* kPresetMenuTooltip = "select a factory preset for the pitch factor";

constexpr const char* kPadPitchCaption = "pitch";
constexpr const char* kPadTimbreCaption = "timbre";
constexpr const char* kPadHandleTooltip = "drag to control pitch & timbre";

constexpr const char* kAboutTitle = "about...";
constexpr const char* kAboutCredits = "Used Technology:\nlumora Pro\nJUCE";
constexpr const char* kPageTooltip = "double-click me to return to plugin";
// The line break sits before "above", and the trailing space lets text joined after it continue
// the sentence.
constexpr const char* kSampleRateWarning = "Please choose a sampling frequency \nabove ";
} // namespace uiText
