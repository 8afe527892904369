/*
 * Gathers short texts about the build, the machine and the current run, and stores them as facts
 * under a section and a key. The describers read system files, environment variables, processor
 * registers, the program's own headers and the kept settings, and each returns one line of text.
 * record_system_facts calls them in turn and hands every result to the fact table. Sources that
 * cannot be read shorten a text or leave it empty rather than stopping the rest. Paths, the
 * command line, environment values and text settings pass through mask_user_profile before they
 * are stored.
 */
#include "port/start/port_system_facts.h"

#include <SDL.h>
#include <cpuid.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/base/port_masking.h"
#include "port/base/port_settings.h"
#include "port/base/port_version.h"
#include "port/start/port_launch_options.h"

#ifndef VANTRELL_REVISION
// Used when the build passes no revision, so the commit fact still compiles and reads "unknown on
// unknown" at worst.
#define VANTRELL_REVISION "unknown"
#endif
#ifndef VANTRELL_BRANCH
#define VANTRELL_BRANCH "unknown"
#endif

namespace {

// A file that cannot be opened leaves the line empty, and list_gpus relies on that to skip a
// device without ids.
std::string read_first_line_of(const char* path) {
    std::ifstream in(path);
    std::string   line;
    std::getline(in, line);
    return trim_blanks(line);
}

// Follows the POSIX order for the character type: LC_ALL overrides LC_CTYPE, which overrides LANG,
// and a variable set to nothing counts as unset. For example "en_GB.UTF-8" gives "en_GB.UTF-8,
// code set UTF-8", while no variable at all gives "C, code set ASCII".
std::string describe_locale() {
    const char* name = std::getenv("LC_ALL");
    if (name == nullptr || *name == '\0') {
        name = std::getenv("LC_CTYPE");
    }
    if (name == nullptr || *name == '\0') {
        name = std::getenv("LANG");
    }
    std::string locale  = name != nullptr && *name != '\0' ? name : "C";
    size_t      dot     = locale.find('.');
    std::string codeset = dot == std::string::npos ? "ASCII" : locale.substr(dot + 1);
    return locale + ", code set " + codeset;
}

// Callback for dl_iterate_phdr that appends the build id to the string behind data as upper-case
// hex. Both exits return 1, because a non-zero result ends the walk and keeps the ids of shared
// libraries out.
int note_build_id(dl_phdr_info* info, size_t, void* data) {
    auto* out = static_cast<std::string*>(data);
    // The first object is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) {
            continue;
        }
        // Header addresses are relative to where the object was loaded, so the load address has to
        // be added before the segment can be read.
        const auto* p   = reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph.p_vaddr);
        const auto* end = p + ph.p_memsz;
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const auto* name = p + sizeof(ElfW(Nhdr));
            // Name and descriptor are each padded to four bytes: a size of 5 takes up 8, a size of
            // 20 stays 20. The next note is found the same way below.
            const auto* desc = name + ((note->n_namesz + 3) & ~3u);
            // The name size of 4 counts the terminating zero of "GNU", which the comparison covers
            // too.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                char hex[3];
                for (uint32_t b = 0; b < note->n_descsz; ++b) {
                    std::snprintf(hex, sizeof hex, "%02X", desc[b]);
                    *out += hex;
                }
                return 1;
            }
            p = desc + ((note->n_descsz + 3) & ~3u);
        }
    }
    return 1;
}

}  // namespace

// Line breaks are cut only from the end, blanks and tabs from both ends. Text made of blanks alone
// comes back empty.
std::string trim_blanks(std::string_view text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return std::string(text);
}

//======================================================================================================
// Describers
//======================================================================================================
std::string list_environment() {
    std::string out;
    for (const std::string& entry : plat::environment_entries()) {
        // rfind with position 0 can match only at the start, so this is a prefix test. Other
        // variables stay out of the log.
        if (entry.rfind("VANTRELL_", 0) != 0 && entry.rfind("SDL_", 0) != 0) {
            continue;
        }
        std::string name   = entry.substr(0, entry.find('='));
        const bool  secret = is_secret_variable(name);
        if (!out.empty()) {
            out += "; ";
        }
        // For a secret variable the name is kept and the value dropped, so the log still shows
        // that it was set.
        out += secret ? name + "=(hidden)" : mask_user_profile(entry);
    }
    return out.empty() ? "(none)" : out;
}

std::string describe_os_version() {
    std::string   pretty;
    std::ifstream in("/etc/os-release");
    std::string   line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            pretty = line.substr(12);
            // Values in os-release may be quoted; the size test keeps a lone quote character from
            // being taken for a pair.
            if (pretty.size() >= 2 && pretty.front() == '"' && pretty.back() == '"') {
                pretty = pretty.substr(1, pretty.size() - 2);
            }
        }
    }
    utsname     u{};
    std::string kernel;
    if (::uname(&u) == 0) {
        kernel = std::string(u.sysname) + " " + u.release + " " + u.machine;
    }
    // Without a pretty name the text is the kernel part alone, in its brackets.
    return pretty + (pretty.empty() ? "" : " ") + "(" + kernel + ")";
}

std::string describe_memory() {
    std::ifstream in("/proc/meminfo");
    std::string   name;
    uint64_t      total = 0;
    uint64_t      avail = 0;
    uint64_t      value = 0;
    std::string   unit;
    // Reads name, number and unit as a triple and ends at the first entry that does not fit, such
    // as a count without a unit. The two wanted entries stand near the top of the file, ahead of
    // those.
    while (in >> name >> value >> unit) {
        if (name == "MemTotal:") {
            // The kernel gives these figures in units of 1024 bytes. A total of 16384000 becomes
            // 16777216000 bytes and prints as "15.6 GB".
            total = value * 1024;
        } else if (name == "MemAvailable:") {
            avail = value * 1024;
        }
    }
    if (total == 0) {
        return std::string();
    }
    const double gb = 1024.0 * 1024.0 * 1024.0;
    return format_to_string("%.1f GB, %.1f GB free", static_cast<double>(total) / gb,
                            static_cast<double>(avail) / gb);
}

std::string describe_cpu() {
    std::string  brand;
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Leaf 0x80000000 reports the highest extended leaf, so the brand string is read only where
    // the processor has all three of its leaves.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) && a >= 0x80000004u) {
        // Three leaves of 16 bytes make 48; the extra byte stays zero and ends the string even
        // when the brand fills them all.
        char text[49] = {};
        for (unsigned int leaf = 0; leaf < 3; ++leaf) {
            unsigned int r[4] = {};
            __get_cpuid(0x80000002u + leaf, &r[0], &r[1], &r[2], &r[3]);
            std::memcpy(text + leaf * 16, r, 16);
        }
        brand = trim_blanks(text);
    }
    return format_to_string("%s%s%u threads", brand.c_str(), brand.empty() ? "" : ", ",
                            std::thread::hardware_concurrency());
}

std::string list_gpus() {
    std::vector<std::string> seen;
    for (const plat::DirEntry& e : plat::list_directory("/sys/class/drm")) {
        // Entries such as "card0" are adapters, while "card0-HDMI-A-1" is one of an adapter's
        // connectors and would list it again.
        if (e.name.rfind("card", 0) != 0 || e.name.find('-') != std::string::npos) {
            continue;
        }
        std::string device = "/sys/class/drm/" + e.name + "/device/";
        std::string vendor = read_first_line_of((device + "vendor").c_str());
        std::string id     = read_first_line_of((device + "device").c_str());
        if (vendor.empty() || id.empty()) {
            continue;
        }
        std::vector<char> link(512);
        ssize_t           n      = ::readlink((device + "driver").c_str(), link.data(), link.size() - 1);
        // readlink writes no terminating zero, so the length it returns sets the end of the
        // string. A failed call gives an empty driver name.
        std::string       driver = n > 0 ? std::string(link.data(), static_cast<size_t>(n)) : std::string();
        // Keeps the last part of the link's target, "amdgpu" from "../../bus/pci/drivers/amdgpu".
        // Without a slash, npos + 1 wraps to 0 and the whole text stays.
        driver                   = driver.substr(driver.find_last_of('/') + 1);
        std::string entry        = format_to_string(
                   "%s (%04lX:%04lX)", driver.empty() ? "graphics adapter" : driver.c_str(),
                   std::strtoul(vendor.c_str(), nullptr, 16), std::strtoul(id.c_str(), nullptr, 16));
        // Two adapters with the same driver and ids give equal texts and are listed once.
        if (std::find(seen.begin(), seen.end(), entry) == seen.end()) {
            seen.push_back(entry);
        }
    }
    std::string out;
    for (const std::string& s : seen) {
        out += (out.empty() ? "" : "; ") + s;
    }
    return out;
}

// Joins the program's file name and its build id, which together pick out the matching symbols.
// Empty when the program carries no build id.
std::string describe_symbols() {
    std::string id;
    dl_iterate_phdr(note_build_id, &id);
    if (id.empty()) {
        return std::string();
    }
    const auto& args = plat::process_arguments();
    std::string name = args.empty() ? std::string("vantrell") : args[0];
    name             = name.substr(name.find_last_of('/') + 1);
    return name + " " + id;
}

std::string describe_kept_settings() {
    static const char* const keys[] = {"data",
                                       "classic",
                                       "vividset",
                                       "renderer",
                                       "display",
                                       "monitor",
                                       "monitorIndex",
                                       "width",
                                       "height",
                                       "view",
                                       "viewWide",
                                       "vsync",
                                       "frameRate",
                                       "frameTiming",
                                       "fullColour",
                                       "art",
                                       "menus",
                                       "menuQuality",
                                       "mod",
                                       "modsFolder",
                                       "rules",
                                       "gameCores",
                                       "workerThreads",
                                       "hardwareCursor",
                                       "runInBackground",
                                       "hdLighting",
                                       "effects",
                                       "consoleLayout",
                                       "consoleSkin",
                                       "loopRest",
                                       "framesAhead",
                                       "zoomMax",
                                       "smoothCamera",
                                       "discord"};
    std::string              out;
    for (const char* key : keys) {
        std::string value;
        double      number = 0;
        // Text is tried first and a number second; a key kept as neither is left out. Long texts
        // are cut to 511 characters, and numbers print in short form, 60 as "60" and 0.5 as "0.5".
        if (settings_get_text("vantrell", key, value)) {
            value = mask_user_profile(value.substr(0, 511));
        } else if (settings_get_number("vantrell", key, number)) {
            value = format_to_string("%g", number);
        } else {
            continue;
        }
        out += (out.empty() ? "" : "; ") + std::string(key) + "=" + value;
    }
    return out.empty() ? "(none kept)" : out;
}

//======================================================================================================
// record_system_facts
//======================================================================================================
void record_system_facts(bool sdl_loaded) {
    // Facts put together from a format go through note_system_fact, finished texts through
    // set_system_fact, so a percent sign in a path or setting is never read as a format.
    note_system_fact("build", "version", "%s, build %d, %s, simulation r%d", kReleaseName, kBuildNumber,
                     kArchitecture, kSimulationRevision);
    note_system_fact("build", "commit", "%s on %s", VANTRELL_REVISION, VANTRELL_BRANCH);
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so it has to be tested for first.
    note_system_fact("build", "compiled", "clang %s, %s %s", __clang_version__, __DATE__, __TIME__);
#else
    note_system_fact("build", "compiled", "gcc %d.%d.%d, %s %s", __GNUC__, __GNUC_MINOR__,
                     __GNUC_PATCHLEVEL__, __DATE__, __TIME__);
#endif
    if (std::string symbols = describe_symbols(); !symbols.empty()) {
        set_system_fact("build", "symbols", symbols);
    }
    set_system_fact("system", "os", describe_os_version());
    set_system_fact("system", "cpu", describe_cpu());
    set_system_fact("system", "memory", describe_memory());
    if (std::string gpus = list_gpus(); !gpus.empty()) {
        set_system_fact("system", "gpu", gpus);
    }
    set_system_fact("system", "locale", describe_locale());
    // SDL is called only when it could be loaded. The first version is that of the library in use,
    // the second that of the headers compiled against; the two can differ.
    if (sdl_loaded) {
        SDL_version linked{};
        SDL_GetVersion(&linked);
        note_system_fact("system", "sdl", "%d.%d.%d (built with %d.%d.%d)", linked.major, linked.minor,
                         linked.patch, SDL_MAJOR_VERSION, SDL_MINOR_VERSION, SDL_PATCHLEVEL);
    } else {
        set_system_fact("system", "sdl", "not loaded");
    }
    set_system_fact("run", "command line", mask_user_profile(plat::process_command_line()));
    set_system_fact("run", "program folder", mask_user_profile(get_program_folder()));
    set_system_fact("run", "data folder", mask_user_profile(get_data_folder()));
    set_system_fact("run", "working folder", mask_user_profile(plat::current_folder()));
    set_system_fact("run", "environment", list_environment());
    set_system_fact("run", "settings", describe_kept_settings());
}
