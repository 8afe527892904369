#include "port/video/port_card_movie_clip.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_front_campaign_movies.h"
#include "port/video/port_moviewebm.h"
#include "port/video/port_smacker.h"

namespace {

// The player's own open flag for a movie shown without its sound track's device.
constexpr uint32_t kCardOpenFlags = 0x1000;

struct CardClip {
    plat::SysFile*       file  = nullptr;  // none for a movie made from its video form
    SmackerMovie*        movie = nullptr;
    std::vector<uint8_t> pixels;  // the frame's palette indexes, width x height
};

// Each card slot's movie, from its choice until the cards drop it.
CardClip* clips[kCardMovieSlots] = {};

bool valid_slot(int32_t slot) {
    return slot >= 0 && slot < kCardMovieSlots;
}

// The movie's video-file form from the archives, read whole; null when there is none or it does not play.
SmackerMovie* open_video_form(const std::string& name) {
    const std::string webm = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + ".webm";
    void*             out  = nullptr;
    if (kovel_file_open_ex(nullptr, webm.c_str(), 0, &out) == 0 || out == nullptr) {
        return nullptr;
    }
    auto*          file = static_cast<KovelFile*>(out);
    uint32_t       high = 0;
    const uint32_t low  = kovel_file_size(file, &high);
    // A size that cannot be told counts as none; one beyond the cap is not read, so a damaged file cannot
    // claim the memory.
    const uint64_t size  = low == 0xFFFFFFFFu ? 0 : (uint64_t{high} << 32 | low);
    SmackerMovie*  movie = nullptr;
    if (size > 0 && size <= kCardMovieMaxVideoBytes) {
        std::vector<uint8_t> bytes(size);
        uint32_t             read = 0;
        if (kovel_file_read(file, bytes.data(), static_cast<uint32_t>(size), &read, nullptr) != 0 &&
            read == size) {
            movie = movie_from_webm_8bit(bytes.data(), size, kCardOpenFlags, nullptr);
        }
    }
    kovel_file_close(file);
    return movie;
}

void close_clip(CardClip* clip) {
    if (clip == nullptr) {
        return;
    }
    smacker_close(clip->movie);
    if (clip->file != nullptr) {
        plat::close_file(clip->file);
    }
    delete clip;
}

CardClip* open_clip(const char* name, int32_t* width, int32_t* height, bool* found) {
    auto* clip = new CardClip;
    void* out  = nullptr;
    if (kovel_file_open_ex(nullptr, name, KOVEL_OPEN_LOOSE | KOVEL_OPEN_SYSTEM_HANDLE, &out) != 0 &&
        out != nullptr) {
        *found      = true;
        clip->file  = static_cast<plat::SysFile*>(out);
        clip->movie = smacker_open_file(clip->file, kCardOpenFlags);
    } else {
        clip->movie = open_video_form(name);
        *found      = clip->movie != nullptr;
    }
    const uint32_t w         = clip->movie != nullptr ? smacker_width(clip->movie) : 0;
    const uint32_t h         = clip->movie != nullptr ? smacker_height(clip->movie) : 0;
    const bool     too_large = w > uint32_t{kCardMovieMaxSide} || h > uint32_t{kCardMovieMaxSide};
    if (w == 0 || h == 0 || too_large) {
        // A picture beyond the cap is told like a missing movie: the file is there but cannot be shown.
        *found = *found && !too_large;
        close_clip(clip);
        return nullptr;
    }
    *width  = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    clip->pixels.assign(static_cast<size_t>(w) * h, 0);
    return clip;
}

// The next frame into the clip's buffer when it is due, or when none is shown yet; false while not due.
bool clip_frame(CardClip* clip, bool shown, uint8_t* palette, int32_t* next) {
    if (shown && smacker_wait(clip->movie)) {
        return false;
    }
    smacker_to_buffer(clip->movie, 0, 0, smacker_width(clip->movie), clip->pixels.data());
    smacker_do_frame(clip->movie);
    std::copy_n(smacker_palette(clip->movie), 768, palette);
    // Past its last frame the player starts the movie over.
    smacker_next_frame(clip->movie);
    *next = static_cast<int32_t>(movie_frame_index(clip->movie));
    return true;
}

}  // namespace

void use_card_movie_clips() {
    card_movie_chosen.listen(CardMovieChosenPlace::video, [](const CardMovieChosen& e, void*) {
        if (!valid_slot(e.slot)) {
            return;
        }
        close_clip(clips[e.slot]);
        int32_t width = 0, height = 0;
        bool    found = false;
        clips[e.slot] = open_clip(e.name, &width, &height, &found);
        if (clips[e.slot] != nullptr) {
            card_movie_opened(e.slot, width, height);
        } else if (!found) {
            card_movie_not_found(e.slot);
        }
    });
    card_movie_stepped.listen(CardMovieSteppedPlace::video, [](const CardMovieStepped& e, void*) {
        uint8_t palette[768];
        int32_t next = 0;
        if (valid_slot(e.slot) && clips[e.slot] != nullptr &&
            clip_frame(clips[e.slot], e.shown, palette, &next)) {
            card_movie_decoded(e.slot, clips[e.slot]->pixels.data(), palette, next);
        }
    });
    card_movie_dropped.listen(CardMovieDroppedPlace::video, [](const CardMovieDropped& e, void*) {
        if (valid_slot(e.slot)) {
            close_clip(clips[e.slot]);
            clips[e.slot] = nullptr;
        }
    });
}
