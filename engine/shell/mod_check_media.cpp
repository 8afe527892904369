// The mod checker's reach into this build's loaders and decoders.
#include "engine/shell/mod_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dialogs/cinematic.h"
#include "engine/menus/glue.h"
#include "engine/shell/mod_data.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/group.h"
#include "port/base/port_alloc.h"
#include "port/data/port_picture.h"
#include "port/formats/port_mod_summary.h"
#include "port/sound/port_audiodecode.h"
#include "port/video/port_sysdecoders.h"
#include "port/video/port_webmplayer.h"
#include "port/video/port_yuv.h"

// True says only that the image tables were read: load_mod_data returns nothing, and a mod that
// does not load leaves its reason in the mod tables' error. The images come first because the mod
// data is laid over them.
bool load_check_data(std::string& error) {
    if (!load_image_tables(load_game_file_bytes, nullptr,
                           is_expansion_installed() ? kImageIdsWithExpansion : kImageIdsWithoutExpansion,
                           &error)) {
        return false;
    }
    load_mod_data();
    return true;
}

bool sound_file_decodes(const std::string& game_path) {
    uint32_t length = 0;
    void*    sound  = load_replacement_sound(game_path.c_str(), &length);
    if (sound == nullptr) {
        return false;
    }
    // Only the length is needed from here on, so the buffer is given back before the test; a sound
    // that decodes to zero bytes counts as a failure.
    kovel_free(sound, __FILE__, __LINE__, 0);
    return length != 0;
}

bool probe_video_bytes(const uint8_t* bytes, uint64_t length, ModCheckVideoProbe& out) {
    VideoProbeInfo info;
    if (!video_probe(bytes, length, info)) {
        return false;
    }
    // Filled by position, so this order must match the fields of ModCheckVideoProbe; a failed
    // probe leaves out untouched.
    out = {info.video_codec, info.sound_codec, info.width, info.height, info.frame_count};
    return true;
}

ModCheckVideoDecode decode_video_bytes(const uint8_t* bytes, uint64_t length) {
    ModCheckVideoDecode out;
    WebmPlayer*         player = webm_player_open(bytes, length);
    if (player == nullptr) {
        return out;
    }
    out.opened = true;
    YuvPicture picture;
    // A first frame that fails does not end the check: the sound is still tried.
    if (webm_player_decode_yuv(player, 0, picture)) {
        out.first_frame = true;
        out.bit_depth   = picture.bit_depth;
    }
    uint64_t frames   = 0;
    int32_t  rate     = 0;
    int32_t  channels = 0;
    // The && makes the call fill frames before it is compared. Only the yes or no is kept, so no
    // sound pointer outlives the player closed next.
    out.sound         = webm_player_sound(player, frames, rate, channels) != nullptr && frames > 0;
    webm_player_close(player);
    return out;
}

std::string video_decoder_needs(const std::string& codec) {
    if (codec == "H.264") {
        return mf_video_package_hint(kVideoCodecH264);
    }
    return codec == "H.265" ? mf_video_package_hint(kVideoCodecH265) : std::string();
}

// The library's name of the hints ("libavcodec59 with its AAC decoder"): what this build decodes through.
std::string system_decoders_text() {
    const std::string hint = mf_sound_package_hint();
    // Cut at the first space, the example above gives "libavcodec59"; without a space, find
    // returns npos and the whole hint is kept.
    return hint.substr(0, hint.find(' '));
}

bool picture_decodes(const uint8_t* bytes, uint64_t length, const std::string& path, std::string& error) {
    std::vector<uint8_t> pixels;
    int32_t              width  = 0;
    int32_t              height = 0;
    return decode_picture(bytes, length, path, pixels, width, height, error);
}
