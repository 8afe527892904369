// What the sounds tell the folders above them: one record per happening and one list of listeners each
// (base/event_list.h). The sounds raise them and never name who hears; the console and the movies place
// their listeners at start. Until then nothing hears, so the sounds started without the folders above (a
// test of the sounds alone) show no line and leave the movies without a device. Nothing that hears these
// changes the game.
#pragma once

#include "base/event_list.h"

class EmulatedSoundDevice;

// The music has a line to say in the message area: a track that cannot stream from a network drive, or the
// extra music turned on or off.
struct MusicNoticeSaid {
    const char* text   = "";
    int         player = -1;  // the colour's player; -1 the system's
};
enum class MusicNoticeSaidPlace {
    message_lines,  // the console's message area shows the line
    count
};
extern EventList<MusicNoticeSaid, MusicNoticeSaidPlace> music_notice_said;

// The sound device started: the movies play their sound on it from now on.
struct SoundDeviceStarted {
    EmulatedSoundDevice* device = nullptr;
};
enum class SoundDeviceStartedPlace { movies, count };
extern EventList<SoundDeviceStarted, SoundDeviceStartedPlace> sound_device_started;

// The sound device is about to go: every movie is closed before it does.
struct SoundDeviceEnding {};
enum class SoundDeviceEndingPlace { movies, count };
extern EventList<SoundDeviceEnding, SoundDeviceEndingPlace> sound_device_ending;
