/*
 * Finds or makes the folder for the survey files and turns clock readings into UTC calendar times
 * and their text. The folder's name is kept in one string for the whole process, without a lock,
 * and survey_folder returns a pointer into it, which a later call may clear or replace.
 */
#include "port/base/port_survey_folder.h"

#include <cstdint>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace {

constexpr size_t kPathRoom = 4096;
// Relative to the user's local application data folder, where the survey tool looks.
constexpr const char* kSurveyFolder = "Orlenvik Entertainment/Host Census/ProductData/";

std::string& folder_made() {
    static std::string folder;
    return folder;
}

bool broken_down(int64_t seconds, std::tm* out) {
    if (out == nullptr) {
        return false;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    return gmtime_r(&t, out) != nullptr;
}

}  // namespace

const char* survey_folder() {
    std::string& folder = folder_made();
    // Looked up on disk at each call, so a folder deleted meanwhile is made again.
    if (!folder.empty() && plat::directory_exists(folder)) {
        return folder.c_str();
    }
    folder.clear();
    const std::string base = plat::local_app_data_folder();
    if (base.empty()) {
        return nullptr;
    }
    std::string path = plat::join_path(base, kSurveyFolder);
    if (path.size() >= kPathRoom) {
        return nullptr;
    }
    plat::create_directories(path);
    // Whether the folder now exists decides, not the result of making it.
    if (!plat::directory_exists(path)) {
        return nullptr;
    }
    folder = path;
    return folder.c_str();
}

bool survey_utc_now(std::tm* out) {
    return broken_down(plat::unix_time(), out);
}

bool process_start_time(std::tm* out) {
    const int64_t start = plat::process_start_unix_time();
    // A negative start time counts as unknown and leaves out unchanged.
    return start >= 0 && broken_down(start, out);
}

std::string iso_time_text(const std::tm& t) {
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as "2000-01". No zone mark is
    // added.
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", static_cast<unsigned>(t.tm_year + 1900),
                  static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday),
                  static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min),
                  static_cast<unsigned>(t.tm_sec));
    return text;
}

void write_iso_time(FILE* file, const std::tm& time) {
    if (file != nullptr) {
        std::fputs(iso_time_text(time).c_str(), file);
    }
}
