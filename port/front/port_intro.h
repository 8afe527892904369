// The countdown before a skirmish: a game started from the front end's skirmish screen (or a room's match
// played as a seat) does not begin at once. Its picture fades in from black while three beats count "3",
// "2", "1" over it, each with a tick, and only then does the simulation run its first frame; the player's
// input is swallowed meanwhile.
//
// The countdown is the layer "intro" (order 700) over the game's picture, and two calls of the engine's: the
// game run arms it once per game (intro_arm), and the frame loop asks it early in every pass whether the game
// is still held (intro_frame). While held, the loop runs no simulation step and no scrolling, but still
// pumps, draws and presents.
//
// Everything is presentation: the countdown's clock is the motion clock (port_motion.h), never the game's,
// and the held seconds reach only the results' clock of real seconds, never the simulation or the replay,
// so a game with the countdown and one without run the same frames.
//
// Its six pictures (a band, an emblem, a honeycomb glow and the three digits) are made on the processor the
// first time a countdown draws and kept in picture slots 16 to 21 for every later game of the process.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Where the coming game came from: the shell's navigation marks a skirmish it launches from the front end's
// skirmish screen (a screen shown only with the new front end on) and clears the mark as that game ends. The
// countdown reads it as the game run arms it, and tells its ticks and the game's start through its events
// (port_intro_events.h).
struct IntroLaunch {
    bool skirmish_from_front = false;
};
extern IntroLaunch intro_launch;

// --- the animation -----------------------------------------------------------------------------------------
// Frames of the countdown's own clock, 30 a second from 1.7 s after its start.
inline constexpr float kIntroFramesPerSecond = 30.0f;
inline constexpr float kIntroLeadSeconds     = 1.7f;
// The game goes at this frame; the layer stops drawing and taking input at the last.
inline constexpr float kIntroReleaseFrame = 95.0f;
inline constexpr float kIntroEndFrame     = 131.0f;

// Track kinds, and what the channels of a track mean.
enum IntroKind : int32_t {
    kIntroVeil    = 0,
    kIntroBand    = 1,
    kIntroRing    = 2,
    kIntroHexGrid = 3,
    kIntroEmblem  = 4,
    kIntroDigit3  = 5,
    kIntroDigit2  = 6,
    kIntroDigit1  = 7,
};
enum IntroChannel : int32_t {
    kIntroX        = 0,  // centre, design units
    kIntroY        = 1,
    kIntroScaleX   = 2,
    kIntroScaleY   = 3,
    kIntroAngle    = 4,  // degrees
    kIntroOpacity  = 5,
    kIntroTint     = 6,
    kIntroFlash    = 7,  // 0..255
    kIntroSpread   = 8,  // design units
    kIntroChannels = 10,
};

struct IntroKey {
    int16_t frame = 0;
    float   value = 0;
};
struct IntroChannelKeys {
    uint16_t first = 0;
    uint16_t count = 0;
};
struct IntroTrack {
    int32_t          kind        = kIntroVeil;
    int16_t          first_frame = 0;
    int16_t          last_frame  = 0;
    IntroChannelKeys channel[kIntroChannels];
};
inline constexpr int kIntroTracks = 10;

// The table of ten tracks, drawn in order, and the one array of keys their channels index.
const IntroTrack* intro_tracks();
const IntroKey*   intro_keys(int32_t* count);
// intro_channel_value: a track's channel at a frame: the first key's value up to it, linear between keys,
// the last key's value past it; 0 for a channel without keys or out of range.
float intro_channel_value(const IntroTrack& track, int32_t channel, float frame);

// --- the pictures ------------------------------------------------------------------------------------------
inline constexpr int32_t kIntroBandSlot    = 16;
inline constexpr int32_t kIntroEmblemSlot  = 17;
inline constexpr int32_t kIntroHexGlowSlot = 18;
inline constexpr int32_t kIntroDigitSlot   = 19;  // "3"; "2" and "1" in the two after it

// A picture made on the processor: tightly packed RGBA rows.
struct IntroPicture {
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> pixels;
};
// The three drawn pictures, pure functions of their sizes (the countdown makes them at 384 texels wide).
IntroPicture intro_make_band_picture(int32_t width, int32_t height);
IntroPicture intro_make_emblem_picture(int32_t width, int32_t height);
IntroPicture intro_make_hex_glow_picture(int32_t width, int32_t height);
// intro_make_digit_picture: a glyph's coverage (0..255, gw by gh) as a white digit with a blurred halo: the
// glyph centred in a picture 96 texels larger each way but at most 384, cut where a glyph is larger than
// the picture; empty for an empty glyph.
IntroPicture intro_make_digit_picture(const std::vector<uint8_t>& coverage, int32_t gw, int32_t gh);
// intro_digit_glyph_size: the font size at which the wide font's "3" is 220 texels tall (300 when it
// cannot be measured).
float intro_digit_glyph_size();
// intro_hex_mask: the honeycomb's ring mask at a point of its 1187 by 764 box.
float intro_hex_mask(float px, float py);

// --- the countdown -----------------------------------------------------------------------------------------
// intro_arm: called by the game run once per game after its set-up: a qualifying game is held (armed), any
// other stays without a countdown.
void intro_arm();
// intro_frame: called early in each pass of the game loop; true while the game is held.
bool intro_frame();
// The layer's hooks: active while armed or running; the frame hook draws over the finished frame; the
// message hook takes the player's input while the game is held.
bool layer_intro_active();
bool layer_intro_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);
bool layer_intro_message(uint32_t message, uint64_t wparam, int64_t lparam);

// The queued drawing at a frame for a target of that size: the tracks, a ring, the honeycomb and a digit.
void intro_draw_tracks(float frame, float target_w, float target_h);

// What tests and the record of a run read: 0 none, 1 armed, 2 running; the digits sounded; whether the
// game is held; whether the pictures are made; the digit pictures' scale (0 until they exist).
int32_t intro_state();
int32_t intro_digits_sounded();
bool    intro_holding();
bool    intro_pictures_made();
float   intro_digit_scale();
// intro_reset: the countdown as at the program's start, its pictures to be made again (tests).
void intro_reset();
