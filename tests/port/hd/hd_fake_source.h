// An HD art source of files held in memory, keeping the lines logged, for the readers' and the store's tests.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "port/hd/port_hd_source.h"

namespace test_support {

class HdFakeFiles {
public:
    void put(const std::string& name, std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> hold(lock_);
        files_[name] = std::move(bytes);
    }

    // The source reads these files and logs into lines(); `largest_side` as a device would give it.
    PortHdSource source(int32_t largest_side = kHdLargestSide) {
        PortHdSource made;
        made.load = [this](const std::string& name) {
            std::lock_guard<std::mutex> hold(lock_);
            loads_.push_back(name);
            auto found = files_.find(name);
            return found == files_.end() ? PortHdFile{}
                                         : hd_file_from_bytes(found->second.data(), found->second.size());
        };
        made.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(lock_);
            lines_.push_back(line);
        };
        made.largest_side = largest_side;
        return made;
    }

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> hold(lock_);
        return lines_;
    }
    std::vector<std::string> loads() const {
        std::lock_guard<std::mutex> hold(lock_);
        return loads_;
    }

private:
    mutable std::mutex                          lock_;
    std::map<std::string, std::vector<uint8_t>> files_;
    std::vector<std::string>                    lines_;
    std::vector<std::string>                    loads_;
};

}  // namespace test_support
