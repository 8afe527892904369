/*
 * Turns a mod's unit pictures into console frames and keeps the outcome for the console's loaders
 * and lookups. draw_mod_console_art gathers the entries and classic files, draw_console_art runs
 * one ConsoleArtRun over them, and use_console_art stores the result in drawn_art, which the
 * lookups at the end read. Within a run, files are placed first, then borrows are settled, then
 * the pictures are built, because each step reads the frame numbers left by the one before. The
 * result is swapped in whole, so the lookups describe the last drawing.
 */
#include "port/hd/port_modart_consoleart.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "port/base/port_alloc.h"
#include "port/base/port_log.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlookups.h"
#include "port/data/port_unitpictures.h"
#include "port/formats/port_formats.h"
#include "port/hd/port_hd_store.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

// From this type on, a unit without a map entry is shown through its classic look-alike rather
// than by its own number.
constexpr int32_t  kFirstNewType = 256;
constexpr int32_t  kBorrowPasses = 4;  // chains of up to four borrows settle
// Frame numbers fit 16 bits, so frame + step × kind keeps the kinds apart: frame 230 of kind 1 has
// key 65,766, and dividing by the step gives back kind 1.
constexpr uint32_t kKindKeyStep  = 65536;
const char* const  kKindNames[3] = {"an icon", "a wireframe", "a transport wireframe"};

// Reads a little-endian word, or 0 when the bytes end too early, so an empty classic file gives a
// count and size of 0 instead of a read past its end.
uint16_t word_at(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes.size() >= at + 2 ? static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8)) : 0;
}

// The part of an engine path inside the mod's folder: what follows the first backslash from the seventh
// character on (past "vqmod\" and the mod's id); the whole path when there is none.
std::string inside_mod(const std::string& path) {
    if (path.size() < 7) {
        return path;
    }
    const size_t slash = path.find('\\', 6);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One drawing, good for a single run(), which moves the result out. It keeps only a reference to
// the input, which must outlive it.
class ConsoleArtRun {
public:
    explicit ConsoleArtRun(const ModConsoleArtInput& in) : in_(in) {
        for (int32_t k = 0; k < kConsoleArtKinds; ++k) {
            const std::vector<uint8_t>& bytes = in.classic[static_cast<size_t>(k)];
            // The top bit of the first word is masked off and only the low 15 bits count frames:
            // 0x8005 gives 5.
            count_[k]                         = word_at(bytes, 0) & 0x7FFF;
            width_[k]                         = word_at(bytes, 2);
            height_[k]                        = word_at(bytes, 4);
        }
    }

    ModConsoleArtResult run() {
        // Without the classic files no picture is placed, but the borrows below are still settled,
        // since they need only frame numbers.
        const bool files = in_.classic_read;
        for (const PortModIconEntry& entry : in_.entries) {
            if (!files || entry.unit_type < 0 || entry.unit_type >= in_.unit_types) {
                continue;
            }
            for (int32_t k = 0; k < 3; ++k) {
                if (!entry.paths[static_cast<size_t>(k)].empty()) {
                    draw_file(entry, k);
                }
            }
        }
        // Each pass recomputes every borrow from the map as it stands. If 300 borrows from 301 and
        // 301 from 302, which has a file, pass one gives 300 the fallback frame of 301, then gives
        // 301 the right frame; pass two corrects 300. The fixed number of passes also ends a
        // circle of borrows.
        for (int pass = 0; pass < kBorrowPasses; ++pass) {
            for (const PortModIconEntry& entry : in_.entries) {
                if (entry.unit_type >= 0 && entry.unit_type < in_.unit_types) {
                    settle_borrows(entry);
                }
            }
        }
        for (int32_t k = 0; k < kConsoleArtKinds; ++k) {
            build_picture(k);
        }
        return std::move(out_);
    }

    /*
    ==========
    place_console_frame

    The frame as unit type u's in picture k: centred in the classic picture's box when asked; in place of
    frame u for a classic unit type the picture has a frame of (a later one for the same u replacing an
    earlier one), else appended after the classic frames. The map and the written set take its number.
    ==========
    */
    void place_console_frame(int32_t k, int32_t u, ConsoleFrame frame, bool centre) {
        if (centre) {
            // A half-size copy wider than the picture it goes into starts at its edge: the GRP's offsets are
            // unsigned bytes, so a negative one would put it far outside.
            frame.x = std::max(0, (width_[k] - frame.width) / 2);
            frame.y = std::max(0, (height_[k] - frame.height) / 2);
        }
        // An appended frame's number is taken before it is pushed: with 10 classic frames and two
        // already added, the next is 12. The order of added_ is therefore part of the numbering
        // and must not change afterwards.
        int32_t number = u;
        if (owns_frame(k, u)) {
            replaced_[k][u] = std::move(frame);
        } else {
            number = count_[k] + static_cast<int32_t>(added_[k].size());
            added_[k].push_back(std::move(frame));
        }
        PortModConsoleArt& art = out_.art[static_cast<size_t>(k)];
        art.frames[u]          = static_cast<uint16_t>(number);
        art.written.insert(static_cast<uint16_t>(number));
    }

private:
    int32_t frame_of(int32_t k, int32_t unit) const { return console_frame_of(out_, in_, k, unit); }

    // Frame u is unit type u's own only for a classic type: the icon picture holds more frames than there
    // are classic units (the techs', upgrades' and orders' icons follow them), which a new type's picture
    // must not take over.
    bool owns_frame(int32_t k, int32_t u) const { return u < count_[k] && u < in_.classic_units; }

    // A path counts even when its file failed to read, so such a unit gets no half-size transport
    // wireframe in its place.
    bool has_transport(const PortModIconEntry& entry) const {
        return !entry.paths[2].empty() || entry.borrows[2] >= 0;
    }

    void draw_file(const PortModIconEntry& entry, int32_t k) {
        const std::string&   path  = entry.paths[static_cast<size_t>(k)];
        // The tighter of the fixed limit and the classic picture's own size: a transport picture
        // 40 wide is still held to 32.
        const int32_t        box_w = std::min(kConsoleArtBoxLimit[k], width_[k]);
        const int32_t        box_h = std::min(kConsoleArtBoxLimit[k], height_[k]);
        ConsoleFrame         frame;
        std::vector<uint8_t> hd;
        // Transport wireframes have no HD copy, so no buffer is handed over for them. When the
        // read fails nothing is placed, and the unit keeps the frame it would have had without the
        // file.
        if (!in_.load(path, k, box_w, box_h, frame, k != kConsoleTransportFrame ? &hd : nullptr)) {
            in_.log("mods: " + inside_mod(path) + " does not read as " + kKindNames[k]);
            return;
        }
        const int32_t u = entry.unit_type;
        ConsoleFrame  half;
        if (k == kConsoleWireframe) {
            // Made before the frame is moved away below. Halves round up, so 5 pixels become 3 and
            // a side of 1 stays 1 rather than vanishing.
            half = shrink_index_picture(frame, (frame.width + 1) / 2, (frame.height + 1) / 2);
        }
        // The size is noted here because the frame is moved into its place on the next step, while
        // the HD entry still needs it.
        const int32_t w = frame.width;
        const int32_t h = frame.height;
        place_console_frame(k, u, std::move(frame), false);
        // Counts files only; the half-size copies made from a wireframe are not added.
        ++out_.drawn;
        if (k != kConsoleTransportFrame) {
            const int32_t s = in_.hd_scale;
            // The key asks frame_of for the number, so this must follow place_console_frame:
            // before it, a new type would still give its look-alike's frame.
            out_.hd.push_back(
                PortModUiInput{static_cast<uint32_t>(frame_of(k, u)) + kKindKeyStep * uint32_t(k), w * s,
                               h * s, std::move(hd)});
        }
        if (k == kConsoleWireframe) {
            if (owns_frame(kConsoleGroupFrame, u)) {
                // Passed as a copy, because the transport picture below may still need the same
                // half-size frame.
                place_console_frame(kConsoleGroupFrame, u, half, true);
            } else {
                out_.art[kConsoleGroupFrame].frames[u] =
                    static_cast<uint16_t>(frame_of(kConsoleWireframe, u));
            }
            if (!has_transport(entry)) {
                place_console_frame(kConsoleTransportFrame, u, std::move(half), true);
            }
        }
    }

    void settle_borrows(const PortModIconEntry& entry) {
        const int32_t u = entry.unit_type;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t r = entry.borrows[static_cast<size_t>(k)];
            if (r < 0) {
                continue;
            }
            // Overwrites whatever the unit had in this picture. A lender without art of its own
            // passes on its fallback: its classic look-alike, or its own number.
            out_.art[static_cast<size_t>(k)].frames[u] = static_cast<uint16_t>(frame_of(k, r));
            if (k == kConsoleWireframe) {
                out_.art[kConsoleGroupFrame].frames[u] =
                    static_cast<uint16_t>(frame_of(kConsoleGroupFrame, r));
                if (!has_transport(entry)) {
                    out_.art[kConsoleTransportFrame].frames[u] =
                        static_cast<uint16_t>(frame_of(kConsoleTransportFrame, r));
                }
            }
        }
    }

    // Leaves grp empty when the kind received no frames, which tells console_art_frames to keep
    // the classic ones. Map entries made by borrows remain in that case.
    void build_picture(int32_t k) {
        if (replaced_[k].empty() && added_[k].empty()) {
            return;
        }
        PortModConsoleArt&                        art = out_.art[static_cast<size_t>(k)];
        const std::optional<std::vector<uint8_t>> grp =
            build_console_grp(in_.classic[static_cast<size_t>(k)], replaced_[k], added_[k]);
        if (!grp.has_value()) {
            in_.log(std::string("mods: the console's ") + kConsoleArtFiles[k] +
                    " does not take the mod's frames; its classic frames are drawn");
            // Nothing of the mod's stays pointing into a picture that was not made.
            for (auto at = art.frames.begin(); at != art.frames.end();) {
                // Drops each unit whose number is among the written frames, borrowers included,
                // since they hold the same number. Entries pointing at classic frames stay valid
                // and are kept. erase returns the next position, so the loop must not advance
                // again.
                at = art.written.contains(at->second) ? art.frames.erase(at) : std::next(at);
            }
            art.written.clear();
            std::erase_if(out_.hd,
                          [k](const PortModUiInput& e) { return e.key / kKindKeyStep == uint32_t(k); });
            return;
        }
        art.grp = *grp;
    }

    const ModConsoleArtInput&       in_;
    ModConsoleArtResult             out_;
    int32_t                         count_[kConsoleArtKinds]  = {};
    int32_t                         width_[kConsoleArtKinds]  = {};
    int32_t                         height_[kConsoleArtKinds] = {};
    // Replacements are keyed by frame number, which equals the unit type; additions are numbered
    // by position after the classic frames.
    std::map<int32_t, ConsoleFrame> replaced_[kConsoleArtKinds];
    std::vector<ConsoleFrame>       added_[kConsoleArtKinds];
};

std::array<PortModConsoleArt, kConsoleArtKinds> drawn_art;

}  // namespace

int32_t console_frame_of(const ModConsoleArtResult& result, const ModConsoleArtInput& in, int32_t kind,
                         int32_t unit) {
    const std::map<int32_t, uint16_t>& map   = result.art[static_cast<size_t>(kind)].frames;
    const auto                         found = map.find(unit);
    if (found != map.end()) {
        return found->second;
    }
    // Also covers an input without a classic_look: a new type then falls through to its own
    // number.
    if (unit >= kFirstNewType && unit < in.unit_types && in.classic_look) {
        return in.classic_look(unit);
    }
    return unit;
}

ModConsoleArtResult draw_console_art(const ModConsoleArtInput& in) {
    return ConsoleArtRun(in).run();
}

namespace {

// Entries that only borrow do not count, as they need no classic picture to draw into.
bool some_file(const std::vector<PortModIconEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const PortModIconEntry& s) {
        return std::any_of(s.paths.begin(), s.paths.end(), [](const std::string& p) { return !p.empty(); });
    });
}

// The classic pictures as the data in use holds them; false, with its line logged, at the first that does
// not read.
bool read_classic_pictures(std::array<std::vector<uint8_t>, 4>& out) {
    for (int32_t k = 0; k < kConsoleArtKinds; ++k) {
        void*    block = nullptr;
        uint32_t size  = 0;
        // Three header words are read later, at bytes 0, 2 and 4, so fewer than 6 bytes count as
        // unreadable. A block that did load but is too short still has to be unloaded.
        if (kovel_file_load(kConsoleArtFiles[k], &block, &size, 0, nullptr) == 0 || block == nullptr ||
            size < 6) {
            if (block != nullptr) {
                kovel_file_unload(block);
            }
            log_printf(kModsLog,
                       "mods: the original's %s does not read; the mod's icons and wireframes are not drawn",
                       kConsoleArtFiles[k]);
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(block);
        out[static_cast<size_t>(k)].assign(bytes, bytes + size);
        kovel_file_unload(block);
    }
    return true;
}

}  // namespace

void draw_mod_console_art(bool with_mod) {
    ModConsoleArtInput in;
    in.unit_types    = mod_tables().row_counts[kModUnits];
    in.classic_units = mod_table_info(kModUnits).classic_rows;
    in.hd_scale      = hd_art_scale();
    in.classic_look  = [](int32_t unit) { return mod_unit_classic_type(unit); };
    in.load          = [](const std::string& path, int32_t kind, int32_t w, int32_t h, ConsoleFrame& out,
                 std::vector<uint8_t>* hd) { return load_console_picture(path, kind, w, h, out, hd); };
    in.log           = [](const std::string& line) { log_printf(kModsLog, "%s", line.c_str()); };
    if (with_mod) {
        for (const auto& [unit, pictures] : unit_pictures()) {
            PortModIconEntry entry;
            entry.unit_type = unit;
            for (int slot = 0; slot < kUnitPictureSlots; ++slot) {
                const std::optional<UnitPictureSource> source =
                    unit_picture_source(unit, slot, in.unit_types);
                if (source.has_value()) {
                    entry.paths[static_cast<size_t>(slot)]   = source->path;
                    entry.borrows[static_cast<size_t>(slot)] = source->unit_type;
                }
            }
            in.entries.push_back(std::move(entry));
        }
    }
    // The classic files are loaded only when some entry names a file. With borrows alone
    // classic_read stays false, and the run still fills the frame maps.
    in.classic_read            = some_file(in.entries) && read_classic_pictures(in.classic);
    ModConsoleArtResult result = draw_console_art(in);
    // Taken before the result is moved into use_console_art.
    const int32_t       drawn  = result.drawn;
    use_console_art(std::move(result));
    if (with_mod) {
        // A build or train button without an icon of its own shows its unit's frame.
        const std::map<int32_t, uint16_t>& icons = drawn_art[kConsoleIcon].frames;
        for (PortModCard& card : mod_tables().cards.cards) {
            if (card.icon_follows_unit == 0 || card.unit == 0xFFFF) {
                continue;
            }
            const auto found = icons.find(card.unit);
            // The same fallback order as console_frame_of: the drawn frame, then a new type's
            // classic look-alike, then the unit's own number.
            card.icon        = found != icons.end() ? found->second
                               : card.unit >= kFirstNewType && card.unit < in.unit_types
                                   ? static_cast<uint16_t>(mod_unit_classic_type(card.unit))
                                   : card.unit;
        }
    }
    if (drawn > 0) {
        log_printf(kModsLog, "mods: %d icons and wireframes of the mod's drawn in the console", drawn);
    }
}

void use_console_art(ModConsoleArtResult result) {
    drawn_art = std::move(result.art);
    // Only the art member was moved out above, so the HD pictures are still whole here.
    build_mod_icon_atlas(result.hd);
}

// A kind out of range gets an empty picture that lives as long as the program, so the lookups
// below need no check of their own.
const PortModConsoleArt& mod_console_art(int32_t kind) {
    static const PortModConsoleArt none;
    return kind >= 0 && kind < kConsoleArtKinds ? drawn_art[static_cast<size_t>(kind)] : none;
}

bool console_art_frame_is_mod(int32_t kind, int32_t frame) {
    // The range is checked before the cast, which would otherwise wrap 65,541 to frame 5.
    return frame >= 0 && frame <= 0xFFFF &&
           mod_console_art(kind).written.contains(static_cast<uint16_t>(frame));
}

int32_t console_art_unit_frame(int32_t kind, int32_t unit) {
    const std::map<int32_t, uint16_t>& map   = mod_console_art(kind).frames;
    const auto                         found = map.find(unit);
    return found != map.end() ? found->second : -1;
}

// Takes over classic_frames only on success: every early return hands the same pointer back
// unfreed, and the caller keeps using whichever pointer it receives.
void* console_art_frames(int32_t kind, void* classic_frames) {
    const std::vector<uint8_t>& bytes = mod_console_art(kind).grp;
    if (bytes.empty() || bytes.size() > KOVEL_MAX_BLOCK) {
        return classic_frames;
    }
    void* block = kovel_alloc(static_cast<uint32_t>(bytes.size()), "port_modart_consoleart.cpp", __LINE__, 0);
    if (block == nullptr) {
        return classic_frames;
    }
    std::memcpy(block, bytes.data(), bytes.size());
    void* widened = widen_grp(block, true);
    // Getting the same block back is treated as a failed widening: the copy is freed and the
    // classic frames stay.
    if (widened == block) {
        kovel_free(block, "port_modart_consoleart.cpp", __LINE__, 0);
        return classic_frames;
    }
    // Freed only once the widened frames exist, so a failure never leaves the console without a
    // picture.
    if (classic_frames != nullptr) {
        kovel_free(classic_frames, "port_modart_consoleart.cpp", __LINE__, 0);
    }
    return widened;
}
