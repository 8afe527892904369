#include "port/video/port_notes_clip.h"

#include <cstring>
#include <string>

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

struct NotesClip {
    std::string    name;
    plat::SysFile* file  = nullptr;
    SmackerMovie*  movie = nullptr;
};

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
    if (clip->movie == nullptr) {
        plat::close_file(clip->file);
        clip->file = nullptr;
        *message   = translate_format("Does not play: {0}", {clip->name});
        return false;
    }
    return true;
}

void close_movie(NotesClip* clip) {
    smacker_close(clip->movie);
    clip->movie = nullptr;
    if (clip->file != nullptr) {
        plat::close_file(clip->file);
        clip->file = nullptr;
    }
}

void* open_clip(const char* name, int32_t* width, int32_t* height, std::string* message) {
    auto* clip = new NotesClip;
    clip->name = name != nullptr ? name : "";
    if (!open_movie(clip, message)) {
        delete clip;
        return nullptr;
    }
    *width  = static_cast<int32_t>(smacker_width(clip->movie));
    *height = static_cast<int32_t>(smacker_height(clip->movie));
    return clip;
}

bool clip_frame(void* handle, bool shown, uint8_t* pixels, uint8_t* palette) {
    auto* clip = static_cast<NotesClip*>(handle);
    if (clip->movie == nullptr || (shown && smacker_wait(clip->movie))) {
        return false;
    }
    const uint32_t width = smacker_width(clip->movie);
    smacker_to_buffer(clip->movie, 0, 0, width, pixels);
    smacker_do_frame(clip->movie);
    std::memcpy(palette, smacker_palette(clip->movie), 768);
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

void close_clip(void* handle) {
    auto* clip = static_cast<NotesClip*>(handle);
    close_movie(clip);
    delete clip;
}

}  // namespace

void use_notes_clips() {
    notes_clip_hooks.open  = &open_clip;
    notes_clip_hooks.frame = &clip_frame;
    notes_clip_dropped.listen(NotesClipDroppedPlace::video,
                              [](const NotesClipDropped& e, void*) { close_clip(e.clip); });
}
