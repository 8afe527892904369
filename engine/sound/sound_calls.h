// What the sounds tell the folders above them: a line for the message area (the music's notices), and the
// sound device handed to the movies when the sound starts and taken back when it ends. The sounds never
// name the console or the movies; they call this table, which those folders fill before main (each beside
// the routine it hands over). Until then every entry does nothing, so the sounds started without the folders
// above (a test of the sounds alone) show no line and leave the movies without a device.
#pragma once

class EmulatedSoundDevice;

struct SoundCalls {
    // A line of the message area in a player's colour (-1: the system's).
    void (*show_chat_line)(const char* text, int player);
    // The movies play their sound on this device from now on; every movie is closed before the device goes.
    void (*device_started)(EmulatedSoundDevice* device);
    void (*device_ending)();
};
extern SoundCalls sound_calls;
