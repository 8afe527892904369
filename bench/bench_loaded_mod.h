// A mod of the fixture's loaded for a benchmark's game, as a start with --mod loads it: the fixture's mods
// written beside the demo install first. On the way out the program is left as one that never loaded a mod.
#pragma once

#include <string>

#include "bench/bench_demo_folder.h"
#include "engine/shell/mod_data.h"
#include "engine/units/core/CUnitRequirements.h"
#include "port/base/port_rules.h"
#include "port/base/port_settings.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/data/port_modraces.h"
#include "port/data/port_script_calls.h"
#include "port/data/port_script_state.h"
#include "tools/fixture/fixture_mods.h"

namespace bench_support {

class LoadedMod {
public:
    bool load(const char* id, std::string* error) {
        const std::string folder = demo_folder().root + "/mods/";
        if (!fixture::write_mods_folder(folder, error)) {
            return false;
        }
        settings_set_text("vantrell", "modsFolder", folder);
        settings_set_text("vantrell", "mod", id);
        reset_mod_registry();
        rescan_mods();
        load_mod_data();
        if (active_mod_id() != id || mod_rules_on == 0) {
            *error = "the mod " + std::string(id) + " did not load: " + mod_error_text();
            return false;
        }
        return true;
    }
    ~LoadedMod() {
        settings_set_text("vantrell", "mod", "");
        rescan_mods();
        load_mod_data();
        settings_set_text("vantrell", "modsFolder", "");
        reset_mod_registry();
        reset_mod_tables();
        clear_mod_race_choices();
        clear_slot_mod_races();
        mod_rules_on = 0;
        set_mod_requirement_lists(false);
        scripts_close_states();
        scripts_on = 0;
    }
};

}  // namespace bench_support
