// System facts: the block of (section, key, value) texts about the build, the machine and the run that opens
// every start-up log and crash report, so that a log read elsewhere tells what ran where. The table itself is
// port/base/port_system_fact_table.h's; here are the facts the start notes and their describers.
//
// mask_user_profile (port/base/port_masking.h) is the one gate every logged command line, path or environment
// value goes through.
#pragma once

#include <string>
#include <string_view>

#include "port/base/port_masking.h"
#include "port/base/port_system_fact_table.h"

// Notes the build, system and run facts; sdl_loaded tells whether SDL could be used.
void record_system_facts(bool sdl_loaded);

// The facts' describers, each on its own so that tests can check them.
std::string list_environment();
std::string describe_kept_settings();
std::string describe_os_version();
std::string describe_memory();
std::string describe_cpu();
std::string list_gpus();
std::string describe_symbols();
std::string trim_blanks(std::string_view text);
