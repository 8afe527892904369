// The chat word list in a Vividset storage of the test's own, and the wait for the chat filter's loader.
// The filter's flags live for the run, so tests that load it do so in a copy of the program
// (run_in_child): the copy's first look at the storage finds the one named here.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/folders.h"
#include "port/front/port_chat_filter.h"
#include "tools/fixture/fixture_casc.h"
#include "tools/fixture/fixture_chat_words.h"

namespace test_support {

// Writes the demo's storage, which carries the word list, into `folder` and names it for the program.
inline bool use_chat_word_storage(const std::string& folder, std::string* error) {
    if (!fixture::write_casc_storage(folder, fixture::demo_vividset(), error)) {
        return false;
    }
    plat::set_env("VANTRELL_VIVIDSET", folder);
    return true;
}

// True once the loader has published the list, false when it has not within the deadline.
inline bool wait_for_badnames(uint64_t deadline_ms = 60000) {
    const uint64_t until = plat::tick_count_ms() + deadline_ms;
    while (!badnames_loaded()) {
        if (plat::tick_count_ms() >= until) {
            return false;
        }
        plat::sleep_ms(1);
    }
    return true;
}

}  // namespace test_support
