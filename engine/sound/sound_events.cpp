#include "sound/sound_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<MusicNoticeSaid, MusicNoticeSaidPlace>       music_notice_said;
constinit EventList<SoundDeviceStarted, SoundDeviceStartedPlace> sound_device_started;
constinit EventList<SoundDeviceEnding, SoundDeviceEndingPlace>   sound_device_ending;
