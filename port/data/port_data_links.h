// What the game-data layer needs of services that other parts of the program own: the tagged allocator,
// the base library's last error, the data and program folders, the settings store, what the launch options
// ask of the data, the start-up log and the system facts. The data layer calls only these names, so that each
// service is wired in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/last_error.h"
#include "port/base/port_event_list.h"

namespace data_links {

// Windows error numbers that the base library's callers test for; the engine compares against them.
using plat::kErrorAccessDenied;
using plat::kErrorFileCorrupt;
using plat::kErrorFileInvalid;
using plat::kErrorFileNotFound;
using plat::kErrorHandleEof;
using plat::kErrorInvalidParameter;

// A zero-filled block of the tagged allocator, and its release.
void* alloc_block(size_t size, const char* tag, int line);
void  free_block(void* block, const char* tag, int line);

// The base library's last error word.
void     set_last_error(uint32_t code);
uint32_t last_error();

// The data folder joined with a file name (everything the program writes goes there).
std::string data_file_path(const char* name);

// The program's own folder, with a trailing separator; empty when its path would not fit a classic path of
// 260 characters. The start reads it from here too.
std::string program_folder();

// The install kind the launch options ask for (0 none, 1 the Vividset edition, 2 a classic install,
// port_install_kind.h's answer) and the folder given with --install-folder (the launch record's).
int         install_kind_from_options();
std::string install_folder_option();
// The mod the command line names for this run (`--mod`, also set by `--mod-check`); empty when none. The
// start writes it as it reads its launch options, and it stays for the run unless written again.
void        set_mod_option(std::string id);
std::string mod_option();

// One line of the start-up log under a step's name, and a fact for logs and crash reports: each raises its
// event below.
void log_startup_step(const char* step, const std::string& text);
void note_system_fact(const char* section, const char* key, const std::string& text);
// The start's masking of what it logs (port/base/port_masking.h).
std::string mask_user_profile(const std::string& text);

// The data layer took a step of the program's start that the start-up log records: the step's name and the
// line.
struct StartupStepTaken {
    const char*        step = "";
    const std::string& text;
};
enum class StartupStepTakenPlace {
    start_log,  // written to the start-up log under the step's name
    count
};
extern EventList<StartupStepTaken, StartupStepTakenPlace> startup_step_taken;

// The data layer found a fact of the system (a section, a key and its text) for the logs and crash reports.
struct SystemFactFound {
    const char*        section = "";
    const char*        key     = "";
    const std::string& text;
};
enum class SystemFactFoundPlace {
    facts,  // kept among the system facts the start-up log and the crash reports open with
    count
};
extern EventList<SystemFactFound, SystemFactFoundPlace> system_fact_found;

}  // namespace data_links
