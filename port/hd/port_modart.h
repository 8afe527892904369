// A mod's HD art: picture sheets cut into HD images, and the store that builds them on one builder thread.
//
// A mod image with a sheet is drawn by the HD renderer like a built-in HD image: `cut_mod_sheet` picks the
// sheet's level that suits the HD art scale, rescales its cells to that scale, crops each to its visible
// pixels, packs the frames into one RGBA picture and, with a team layer, takes team colour out of the colour
// into a one-byte mask. The store keeps one entry per image (its job, its state, its built image); the
// renderer's first request queues the image and the builder cuts it without the store's lock held, so a
// request never waits for a build. Until an image is built, and for good when its build fails, the renderer
// draws the classic frames the mod loader made from the same sheet.
//
// A built image is never changed once published and is freed only by set_mod_art_enabled, which the main
// thread calls, so the renderer reads it without the lock. A job replaced while it is being built is known
// by its generation: the old build's result is dropped. The store also publishes the atlas of the mod's
// command icons and wireframes, handed out by shared reference so that a replaced atlas stays drawable.
//
// The program's store is never destroyed (what it handed out stays valid to the end of the process); its
// builder is stopped and joined by an exit callback, so it never runs while the program's statics go.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/formats/port_modsheet.h"
#include "port/hd/port_hd_anim.h"

inline constexpr int32_t  kModArtCanvasMost  = 32767;      // a frame box side, at the HD scale
inline constexpr int32_t  kModArtAtlasSide   = 16384;      // the largest side of one image's picture
inline constexpr int64_t  kModArtAtlasPixels = 67108864;   // and its pixels
inline constexpr uint64_t kModArtPartCap     = 536870912;  // 512 MiB, a part file read whole

// One frame of a sheet at the HD scale: its crop inside the rescaled cell, its pixels (4 bytes a pixel,
// rows of width) and, with a team layer, the crop of the team picture in the same form.
struct PortModSheetCrop {
    int32_t              x      = 0;
    int32_t              y      = 0;
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> colour;
    std::vector<uint8_t> team;
};

/*
==========
cut_mod_sheet

The job's sheet as one HD image at the scale (the program's HD art scale unless a test gives one), or null
with the reason in `error`, written to follow "its sheet ". Reads the job's part files and nothing shared;
logs one line on success. A sheet whose pictures cannot be allocated fails the image, not the program.
==========
*/
std::unique_ptr<PortHdAnim> cut_mod_sheet(const PortModSheetJob& job, int32_t image_id, std::string& error);
std::unique_ptr<PortHdAnim> cut_mod_sheet(const PortModSheetJob& job, int32_t image_id, std::string& error,
                                          int32_t scale);

// scale_cell_picture: RGBA pixels of a cell at scale `from` rescaled to scale `to`: each pixel repeated
// to / gcd times a side, then each from / gcd square shrunk to one pixel with alpha-weighted colour.
std::vector<uint8_t> scale_cell_picture(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                                        int32_t from, int32_t to);

// estimate_team_hue: the hue in which the crops paint team colour (its largest channel 1), from their
// strongly team pixels; (1, 3/13, 3/13) when none is.
std::array<float, 3> estimate_team_hue(const std::vector<PortModSheetCrop>& crops);

// split_team_layer: takes the team colour of hue `hue` out of `count` colour pixels (in place, alpha kept)
// by their team pixels, greying it by the team colours' peak, and writes one mask byte a pixel.
void split_team_layer(uint8_t* colour, const uint8_t* team, uint8_t* mask, size_t count,
                      const std::array<float, 3>& hue, int32_t peak);

// --- the icon and wireframe atlas -------------------------------------------------------------------------

inline constexpr int32_t kModUiWidth     = 1024;
inline constexpr int32_t kModUiWidest    = 1022;  // an entry with its clear pixel on each side
inline constexpr int32_t kModUiIconKind  = 0;
inline constexpr int32_t kModUiFrameKind = 1;  // a wireframe

// One icon or wireframe to pack: key = kind << 16 | its frame number in the console picture.
struct PortModUiInput {
    uint32_t             key    = 0;
    int32_t              width  = 0;
    int32_t              height = 0;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel, rows of width
};

struct PortModUiEntry {
    int32_t x      = 0;
    int32_t y      = 0;
    int32_t width  = 0;
    int32_t height = 0;
};

// The published atlas: format 8, 1024 pixels wide, rows of 4096 bytes, zero where no entry stands.
struct PortModUi {
    int32_t                            format = kHdTextureRgba8;
    int32_t                            width  = kModUiWidth;
    int32_t                            height = 0;
    std::vector<uint8_t>               pixels;
    std::map<uint32_t, PortModUiEntry> places;
    uint32_t                           serial = 0;
};

// pack_mod_icon_atlas: the entries packed in rows (one clear pixel around each), or null when the rows pass
// 16,384; an entry wider than 1,022 pixels, or whose pixels are short, is left out. Lines for the log go to
// `log`.
std::shared_ptr<PortModUi> pack_mod_icon_atlas(const std::vector<PortModUiInput>& entries, int32_t scale,
                                               const std::function<void(const std::string&)>& log);

// --- the store
// -----------------------------------------------------------------------------------------------

enum PortModArtState : int32_t {
    kModArtRegistered = 0,
    kModArtBuilding   = 1,  // queued, or being cut
    kModArtBuilt      = 2,
    kModArtFailed     = 3,   // drawn from its classic frames
    kModArtNone       = -1,  // no entry
};

class PortModArtStore {
public:
    using Cut = std::function<std::unique_ptr<PortHdAnim>(const PortModSheetJob& job, int32_t image_id,
                                                          std::string& error)>;
    using Log = std::function<void(const std::string& line)>;

    PortModArtStore(Cut cut, Log log);
    ~PortModArtStore();  // stops the builder after the sheet it is cutting, and joins it
    PortModArtStore(const PortModArtStore&)            = delete;
    PortModArtStore& operator=(const PortModArtStore&) = delete;

    // set_mod_image_job: the image's entry (its built image retired) replaced by a new one of the job, or
    // removed when there is no job or it has no level.
    void set_mod_image_job(int32_t image_id, const PortModSheetJob* job);
    // clear_mod_image_jobs: every entry removed as set_mod_image_job with none removes one.
    void clear_mod_image_jobs();
    // get_mod_image: the built image while mod art is on, else null; the first request of a registered
    // image queues it (starting the builder once). Valid until the next set_mod_art_enabled.
    const PortHdAnim* get_mod_image(int32_t image_id);
    // set_mod_art_enabled: mod art on or off; raises the change count and frees the retired images.
    void     set_mod_art_enabled(bool on);
    uint32_t mod_art_change_count() const;
    bool     mod_art_active() const;

    // build_mod_icon_atlas: packs the entries on the calling thread and publishes the atlas (none for an
    // empty list or one too high).
    void build_mod_icon_atlas(const std::vector<PortModUiInput>& entries, int32_t scale);
    std::shared_ptr<const PortModUi> get_mod_ui() const;
    bool                             mod_ui_has(int32_t kind, int32_t number) const;

    PortModArtState state_of(int32_t image_id) const;
    size_t          queued() const;
    size_t          retired() const;
    // stop: the builder ends after the sheet it is cutting and is joined; later requests queue but nothing
    // builds. Idempotent.
    void stop();

private:
    struct Entry {
        PortModSheetJob             job;
        PortModArtState             state = kModArtRegistered;
        std::unique_ptr<PortHdAnim> result;
        uint32_t                    generation = 0;
    };

    void retire(std::map<int32_t, Entry>::iterator at);
    void run_builder();

    Cut cut_;
    Log log_;

    mutable std::mutex                       lock_;
    std::condition_variable                  wake_;
    std::map<int32_t, Entry>                 jobs_;
    std::deque<std::pair<int32_t, uint32_t>> queue_;
    bool                                     started_     = false;
    bool                                     stopping_    = false;
    bool                                     enabled_     = false;
    uint32_t                                 changes_     = 0;
    uint32_t                                 serials_     = 0;
    uint32_t                                 generations_ = 0;
    std::vector<std::unique_ptr<PortHdAnim>> retired_;
    std::shared_ptr<const PortModUi>         atlas_;
    std::thread                              builder_;
};

// The program's store: sheets cut at the program's HD art scale, lines to "vantrell_modart.log".
PortModArtStore& program_mod_art_store();

// The program store's calls, as the mod loader, the image reader, the renderer and the console use them.
void                             set_mod_image_job(int32_t image_id, const PortModSheetJob* job);
void                             clear_mod_image_jobs();
const PortHdAnim*                get_mod_image(int32_t image_id);
void                             set_mod_art_enabled(bool on);
uint32_t                         mod_art_change_count();
bool                             mod_art_active();
void                             build_mod_icon_atlas(const std::vector<PortModUiInput>& entries);
std::shared_ptr<const PortModUi> get_mod_ui();
bool                             mod_ui_has(int32_t kind, int32_t number);
