// The episode cards' art: each episode's idle movie and highlight movie from the game's data, played frame by
// frame into pictures of the front end's atlas and drawn, cropped and scaled, into the card's art box, the
// highlight fading in over the idle picture while the pointer is on the card. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "port/front/port_ui_kit.h"

// Movie slots 0..5 are the six episodes' idle movies, 6..11 their highlight movies; slot s fills picture
// slot s + 1 of the atlas.
inline constexpr int32_t kCardMovieSlots = 12;
inline constexpr int32_t kCardHighlight  = 6;
// A movie larger than this on a side, or a video file of more bytes, is not opened: a damaged file must not
// claim a huge buffer.
inline constexpr int32_t  kCardMovieMaxSide       = 4096;
inline constexpr uint64_t kCardMovieMaxVideoBytes = 64ull * 1024 * 1024;

// Playing a movie is the video player's, a higher folder: the cards tell it the movie a slot chose, each step
// of it and that they dropped it (port_clip_events.h), and the player hands back what it made of them.
// card_movie_opened: the slot's chosen movie, or its ".webm" form from the archives, opened at that size;
// card_movie_not_found: neither was there; card_movie_decoded: the slot's next frame, width x height palette
// indexes and the palette (768 bytes), and the frame index the movie moved on to (from the start again past
// its end; a movie opens on its frame 0). Each is ignored for a slot without a movie chosen or open.
void card_movie_opened(int32_t slot, int32_t width, int32_t height);
void card_movie_not_found(int32_t slot);
void card_movie_decoded(int32_t slot, const uint8_t* pixels, const uint8_t* palette, int32_t next);

struct CardCrop {
    int16_t left, top, right, bottom;
};
// The part of an episode's idle picture that stands in the card (movie pixels).
const CardCrop& card_crop(int32_t row);
// The movie's name in the game's data ("glue\campaign\..." or "glue\Expcampaign\...").
std::string card_movie_name(int32_t slot);

// card_movie_step: opens the slot's movie on its first use ("campaign: no <name>" in the front log when
// neither the movie nor its video form is there) and shows its next frame when it is due. A movie that does
// not open leaves the slot without art until it is closed.
void card_movie_step(int32_t slot);
// card_movie_close: the movie and its file closed, the slot as before its first step.
void card_movie_close(int32_t slot);
void card_movies_close_all();

struct CardMovieState {
    bool    opened    = false;
    bool    has_movie = false;
    bool    has_frame = false;
    int32_t width     = 0;
    int32_t height    = 0;
    int32_t frame     = 0;  // the movie's frame index (the next to show)
};
CardMovieState card_movie_state(int32_t slot);

// card_frame: one frame of a card's art: the idle movie stepped; when the pointer has just entered the card
// (`entered`) its highlight starts over; the highlight stepped while the card is hovered or its hover fade
// (the campaign screen's) is above 0.
void card_frame(int32_t row, bool hovered, bool entered, float fade);

// draw_card_art: the "cpart" element's painter (paint.flags: the episode row, paint.value: the hover fade).
void draw_card_art(float x, float y, float w, float h, const PortUiPaint& paint);

// The scale and top-left corner of an idle picture in a box, the highlight's corner over it.
struct CardArtPlace {
    float   scale;
    int32_t x, y;
};
CardArtPlace card_art_place(float x, float y, float w, float h, const CardCrop& crop);
