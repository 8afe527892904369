// The program's mod art store, its calls, and the image reader's table of calls into it.
#include <cstdlib>

#include "port/base/port_log.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_modart.h"

namespace {

const PortLogChannel kModArtLog = {"vantrell_modart.log", kLogFresh, ""};

void stop_program_store() {
    program_mod_art_store().stop();
}

}  // namespace

PortModArtStore& program_mod_art_store() {
    // Never destroyed: the images handed out stay valid to the end of the process. The builder is stopped
    // and joined at exit instead (registered after the log's statics exist, so it runs before they go).
    static PortModArtStore* store = [] {
        (void)program_log_files();
        auto* made = new PortModArtStore([](const PortModSheetJob& job, int32_t id,
                                            std::string& error) { return cut_mod_sheet(job, id, error); },
                                         [](const std::string& line) { log_write_line(kModArtLog, line); });
        std::atexit(stop_program_store);
        return made;
    }();
    return *store;
}

void set_mod_image_job(int32_t image_id, const PortModSheetJob* job) {
    program_mod_art_store().set_mod_image_job(image_id, job);
}

void clear_mod_image_jobs() {
    program_mod_art_store().clear_mod_image_jobs();
}

const PortHdAnim* get_mod_image(int32_t image_id) {
    return program_mod_art_store().get_mod_image(image_id);
}

void set_mod_art_enabled(bool on) {
    program_mod_art_store().set_mod_art_enabled(on);
}

uint32_t mod_art_change_count() {
    return program_mod_art_store().mod_art_change_count();
}

bool mod_art_active() {
    return program_mod_art_store().mod_art_active();
}

void build_mod_icon_atlas(const std::vector<PortModUiInput>& entries) {
    program_mod_art_store().build_mod_icon_atlas(entries, hd_art_scale());
}

std::shared_ptr<const PortModUi> get_mod_ui() {
    return program_mod_art_store().get_mod_ui();
}

bool mod_ui_has(int32_t kind, int32_t number) {
    return program_mod_art_store().mod_ui_has(kind, number);
}

constinit const ModArtCalls mod_art_calls = {
    .set_mod_image_job = set_mod_image_job,
};
