// The HD art store: drawing code on the main thread asks for a piece of art by kind and index on every
// frame it wants it; the first request queues the piece for one loader thread, and every request answers
// null until the piece is loaded, then the loaded art for the rest of the run. A piece that cannot be read
// is marked missing once and never asked for again; its caller draws the classic art in its place. The
// main thread never reads or decodes a file: a request is one lock, a state check and at most one append.
//
// Art ids form one space: images 0 to 998, tilesets 999 to 1006, consoles 1007 to 1010, console contents
// 1011 to 1019. A state moves only from not asked to asked (a request) and from asked to loaded or missing
// (the loader); loaded art is never freed or changed while the store lives, so callers keep the pointer.
//
// The loader holds the lock only to take an id and to publish a result; publishing under the lock makes the
// art's contents visible before its state says loaded. Unlike a detached loader, the store's loader is
// stopped and joined when the store goes (for the program's store, in an exit callback), so it never runs
// while the program's statics are torn down.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "port/hd/port_hd_anim.h"
#include "port/hd/port_hd_art.h"
#include "port/hd/port_hd_source.h"

inline constexpr int32_t kHdFirstTilesetId  = 999;
inline constexpr int32_t kHdFirstConsoleId  = 1007;
inline constexpr int32_t kHdFirstContentsId = 1011;
inline constexpr int32_t kHdArtIds          = 1020;

enum PortHdArtState : int32_t {
    kHdArtNotAsked = 0,
    kHdArtAsked    = 1,
    kHdArtLoaded   = 2,
    kHdArtMissing  = 3,
};

// hd_scale_from_text
// The scale a `VANTRELL_HD_SCALE` value asks for: 4 when it begins with "4", otherwise (none, empty or
// anything else) 2.
int32_t hd_scale_from_text(const char* text);

// hd_art_scale
// The level of HD art the program reads, from `VANTRELL_HD_SCALE`, read once on the first call.
int32_t hd_art_scale();

class PortHdArtStore {
public:
    // `available` tells whether the storage is open now; it is asked on the first call and again on every
    // later call until it says yes.
    PortHdArtStore(PortHdSource source, std::function<bool()> available, int32_t scale);
    ~PortHdArtStore();  // stops the loader after the piece it is reading, and joins it
    PortHdArtStore(const PortHdArtStore&)            = delete;
    PortHdArtStore& operator=(const PortHdArtStore&) = delete;

    // open
    // Opens the store when the storage is available (starting the loader once) and answers whether it is
    // open.
    bool open();

    const PortHdAnim*            request_image(int32_t image);
    const PortHdTilesetArt*      request_tileset(int32_t tileset);
    const PortHdConsoleArt*      request_console(int32_t console);
    const PortHdConsoleContents* request_console_contents(int32_t kind);

    int32_t        scale() const { return scale_; }
    PortHdArtState state_of(int32_t id) const;
    size_t         queued() const;  // ids waiting for the loader
    // stop
    // Asks the loader to end after the piece it is reading and joins it; later requests still answer the
    // art that was loaded. Idempotent.
    void stop();

private:
    // The id's state after queueing it when it was not asked yet; whether the kind's entry may be answered.
    bool ask(int32_t id);
    void run_loader();

    PortHdSource          source_;
    std::function<bool()> available_;
    int32_t               scale_;

    std::mutex open_lock_;  // the opening's flags; never held with lock_
    bool       tried_   = false;
    bool       open_    = false;
    bool       started_ = false;

    mutable std::mutex                                                  lock_;
    std::condition_variable                                             wake_;
    bool                                                                stopping_ = false;
    std::array<PortHdArtState, kHdArtIds>                               states_   = {};
    std::deque<int32_t>                                                 queue_;
    std::array<std::unique_ptr<PortHdAnim>, kHdImages>                  images_;
    std::array<std::unique_ptr<PortHdTilesetArt>, kHdTilesets>          tilesets_;
    std::array<std::unique_ptr<PortHdConsoleArt>, kHdConsoles>          consoles_;
    std::array<std::unique_ptr<PortHdConsoleContents>, kHdContentKinds> contents_;
    PortHdBorrowTable                                                   borrow_ = {};  // the loader's own
    std::thread                                                         loader_;
};

// The program's store, over the Vividset storage, made on first use; its loader is stopped at exit.
PortHdArtStore& program_hd_art_store();

bool                         open_hd_art_store();
bool                         hd_art_available();
const PortHdAnim*            request_hd_image(int32_t image);
const PortHdTilesetArt*      request_hd_tileset(int32_t tileset);
const PortHdConsoleArt*      request_hd_console(int32_t console);
const PortHdConsoleContents* request_hd_console_contents(int32_t kind);
