#pragma once
// Constants that the engine, the components and the file formats share.
#include <string_view>

namespace kavo {

// Step of the particle animation.
inline constexpr int kFramePeriodMs = 16;

// Signatures at the start of the film, motion and preview-menu files.
inline constexpr std::string_view kFilmSignature = "KavoCinema108";
inline constexpr std::string_view kMotionSignature = "KavoMotion108";
inline constexpr std::string_view kPrevMenuSignature = "KavoPrevMenu106";

inline constexpr int kNewPageVersion = 104;
// The newest page and project version this player reads.
inline constexpr int kNewestVersion = 112;
// The player neither writes nor reads saved games or status files; kept so the numbers stay known.
inline constexpr int kGameSaveVersion = 138;
inline constexpr int kStatusVersion = 103;
// The archive version the authoring tool writes, the newest the player reads.
inline constexpr int kArchiveVersion = 102;
inline constexpr int kPrevMenuVersion = 106;

// Held keys, list boxes and sliders repeat after the first delay, then at the interval.
inline constexpr int kAutoRepeatDelayMs = 300;
inline constexpr int kAutoRepeatIntervalMs = 50;

// @TextDelay at start and after the game variables are cleared.
inline constexpr int kDefaultTextDelay = 50;

// Every internal component name begins with kInternalNameMarker; the visible-component base and some
// commands use the two-byte form. kSecondNameMarker is not read by the player.
inline constexpr std::string_view kInternalNameMarker = "\x01";
inline constexpr std::string_view kDoubleNameMarker = "\x01\x01";
inline constexpr std::string_view kSecondNameMarker = "\x02";

}  // namespace kavo
