// The mod's scripts for the tests of their calls and frames: a hook table made in memory (files compiled
// from their sources, hook records as the test writes them), the game's states loaded from it, and
// everything the scripts touch put back as a new start has it when the table goes. Error lines reach the
// mods log of a data folder of the table's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/data/port_script_calls.h"
#include "port/data/port_script_hooks.h"
#include "port/data/port_script_state.h"
#include "port/data/port_script_trace.h"
#include "port/data/port_scripts.h"
#include "tests/support/data_folder.h"

namespace test_support {

class ScriptTable {
public:
    ScriptTable()
        : call_budget_(scripts_call_budget), frame_budget_(scripts_frame_budget), log_(scripts_log_state) {
        reset();
    }
    ~ScriptTable() {
        reset();
        scripts_call_budget  = call_budget_;
        scripts_frame_budget = frame_budget_;
        scripts_log_state    = log_;
    }
    ScriptTable(const ScriptTable&)            = delete;
    ScriptTable& operator=(const ScriptTable&) = delete;

    // file: one script, compiled as "scripts/NAME"; each global `function NAME(` becomes a known function.
    void file(const std::string& name, const std::string& source) {
        std::string bytecode, error;
        ASSERT_TRUE(compile_script("scripts/" + name, source, &bytecode, &error)) << error;
        hook_table().files.push_back(ScriptFile{name, bytecode, 1});
        for (size_t at = source.find("function "); at != std::string::npos;
             at        = source.find("function ", at + 1)) {
            const size_t open = source.find('(', at);
            if (at > 0 && source[at - 1] != '\n') {
                continue;
            }
            ScriptFunctionInfo info;
            info.name   = source.substr(at + 9, open - at - 9);
            info.file   = name;
            info.source = 1;
            hook_table().functions.push_back(info);
        }
    }
    PortUnitHooks& unit(int32_t type) {
        hook_table().units.push_back(PortUnitHooks{});
        hook_table().units.back().unit_type = type;
        return hook_table().units.back();
    }
    PortGameHooks& game() {
        hook_table().games.push_back(PortGameHooks{});
        return hook_table().games.back();
    }
    // load: a new game's block for the units and the states made from the table.
    void load(int32_t units = 1700) {
        scripts_clear_state(units);
        scripts_log_new_game();
        scripts_frame_budget = kScriptsFrameSteps;
        scripts_load_states();
    }
    const TestDataFolder& data_folder() const { return data_; }
    // lines: the scripts' log as it stands, each line "frame N: TEXT".
    static std::vector<std::string> lines() {
        return std::vector<std::string>(scripts_log_state.lines.begin(), scripts_log_state.lines.end());
    }

private:
    static void reset() {
        scripts_close_states();
        reset_hook_table();
        scripts_on = 0;
        scripts_clear_state(0);
        scripts_log_new_game();
        scripts_clear_decisions();
        scripts_clear_trace_rows();
        scripts_trace_on        = 0;
        scripts_hook_depth      = 0;
        scripts_log_state.frame = 0;
    }
    TestDataFolder data_;
    int64_t        call_budget_;
    int64_t        frame_budget_;
    ScriptsLog     log_;
};

}  // namespace test_support
