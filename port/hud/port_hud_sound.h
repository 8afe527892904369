// The sounds of a HUD design: its timelines raise cues by an asset's name, and the asset's "audio" file in
// the design's files folder is decoded once per load of the design, resampled to the mixer's 44,100 Hz
// stereo and played at the cue's gain times the player's sound-effect volume.
//
// A design is outside input: an audio name that would leave the files folder, a file that does not read or
// decode, or one whose samples pass the decoder's cap stays silent, and is not read again until the design
// reloads. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/hud/port_hud_active.h"

// The rate every design sound is turned into: the mixer's.
inline constexpr int32_t kHudSoundRate = 44100;
// A file at least this long is not decoded: a few seconds of compressed sound are far below it.
inline constexpr uint64_t kHudSoundFileMaxBytes = 16777216;

// play_hud_cue
// Plays the first asset of that name with an audio file, at gain × the sound-effect volume's factor.
void play_hud_cue(PortHudDesign& design, std::string_view name, double gain);

// hud_sound
// The design's sound of that file, decoded on first use and cached (empty included) until the next load.
PortHudSound hud_sound(PortHudDesign& design, const std::string& path);

// hud_sound_volume_factor
// The gain of the options' sound-effect volume, through the engine's volume table.
double hud_sound_volume_factor();

// resample_hud_sound
// Interleaved float frames of 1 or more channels at `rate` as stereo floats at 44,100 Hz by linear
// interpolation: the first channel left, the second (or the first again) right.
std::vector<float> resample_hud_sound(const float* samples, uint64_t frames, int32_t channels, int32_t rate);

// hud_audio_name_allowed
// Whether an asset's audio name stays inside the files folder it is joined to.
bool hud_audio_name_allowed(std::string_view name);
