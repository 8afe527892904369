// The mod art store and its builder thread, and the packing of the mod's icon atlas (see port_modart.h).
// Nothing here reads a file or a setting: the cut and the log are handed in, so the store's threads are
// tested with a fake cut.
#include <algorithm>
#include <cstring>

#include "port/hd/port_modart.h"

PortModArtStore::PortModArtStore(Cut cut, Log log) : cut_(std::move(cut)), log_(std::move(log)) {}

// A std::thread destroyed while still joinable ends the process, so the builder has to be joined
// before the members go.
PortModArtStore::~PortModArtStore() {
    stop();
}

// The flag is set under the lock, so the builder cannot miss it between testing its condition and
// falling asleep. The join waits outside the lock, because the builder needs the lock to see the
// flag. A later call finds nothing to join.
void PortModArtStore::stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (builder_.joinable()) {
        builder_.join();
    }
}

// The caller holds lock_, and `at` is invalid afterwards. A request for the image that is still
// queued stays there; the builder drops it when it finds no entry of its generation.
void PortModArtStore::retire(std::map<int32_t, Entry>::iterator at) {
    // The renderer may hold the image through this frame: it goes at the next switch of mod art.
    if (at->second.result != nullptr) {
        retired_.push_back(std::move(at->second.result));
    }
    jobs_.erase(at);
}

// The old entry goes first, so a replacement starts from a fresh Entry and is cut again even when
// the job is the same. A null job, or one without levels, only removes.
void PortModArtStore::set_mod_image_job(int32_t image_id, const PortModSheetJob* job) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto                  at = jobs_.find(image_id);
    if (at != jobs_.end()) {
        retire(at);
    }
    if (job == nullptr || job->levels.empty()) {
        return;
    }
    Entry& entry     = jobs_[image_id];
    entry.job        = *job;
    // One counter serves every image and no number comes back: if image 7 is queued as generation
    // 3 and then registered again as 4, the queued pair (7, 3) no longer matches.
    entry.generation = ++generations_;
}

void PortModArtStore::clear_mod_image_jobs() {
    std::lock_guard<std::mutex> hold(lock_);
    while (!jobs_.empty()) {
        retire(jobs_.begin());
    }
}

// Never waits for a cut. The first request for a registered image queues it and returns null, as
// do requests while it is being cut; a failed one stays null until its job is set again.
const PortHdAnim* PortModArtStore::get_mod_image(int32_t image_id) {
    bool woke = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        const auto                  at = jobs_.find(image_id);
        if (!enabled_ || at == jobs_.end()) {
            return nullptr;
        }
        Entry& entry = at->second;
        if (entry.state == kModArtBuilt) {
            return entry.result.get();
        }
        if (entry.state != kModArtRegistered) {
            return nullptr;
        }
        entry.state = kModArtBuilding;
        queue_.emplace_back(image_id, entry.generation);
        // The thread starts with the first request, and not after stop(), which would already have
        // done its join.
        if (!started_ && !stopping_) {
            started_ = true;
            builder_ = std::thread([this] { run_builder(); });
        }
        woke = true;
    }
    if (woke) {
        wake_.notify_one();
    }
    return nullptr;
}

void PortModArtStore::run_builder() {
    for (;;) {
        std::pair<int32_t, uint32_t> work;
        PortModSheetJob              job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // The condition is tested before sleeping, so work queued before the thread got here
            // is not missed, and a spurious wake goes back to sleep.
            wake_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
            // Stopping comes before the queue: requests still waiting are dropped, and only a cut
            // already under way is finished.
            if (stopping_) {
                return;
            }
            work = queue_.front();
            queue_.pop_front();
            const auto at = jobs_.find(work.first);
            if (at == jobs_.end() || at->second.generation != work.second) {
                continue;
            }
            // The job is copied because the cut runs without the lock, while the entry may be
            // replaced or erased.
            job = at->second.job;
        }
        std::string                 error;
        std::unique_ptr<PortHdAnim> made = cut_(job, work.first, error);
        if (made == nullptr && log_) {
            log_("modart: image " + std::to_string(work.first) +
                 " is drawn from its classic frames: its sheet " + error);
        }
        std::lock_guard<std::mutex> hold(lock_);
        const auto                  at = jobs_.find(work.first);
        if (at == jobs_.end() || at->second.generation != work.second) {
            continue;  // replaced or removed while it was cut: `made` goes with this scope
        }
        Entry& entry = at->second;
        if (made != nullptr) {
            // Images and atlases draw on the same counter, so a revision never equals an atlas
            // serial of this store.
            made->revision = ++serials_;
        }
        entry.state  = made != nullptr ? kModArtBuilt : kModArtFailed;
        entry.result = std::move(made);
    }
}

void PortModArtStore::set_mod_art_enabled(bool on) {
    // Declared outside the locked block so that the retired images are freed after the lock is
    // released. Each call counts as a change, even one that sets the same value.
    std::vector<std::unique_ptr<PortHdAnim>> gone;
    {
        std::lock_guard<std::mutex> hold(lock_);
        enabled_ = on;
        ++changes_;
        gone.swap(retired_);
    }
}

uint32_t PortModArtStore::mod_art_change_count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return changes_;
}

bool PortModArtStore::mod_art_active() const {
    std::lock_guard<std::mutex> hold(lock_);
    return enabled_ && (!jobs_.empty() || atlas_ != nullptr);
}

PortModArtState PortModArtStore::state_of(int32_t image_id) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto                  at = jobs_.find(image_id);
    return at == jobs_.end() ? kModArtNone : at->second.state;
}

size_t PortModArtStore::queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.size();
}

size_t PortModArtStore::retired() const {
    std::lock_guard<std::mutex> hold(lock_);
    return retired_.size();
}

// Packs in rows from left to right in the order given, without sorting. No entries, or a picture
// too high, give null; entries that were all left out give a picture of height 0.
std::shared_ptr<PortModUi> pack_mod_icon_atlas(const std::vector<PortModUiInput>& entries, int32_t scale,
                                               const std::function<void(const std::string&)>& log) {
    auto say = [&](const std::string& line) {
        if (log) {
            log(line);
        }
    };
    if (entries.empty()) {
        return nullptr;
    }
    // Only entries that fit a row are packed: a wider one would be written past the 1,024-pixel row.
    std::vector<const PortModUiInput*> kept;
    for (const PortModUiInput& entry : entries) {
        const size_t need = static_cast<size_t>(std::max(entry.width, 0)) *
                            static_cast<size_t>(std::max(entry.height, 0)) * 4;
        if (entry.width > kModUiWidest || entry.width < 0 || entry.height < 0 || entry.pixels.size() < need) {
            say("modart: icon or wireframe " + std::to_string(entry.key) + " is " +
                std::to_string(entry.width) + " x " + std::to_string(entry.height) +
                ", past the 1,022 pixels an atlas row holds or short of "
                "its pixels; it is left out");
            continue;
        }
        kept.push_back(&entry);
    }
    // 64 bits keep the sum of the row heights from overflowing before it is held against the
    // texture limit.
    int64_t                                  x = 0, y = 0, r = 0;
    std::vector<std::pair<int32_t, int32_t>> places;
    for (const PortModUiInput* entry : kept) {
        // Each entry takes a border of one pixel on every side. Two entries 600 wide need 602
        // each, and 1,204 is past 1,024, so the second starts a new row below the tallest of the
        // first.
        if (x + entry->width + 2 > kModUiWidth) {
            y += r;
            r = 0;
            x = 0;
        }
        places.emplace_back(static_cast<int32_t>(x + 1), static_cast<int32_t>(y + 1));
        x += entry->width + 2;
        r = std::max<int64_t>(r, entry->height + 2);
    }
    // Rounded up to a multiple of 4: rows ending at 34 give 37 / 4 * 4 = 36.
    const int64_t height = (y + r + 3) / 4 * 4;
    if (height > kModArtAtlasSide) {
        say("modart: the mod's icons and wireframes make a picture " + std::to_string(height) +
            " high, past what one texture takes");
        return nullptr;
    }
    auto ui    = std::make_shared<PortModUi>();
    ui->height = static_cast<int32_t>(height);
    ui->pixels.assign(static_cast<size_t>(kModUiWidth) * static_cast<size_t>(height) * 4, 0);
    for (size_t k = 0; k < kept.size(); ++k) {
        const PortModUiInput& entry = *kept[k];
        const auto [px, py]         = places[k];
        for (int32_t j = 0; j < entry.height; ++j) {
            std::memcpy(
                ui->pixels.data() + (static_cast<size_t>(py + j) * kModUiWidth + static_cast<size_t>(px)) * 4,
                entry.pixels.data() + static_cast<size_t>(j) * static_cast<size_t>(entry.width) * 4,
                static_cast<size_t>(entry.width) * 4);
        }
        // With a key given twice the later place wins; the earlier pixels stay in the picture
        // unused.
        ui->places[entry.key] = PortModUiEntry{px, py, entry.width, entry.height};
    }
    say("modart: " + std::to_string(kept.size()) + " icons and wireframes at " + std::to_string(scale) +
        "x in " + std::to_string(kModUiWidth) + " x " + std::to_string(height));
    return ui;
}

void PortModArtStore::build_mod_icon_atlas(const std::vector<PortModUiInput>& entries, int32_t scale) {
    std::shared_ptr<PortModUi>       made = pack_mod_icon_atlas(entries, scale, log_);
    // Declared before the lock, so the old atlas is let go after the unlock. Readers that still
    // hold it keep it alive. A null result from the packing removes the current atlas.
    std::shared_ptr<const PortModUi> previous;
    std::lock_guard<std::mutex>      hold(lock_);
    if (made != nullptr) {
        made->serial = ++serials_;
    }
    previous = std::move(atlas_);
    atlas_   = std::move(made);
}

std::shared_ptr<const PortModUi> PortModArtStore::get_mod_ui() const {
    std::lock_guard<std::mutex> hold(lock_);
    return enabled_ ? atlas_ : nullptr;
}

bool PortModArtStore::mod_ui_has(int32_t kind, int32_t number) const {
    std::lock_guard<std::mutex> hold(lock_);
    // Kind 1, number 5 gives 0x10005. The number has to stay within 0 to 65,535, or its high bits
    // run into the kind.
    const uint32_t              key = (static_cast<uint32_t>(kind) << 16) | static_cast<uint32_t>(number);
    return enabled_ && atlas_ != nullptr && atlas_->places.count(key) != 0;
}
