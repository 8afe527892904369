/*
 * Keeps a log in which each key gets at most one line per NameLog object, with one mutex covering
 * both opening and writing.
 */
#include "port/data/port_name_log.h"

#include "platform/folders.h"

namespace data_log {

bool file_log_wanted() {
    auto value = plat::get_env("VANTRELL_FILE_LOG");
    return value && !value->empty() && (*value)[0] != '0';
}

NameLog::~NameLog() {
    if (file_) {
        std::fclose(file_);
    }
}

bool NameLog::open(const std::string& path) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (file_ == nullptr) {
        file_ = std::fopen(path.c_str(), "ab");
    }
    return file_ != nullptr;
}

void NameLog::write_once(const std::string& key, const std::string& line) {
    std::lock_guard<std::mutex> hold(mutex_);
    // The null test comes first, so keys offered before the file opens aren't remembered and can
    // still be written later.
    if (file_ == nullptr || !written_.insert(key).second) {
        return;
    }
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
}

}  // namespace data_log
