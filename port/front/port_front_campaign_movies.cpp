/*
 * Keeps the episode cards' art in movie slots without opening or decoding a file itself: it raises
 * events, and their listener answers through card_movie_opened, card_movie_not_found and
 * card_movie_decoded. card_frame steps a card's slots; the first step asks for the movie, and each
 * step with a movie open asks for a frame. Decoded palette indexes become RGBA and go into the
 * atlas, from which draw_card_art paints, so a card stays bare until its first frame has arrived.
 * All state sits in one array, and closing a slot resets it.
 */
#include "port/front/port_front_campaign_movies.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_campaign.h"

namespace {

const CardCrop kCrops[kCampaignEpisodes] = {
    {3, 3, 228, 195},  {9, 3, 187, 220},  {9, 9, 174, 201},
    {36, 0, 139, 236}, {31, 1, 136, 241}, {19, 11, 170, 277},
};

struct CardMovie {
    bool                 chosen    = false;  // the player's answer to the slot's choice awaited
    bool                 movie     = false;  // the player holds the slot's movie open
    // Set once the movie has been asked for, found or not, so a missing movie is not looked for
    // and logged again every frame.
    bool                 opened    = false;
    bool                 has_frame = false;
    int32_t              width     = 0;
    int32_t              height    = 0;
    int32_t              frame     = 0;  // the frame the player moved on to at the last step
    std::vector<uint8_t> rgba;
};
CardMovie movies[kCardMovieSlots];

int32_t stored_side(int32_t side) {
    return std::min(side, kPictureSlotSide);
}

bool valid_slot(int32_t slot) {
    return slot >= 0 && slot < kCardMovieSlots;
}

void open_slot(int32_t slot) {
    CardMovie&        m    = movies[slot];
    const std::string name = card_movie_name(slot);
    m.opened               = true;
    m.chosen               = true;
    // The answer must come while raise runs: chosen is cleared right after it, and a later answer
    // is ignored. The name's pointer also ends with this function.
    card_movie_chosen.raise({slot, name.c_str()});
    m.chosen = false;
}

}  // namespace

void card_movie_opened(int32_t slot, int32_t width, int32_t height) {
    if (!valid_slot(slot) || !movies[slot].chosen) {
        return;
    }
    CardMovie& m = movies[slot];
    m.chosen     = false;
    m.movie      = true;
    m.width      = width;
    m.height     = height;
    // Sized by the stored sides, not the movie's: 500 x 300 takes 384 x 300 x 4 bytes. The zeros
    // make it fully transparent.
    m.rgba.assign(static_cast<size_t>(stored_side(width)) * static_cast<size_t>(stored_side(height)) * 4, 0);
}

void card_movie_not_found(int32_t slot) {
    if (valid_slot(slot) && movies[slot].chosen) {
        movies[slot].chosen = false;
        front_log("campaign: no %s\n", card_movie_name(slot).c_str());
    }
}

const CardCrop& card_crop(int32_t row) {
    return kCrops[std::clamp(row, 0, kCampaignEpisodes - 1)];
}

std::string card_movie_name(int32_t slot) {
    if (!valid_slot(slot)) {
        return "";
    }
    // Slot 9 is row 3 with the highlight, which gives "glue\\Expcampaign\\card4On.smk"; slot 0
    // gives "glue\\campaign\\card1.smk".
    const int32_t row       = slot % kCardHighlight;
    const bool    highlight = slot >= kCardHighlight;
    const bool    expansion = row >= 3;
    std::string   name      = expansion ? "glue\\Expcampaign\\card" : "glue\\campaign\\card";
    name += std::to_string(row + 1);
    if (highlight) {
        name += expansion ? "On" : "on";
    }
    return name + ".smk";
}

void card_movie_step(int32_t slot) {
    if (!valid_slot(slot)) {
        return;
    }
    CardMovie& m = movies[slot];
    if (!m.opened) {
        open_slot(slot);
    }
    if (m.movie) {
        card_movie_stepped.raise({slot, m.has_frame});
    }
}

void card_movie_decoded(int32_t slot, const uint8_t* pixels, const uint8_t* palette, int32_t next) {
    if (!valid_slot(slot) || !movies[slot].movie) {
        return;
    }
    CardMovie& m = movies[slot];
    m.frame      = next;
    // A slot holds 384 x 384: a larger movie keeps its top-left part, so that it never runs on into the slots
    // of the other cards' pictures.
    const int32_t sw = stored_side(m.width), sh = stored_side(m.height);
    for (int32_t y = 0; y < sh; ++y) {
        for (int32_t x = 0; x < sw; ++x) {
            // Source rows are the movie's full width apart, stored rows only sw: at width 500,
            // pixel (10, 2) is read at 1010 and written at 778.
            const uint8_t* c = palette + pixels[static_cast<size_t>(y) * m.width + x] * 3;
            uint8_t*       o = &m.rgba[(static_cast<size_t>(y) * sw + x) * 4];
            o[0]             = c[0];
            o[1]             = c[1];
            o[2]             = c[2];
            // Black is the movies' background: the card shows through it.
            o[3] = c[0] == 0 && c[1] == 0 && c[2] == 0 ? 0 : 255;
        }
    }
    picture_slot_set(slot + 1, m.rgba.data(), sw, sh);
    m.has_frame = true;
}

void card_movie_close(int32_t slot) {
    if (!valid_slot(slot)) {
        return;
    }
    // The player is told before the reset below, which forgets that it held a movie.
    if (movies[slot].movie) {
        card_movie_dropped.raise({slot});
    }
    movies[slot] = CardMovie{};
}

void card_movies_close_all() {
    for (int32_t slot = 0; slot < kCardMovieSlots; ++slot) {
        card_movie_close(slot);
    }
}

CardMovieState card_movie_state(int32_t slot) {
    if (!valid_slot(slot)) {
        return {};
    }
    const CardMovie& m = movies[slot];
    return {m.opened, m.movie, m.has_frame, m.width, m.height, m.movie ? m.frame : 0};
}

void card_frame(int32_t row, bool hovered, bool entered, float fade) {
    if (row < 0 || row >= kCampaignEpisodes) {
        return;
    }
    if (entered) {
        // The highlight plays from its start each time the pointer enters the card.
        card_movie_close(row + kCardHighlight);
    }
    card_movie_step(row);
    if (hovered || fade > 0) {
        card_movie_step(row + kCardHighlight);
    }
}

CardArtPlace card_art_place(float x, float y, float w, float h, const CardCrop& c) {
    const float cw = static_cast<float>(c.right - c.left), ch = static_cast<float>(c.bottom - c.top);
    float       s = cw > 0 && ch > 0 ? std::min(w / cw, h / ch) : 0;
    const float f = std::floor(s);
    // Whole-number scaling keeps the pixels square whenever it costs at most a fifth of the size.
    if (f >= 1 && f / s >= 0.8f) {
        s = f;
    }
    // The crop, not the whole picture, is centred and stands on the box's bottom. Crop 3, 3, 228,
    // 195 in a 450 x 400 box at 0, 0 has scale 2 and puts the picture at -6, 10.
    return {s, static_cast<int32_t>(std::lround(x + (w - s * cw) * 0.5f - c.left * s)),
            static_cast<int32_t>(std::lround(y + h - s * ch - c.top * s))};
}

void draw_card_art(float x, float y, float w, float h, const PortUiPaint& paint) {
    const int32_t row = static_cast<int32_t>(paint.flags);
    if (row < 0 || row >= kCampaignEpisodes) {
        return;
    }
    const CardMovie& idle = movies[row];
    // The highlight is placed from the idle picture, so without an idle frame neither is drawn.
    if (!idle.has_frame || idle.width <= 0 || idle.height <= 0) {
        return;
    }
    const CardArtPlace at = card_art_place(x, y, w, h, card_crop(row));
    const float        s  = at.scale;
    draw_picture_slot(static_cast<float>(at.x), static_cast<float>(at.y), stored_side(idle.width) * s,
                      stored_side(idle.height) * s, row + 1, PortColour{1, 1, 1, 1}, 0, false);
    const CardMovie& lit = movies[row + kCardHighlight];
    if (paint.value > 0 && lit.has_frame) {
        const float hx = static_cast<float>(at.x + std::lround((idle.width - lit.width) * s * 0.5f));
        const float hy = static_cast<float>(at.y + std::lround((idle.height - lit.height) * s * 0.5f));
        draw_picture_slot(hx, hy, stored_side(lit.width) * s, stored_side(lit.height) * s,
                          row + kCardHighlight + 1, PortColour{1, 1, 1, std::min(paint.value, 1.0f)}, 0,
                          false);
    }
}
