/*
 * Plays the clip that the notes choose, one at a time and in a loop, by answering three events. A
 * choice closes the old clip, opens the new one and reports its size or the reason for refusal;
 * each layout event decodes at most one frame and hands over its pixels and palette; a drop closes
 * the clip. The handlers share `chosen`, which owns the clip with its file and movie.
 */
#include "port/video/port_notes_clip.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_notes.h"
#include "port/video/port_smacker.h"

namespace {

// The player's own open flag for a clip shown without its sound track's device.
constexpr uint32_t kClipOpenFlags = 4096;

// The name is kept as a copy because each loop opens the file anew by it.
struct NotesClip {
    std::string          name;
    plat::SysFile*       file  = nullptr;
    SmackerMovie*        movie = nullptr;
    std::vector<uint8_t> pixels;  // the frame's palette indexes, width x height
};

// The clip the notes chose, until they drop it: they show one at a time.
NotesClip* chosen = nullptr;

bool open_movie(NotesClip* clip, std::string* message) {
    void* file = nullptr;
    if (kovel_file_open_ex(nullptr, clip->name.c_str(), KOVEL_OPEN_LOOSE | KOVEL_OPEN_SYSTEM_HANDLE, &file) ==
        0) {
        *message = translate_format("Not in this install: {0}", {clip->name});
        front_log("notes: no %s\n", clip->name.c_str());
        return false;
    }
    clip->file  = static_cast<plat::SysFile*>(file);
    clip->movie = smacker_open_file(clip->file, kClipOpenFlags);
    // The file was opened here, so it is closed here when no movie takes it up.
    if (clip->movie == nullptr) {
        plat::close_file(clip->file);
        clip->file = nullptr;
        *message   = translate_format("Does not play: {0}", {clip->name});
        return false;
    }
    return true;
}

void close_movie(NotesClip* clip) {
    // The movie plays from the file, so it goes first and the file after it.
    smacker_close(clip->movie);
    clip->movie = nullptr;
    if (clip->file != nullptr) {
        plat::close_file(clip->file);
        clip->file = nullptr;
    }
}

NotesClip* open_clip(const char* name, std::string* message) {
    auto* clip = new NotesClip;
    clip->name = name != nullptr ? name : "";
    if (!open_movie(clip, message)) {
        delete clip;
        return nullptr;
    }
    return clip;
}

// The next frame into the clip's buffer when it is due, or when none is shown yet; false while not due.
bool clip_frame(NotesClip* clip, bool shown, uint8_t* palette) {
    // The wait is asked only once a frame is shown, so the first one comes without delay. A clip
    // whose reopening failed has no movie and gives no more frames.
    if (clip->movie == nullptr || (shown && smacker_wait(clip->movie))) {
        return false;
    }
    const uint32_t width = smacker_width(clip->movie);
    clip->pixels.resize(static_cast<size_t>(width) * smacker_height(clip->movie));
    // The target buffer must be set before the frame is decoded into it.
    smacker_to_buffer(clip->movie, 0, 0, width, clip->pixels.data());
    smacker_do_frame(clip->movie);
    // Copied out now, since the movie that holds the palette may be closed just below.
    std::memcpy(palette, smacker_palette(clip->movie), 768);
    // The index counts from 0: of 100 frames, 99 is the last. The pixels belong to the clip, so
    // the decoded frame outlives the reopening.
    if (movie_frame_index(clip->movie) + 1 >= movie_frame_count(clip->movie)) {
        // clips loop: from the start again
        close_movie(clip);
        std::string message;
        open_movie(clip, &message);
    } else {
        smacker_next_frame(clip->movie);
    }
    return true;
}

void close_chosen() {
    if (chosen != nullptr) {
        close_movie(chosen);
        delete chosen;
        chosen = nullptr;
    }
}

}  // namespace

void use_notes_clips() {
    notes_clip_chosen.listen(NotesClipChosenPlace::video, [](const NotesClipChosen& e, void*) {
        // The old clip goes first, so after a refusal none is chosen.
        close_chosen();
        std::string message;
        NotesClip*  clip = open_clip(e.file, &message);
        if (clip == nullptr) {
            notes_clip_refused(message);
            return;
        }
        chosen = clip;
        notes_clip_opened(static_cast<int32_t>(smacker_width(clip->movie)),
                          static_cast<int32_t>(smacker_height(clip->movie)));
    });
    notes_clip_laid_out.listen(NotesClipLaidOutPlace::video, [](const NotesClipLaidOut& e, void*) {
        uint8_t palette[768];
        if (chosen != nullptr && clip_frame(chosen, e.shown, palette)) {
            notes_clip_decoded(chosen->pixels.data(), palette);
        }
    });
    notes_clip_dropped.listen(NotesClipDroppedPlace::video,
                              [](const NotesClipDropped&, void*) { close_chosen(); });
}
