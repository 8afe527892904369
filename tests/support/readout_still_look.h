// A readout for the tests that keep what it draws as stored files: it draws the same for every frame a
// worker is shown (no effect, one line of its own and no turns, so no counter and no veil), so a frame of
// the program's window and the readout layer's draw list of the game in the test's process can be compared
// with what was stored. stored_path names the stored files in the source tree; VANTRELL_RENEW_STORED=1 asks
// the tests that read them to write them anew.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "tests/support/build_paths.h"

namespace test_support {

inline constexpr const char* kStillReadoutJson = R"({"readout": {
  "ranks": {"r0": "#ff2020", "r1": "#ff2020", "r2": "#ff2020", "r3": "#ff2020", "r4": "#ff2020",
            "r5": "#ff2020", "r6": "#ff2020"},
  "parts": {"name": {"text": "{rank} {name}"},
            "status": {"lines": "mod", "rotate": 30, "rank_pips": true},
            "kills": {"show": "always"},
            "slots": {"delta": "on the icon"}}}}
)";

inline constexpr const char* kStillReadoutScript = R"(function readout(u)
    if u == nil or vq.is_building(u) then
        return nil
    end
    return {name = "Marsh Guard", rank = "r6", lines = {"Holds the ford"}, deltas = {armor = 2, life = 5}}
end
)";

// write_still_readout: the readout mod of the mods folder `mods` given this readout.
inline bool write_still_readout(const std::string& mods) {
    const std::string data = mods + "/readout-mod/data/";
    return plat::write_file_atomic(data + "readout.json", std::string(kStillReadoutJson)) &&
           plat::write_file_atomic(data + "scripts/readout.lua", std::string(kStillReadoutScript));
}

inline std::string stored_path(const std::string& name) {
    return std::string(VANTRELL_SOURCE_DIR) + "/tests/data/readout/" + name;
}

inline bool renew_stored() {
    const char* v = std::getenv("VANTRELL_RENEW_STORED");
    return v != nullptr && std::string(v) == "1";
}

}  // namespace test_support
