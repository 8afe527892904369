#include "sound/sound_calls.h"

namespace {

// The entries before a folder above fills them. The table starts with these as a constant, before any
// filler of another file runs at start-up, so a filled entry is never overwritten by these.
void nothing_for_line(const char*, int) {}
void nothing_for_device(EmulatedSoundDevice*) {}
void nothing() {}

constexpr SoundCalls kSilentCalls = {
    .show_chat_line = nothing_for_line,
    .device_started = nothing_for_device,
    .device_ending  = nothing,
};

}  // namespace

constinit SoundCalls sound_calls = kSilentCalls;
