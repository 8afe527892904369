/*
 * Turns requests for art into ids queued for one worker thread, which loads them for later
 * requests to find. A request checks its index, goes through ask, which opens the store on demand
 * and queues a new id, then reads its kind's table. run_loader takes ids in the order they were
 * asked and stores each result with its final state. open_lock_ covers opening; lock_ covers the
 * states, queue and tables.
 */
#include "port/hd/port_hd_store.h"

#include <cstdlib>

int32_t hd_scale_from_text(const char* text) {
    return text != nullptr && text[0] == '4' ? 4 : 2;
}

int32_t hd_art_scale() {
    // A function-local static: two threads making the first call still read the variable once.
    static const int32_t scale = hd_scale_from_text(std::getenv("VANTRELL_HD_SCALE"));
    return scale;
}

PortHdArtStore::PortHdArtStore(PortHdSource source, std::function<bool()> available, int32_t scale)
    : source_(std::move(source)), available_(std::move(available)), scale_(scale) {
    states_.fill(kHdArtNotAsked);
}

PortHdArtStore::~PortHdArtStore() {
    stop();
}

void PortHdArtStore::stop() {
    {
        // Set under the lock so the loader cannot test the flag, miss the notify and then sleep
        // on, which would hang the join.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (loader_.joinable()) {
        loader_.join();
    }
}

// available_ runs with open_lock_ held, so it must not call open or a request on this store: the
// mutex is not recursive.
bool PortHdArtStore::open() {
    std::lock_guard<std::mutex> hold(open_lock_);
    if (open_) {
        return true;
    }
    const bool first = !tried_;
    tried_           = true;
    open_            = available_ && available_();
    // Requests retry while the storage is closed, so failure is logged on the first try only; a
    // later success still gets its line.
    if (first) {
        hd_logf(source_,
                open_ ? "hd: Vividset's storage is open, art at %dx" : "hd: no Vividset install (%dx asked)",
                scale_);
    } else if (open_) {
        hd_logf(source_, "hd: Vividset's storage is open now, art at %dx", scale_);
    }
    if (open_ && !started_) {
        started_ = true;
        loader_  = std::thread([this] { run_loader(); });
    }
    return open_;
}

// The id must already be in range, since states_ is indexed unchecked. The state changes in the
// same hold as the append, so no id is queued twice.
bool PortHdArtStore::ask(int32_t id) {
    if (!open()) {
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (states_[id] == kHdArtNotAsked) {
        states_[id] = kHdArtAsked;
        queue_.push_back(id);
        wake_.notify_one();
    }
    return states_[id] == kHdArtLoaded;
}

// Each answer reads its table entry under the lock: the entry was written before the state said loaded.
const PortHdAnim* PortHdArtStore::request_image(int32_t image) {
    // The cast makes a negative index huge (-1 becomes 4294967295), so one comparison refuses both
    // ends before ask indexes by it.
    if (uint32_t(image) >= uint32_t(kHdImages) || !ask(image)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock_);
    return images_[image].get();
}

const PortHdTilesetArt* PortHdArtStore::request_tileset(int32_t tileset) {
    if (uint32_t(tileset) >= uint32_t(kHdTilesets) || !ask(kHdFirstTilesetId + tileset)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock_);
    return tilesets_[tileset].get();
}

const PortHdConsoleArt* PortHdArtStore::request_console(int32_t console) {
    if (uint32_t(console) >= uint32_t(kHdConsoles) || !ask(kHdFirstConsoleId + console)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock_);
    return consoles_[console].get();
}

const PortHdConsoleContents* PortHdArtStore::request_console_contents(int32_t kind) {
    if (uint32_t(kind) >= uint32_t(kHdContentKinds) || !ask(kHdFirstContentsId + kind)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(lock_);
    return contents_[kind].get();
}

// Only looks: it neither opens the store nor queues the id, and an id out of range answers
// kHdArtNotAsked.
PortHdArtState PortHdArtStore::state_of(int32_t id) const {
    std::lock_guard<std::mutex> hold(lock_);
    return uint32_t(id) < uint32_t(kHdArtIds) ? states_[id] : kHdArtNotAsked;
}

size_t PortHdArtStore::queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.size();
}

void PortHdArtStore::run_loader() {
    // Comes before the loop because every read_hd_anim call takes borrow_; only this thread uses
    // the table, so it needs no lock.
    read_main_sd_anim(source_, &borrow_);
    for (;;) {
        int32_t id = 0;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            // Stopping wins over waiting ids: those left in the queue stay kHdArtAsked and their
            // requests go on answering null.
            if (stopping_) {
                return;
            }
            id = queue_.front();
            queue_.pop_front();
        }
        // Read without the lock: requests go on answering while a file is decoded.
        std::unique_ptr<PortHdAnim>            image;
        std::unique_ptr<PortHdTilesetArt>      tileset;
        std::unique_ptr<PortHdConsoleArt>      console;
        std::unique_ptr<PortHdConsoleContents> contents;
        bool                                   found = false;
        // Each test has only a lower bound, so the ranges must run from the highest down: 1008
        // fails 1011, passes 1007 and is read as console 1.
        if (id >= kHdFirstContentsId) {
            contents = read_hd_console_contents(source_, id - kHdFirstContentsId, scale_);
            found    = contents != nullptr;
            if (!found) {
                hd_logf(source_, "hd: console contents %d have no HD art", id - kHdFirstContentsId);
            }
        } else if (id >= kHdFirstConsoleId) {
            console = read_hd_console(source_, id - kHdFirstConsoleId, scale_);
            found   = console != nullptr;
            if (!found) {
                hd_logf(source_, "hd: console %d has no HD art", id - kHdFirstConsoleId);
            }
        } else if (id >= kHdFirstTilesetId) {
            tileset = read_hd_tileset(source_, id - kHdFirstTilesetId, scale_);
            found   = tileset != nullptr;
            if (!found) {
                hd_logf(source_, "hd: tileset %d has no HD terrain", id - kHdFirstTilesetId);
            }
        } else {
            image = read_hd_anim(source_, borrow_, id, scale_);
            found = image != nullptr;
            if (!found) {
                hd_logf(source_, "hd: image %d has no HD art", id);
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (id >= kHdFirstContentsId) {
            contents_[id - kHdFirstContentsId] = std::move(contents);
        } else if (id >= kHdFirstConsoleId) {
            consoles_[id - kHdFirstConsoleId] = std::move(console);
        } else if (id >= kHdFirstTilesetId) {
            tilesets_[id - kHdFirstTilesetId] = std::move(tileset);
        } else {
            images_[id] = std::move(image);
        }
        // A failed read is final, because ask queues only ids still in kHdArtNotAsked.
        states_[id] = found ? kHdArtLoaded : kHdArtMissing;
    }
}
