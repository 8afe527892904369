// What the movie sound's thread-sanitizer build links in place of the program around it: the few log and
// settings calls of the emulated device, and the video-file form of the movie object, which these tests
// never make (video files have their own tests). Here only the threads matter.
#include <cstdarg>
#include <string_view>

#include "port/base/port_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_system_fact_table.h"
#include "port/video/port_moviewebm.h"

int log_printf(const PortLogChannel&, const char*, ...) {
    return 0;
}
// The device's start-up steps, which it tells the start, and its facts go nowhere.
void log_startup_step(const char*, const char*, ...) {}
void note_system_fact(const char*, const char*, const char*, ...) {}

bool settings_get_number(std::string_view, std::string_view, double&) {
    return false;
}

void movie_webm_read_frame(SmackerMovie*) {}
void movie_webm_feed_sound(SmackerMovie*) {}
void movie_webm_copy_frame(SmackerMovie*) {}
bool movie_webm_take_whole_change(SmackerMovie*) {
    return false;
}
void movie_webm_close(SmackerMovie*) {}
