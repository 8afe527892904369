// The rich-base preview of the MUTATORS panel: which bases of the chosen map may turn rich under a set,
// worked out by the game's own rich-base rules on a worker thread, since they are too slow for a frame.
//
// The panel's frames answer from a cache of the shown map, one answer per settings key. A miss starts one
// job on the worker thread with a private copy of the map's ground, starts and resources, and answers with
// none for now; a later frame merges the job's result. The record shared with the job is held under its
// mutex only to hand the result over, look a key up and start a job, so a frame never waits for the rules.
// The module keeps the one thread handle: a finished thread is joined before the next starts, and a job
// still running at the program's end is waited for once, after the frame loop stops.
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/data/port_modemap.h"
#include "port/data/port_rich_analysis.h"
#include "port/data/port_rich_bases.h"
#include "port/front/port_front_mutators.h"

namespace {

constexpr int32_t kPlaceholderMarks = 99;
constexpr int32_t kEveryBaseWeight  = 1000;
constexpr int32_t kRichEveryBase    = 4;

struct Answer {
    std::string                   message;
    std::vector<PortRichBaseMark> marks;
};

// The input of one job, owned by the job's thread.
struct PortRichPreviewJob {
    int32_t                          width  = 0;
    int32_t                          height = 0;
    std::vector<uint8_t>             walk;
    std::vector<RichStart>           starts;
    std::vector<RichPreviewResource> resources;
    PortMutators                     set;
};

// The one record shared with the job thread.
struct PortRichPreviewShared {
    std::mutex                    lock;
    bool                          running = false;
    bool                          ready   = false;
    std::string                   map_key;
    std::string                   settings_key;
    std::string                   message;
    std::vector<PortRichBaseMark> marks;
    std::thread                   thread;  // the main thread's handle of the last job's thread
    int32_t                       started = 0;
};

// Made on first use and never destroyed: a program that leaves through exit() while a job runs, before
// rich_preview_join, neither destroys a joinable thread handle nor the record the job is writing into.
PortRichPreviewShared& rich_preview_shared() {
    static PortRichPreviewShared* const shared = new PortRichPreviewShared;
    return *shared;
}

// The main thread's cache: the answers for the shown map, by settings key.
struct Cache {
    std::string                   map_key;
    bool                          keyed  = false;
    bool                          ground = false;
    std::vector<uint8_t>          walk;
    std::map<std::string, Answer> answers;
    bool                          reading = false;
    Answer                        placeholder;
};
Cache cache;

void rich_preview_job_run(const PortRichPreviewJob& job) {
    std::vector<RichPreviewBase> bases;
    std::string                  message =
        preview_rich_bases(job.width, job.height, job.walk, job.starts, job.resources, job.set, &bases);
    std::vector<PortRichBaseMark> marks;
    marks.reserve(bases.size());
    for (const RichPreviewBase& base : bases) {
        const int32_t weight = job.set.rich == kRichEveryBase ? kEveryBaseWeight : base.chance;
        marks.push_back({base.x, base.y, base.kind, weight});
    }
    PortRichPreviewShared&      shared = rich_preview_shared();
    std::lock_guard<std::mutex> held(shared.lock);
    shared.message = std::move(message);
    shared.marks   = std::move(marks);
    shared.running = false;
    shared.ready   = true;
}

const Answer& placeholder_answer() {
    if (cache.placeholder.marks.empty()) {
        cache.placeholder.marks.assign(kPlaceholderMarks, PortRichBaseMark{0, 0, 2, kEveryBaseWeight});
    }
    return cache.placeholder;
}

// The card turns from "Reading this map's bases…" to its answer on the frame that picks the answer up;
// the line says when, and what the answer holds, since the job itself takes only a frame or two.
void log_answer(const std::string& map_key, const std::string& settings_key, const Answer& answer) {
    int32_t possible = 0;
    for (const PortRichBaseMark& mark : answer.marks) {
        possible += mark.weight > 0 ? 1 : 0;
    }
    front_log("mutators: the bases of %s read for %s: %d of %zu may turn rich%s%s", map_key.c_str(),
              settings_key.c_str(), possible, answer.marks.size(), answer.message.empty() ? "" : "; ",
              answer.message.c_str());
}

const std::vector<PortRichBaseMark>* answer_of(const Answer& answer, std::string* message) {
    if (message != nullptr) {
        *message = answer.message;
    }
    return &answer.marks;
}

}  // namespace

std::string rich_preview_settings_key(const PortMutators& set) {
    std::string key = std::to_string(set.rich) + "/" + std::to_string(set.minerals) + "/";
    if (set.rich != kRichEveryBase) {
        key += std::to_string(set.rich_chance) + "/" + std::to_string(set.rich_rules) + "/" +
               std::to_string(set.rich_radius);
    }
    return key;
}

const std::vector<PortRichBaseMark>* rich_preview_result(const PortMapPreview* preview,
                                                         const PortMutators& set, std::string* message) {
    // 1. - 2.
    if (message != nullptr) {
        message->clear();
    }
    cache.reading = false;
    if (preview == nullptr || preview->width <= 0 || preview->starts.empty() || set.rich == 0) {
        return nullptr;
    }
    // 3. - 4. A new map: its ground is read once, the old map's answers dropped.
    if (!cache.keyed || preview->name != cache.map_key) {
        cache.answers.clear();
        cache.walk.clear();
        cache.map_key = preview->name;
        cache.keyed   = true;
        cache.ground  = preview_walk_grid(*preview, &cache.walk);
    }
    if (!cache.ground) {
        return nullptr;
    }
    // 5.
    const std::string key = rich_preview_settings_key(set);
    if (auto found = cache.answers.find(key); found != cache.answers.end()) {
        return answer_of(found->second, message);
    }
    // 6. A finished job's result is merged when it is of this map; another map's is dropped.
    PortRichPreviewShared& shared = rich_preview_shared();
    bool                   picked = false, dropped = false;
    std::string            picked_key, dropped_map;
    {
        std::lock_guard<std::mutex> held(shared.lock);
        if (shared.ready) {
            if (shared.map_key != cache.map_key) {
                dropped     = true;
                dropped_map = shared.map_key;
            } else if (cache.answers.count(shared.settings_key) == 0) {
                picked     = true;
                picked_key = shared.settings_key;
                cache.answers[shared.settings_key] =
                    Answer{std::move(shared.message), std::move(shared.marks)};
            }
            shared.ready = false;
            shared.message.clear();
            shared.marks.clear();
        }
    }
    // Logged outside the lock: the job thread never waits on a log write.
    if (dropped) {
        front_log("mutators: the bases of %s are dropped: %s is shown", dropped_map.c_str(),
                  cache.map_key.c_str());
    }
    if (picked) {
        log_answer(cache.map_key, picked_key, cache.answers[picked_key]);
    }
    if (auto found = cache.answers.find(key); found != cache.answers.end()) {
        return answer_of(found->second, message);
    }
    // 7. Measuring the effect card starts nothing.
    if (mutators_panel_state().measuring) {
        return answer_of(placeholder_answer(), message);
    }
    // 8. One job at a time: a job of another key still running is picked up by a later frame first.
    PortRichPreviewJob job;
    job.width  = preview->width;
    job.height = preview->height;
    job.set    = set;
    for (const PortMapStart& start : preview->starts) {
        job.starts.push_back({start.x, start.y});
    }
    for (const PortMapResource& resource : preview->resources) {
        job.resources.push_back({resource.x, resource.y, resource.geyser, int32_t(resource.amount)});
    }
    bool started = false;
    {
        std::lock_guard<std::mutex> held(shared.lock);
        if (!shared.running && !shared.ready) {
            // The last thread has handed its result over, so joining it returns at once.
            if (shared.thread.joinable()) {
                shared.thread.join();
            }
            job.walk            = cache.walk;
            shared.running      = true;
            shared.map_key      = cache.map_key;
            shared.settings_key = key;
            ++shared.started;
            shared.thread = std::thread([job = std::move(job)]() { rich_preview_job_run(job); });
            started       = true;
        }
    }
    if (started) {
        front_log("mutators: reading the bases of %s for %s", cache.map_key.c_str(), key.c_str());
    }
    cache.reading = true;
    return nullptr;
}

bool rich_preview_reading() {
    return cache.reading;
}

void rich_preview_join() {
    PortRichPreviewShared& shared = rich_preview_shared();
    std::thread            thread;
    {
        std::lock_guard<std::mutex> held(shared.lock);
        thread = std::move(shared.thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
    std::lock_guard<std::mutex> held(shared.lock);
    shared.running = false;
    shared.ready   = false;
    shared.message.clear();
    shared.marks.clear();
    cache = Cache();
}

int32_t rich_preview_jobs_started() {
    PortRichPreviewShared&      shared = rich_preview_shared();
    std::lock_guard<std::mutex> held(shared.lock);
    return shared.started;
}
