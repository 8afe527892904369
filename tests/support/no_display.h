// No display for the length of a test: DISPLAY and WAYLAND_DISPLAY are unset and put back afterwards, so
// that a warning box the code under test shows can never wait for a person.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class NoDisplay {
public:
    NoDisplay() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~NoDisplay() {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            }
        }
    }
    NoDisplay(const NoDisplay&)            = delete;
    NoDisplay& operator=(const NoDisplay&) = delete;

private:
    static constexpr const char*            kNames[] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::optional<std::string>> saved_;
};

}  // namespace test_support
