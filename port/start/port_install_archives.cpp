/*
 * Opens an install's archives for reading and keeps the handles until the object is destroyed. The
 * kind comes from the command line, else from the saved choice; the classic files are tried first
 * unless the kind is kInstallVividset, and the storage is the fallback when no main archive is
 * found.
 */
#include "port/start/port_install_archives.h"

#include "platform/files.h"
#include "port/data/port_casc.h"
#include "port/data/port_kovelfile.h"
#include "port/start/port_install_finder.h"

namespace {

// The game's own search priorities: the patch above the expansion above the main archive, so that a name
// reads from the file the game itself would take.
constexpr uint32_t kPatchPriority     = 7000;
constexpr uint32_t kExpansionPriority = 2500;
constexpr uint32_t kMainPriority      = 2000;
constexpr uint32_t kReadFlags         = 2;

}  // namespace

InstallArchives::~InstallArchives() {
    // Closes in the reverse of the opening order; open_one stores a handle after a successful
    // open, so no null gets here.
    for (auto it = archives_.rbegin(); it != archives_.rend(); ++it) {
        kovel_archive_close(*it);
    }
}

bool InstallArchives::open(const std::string& game_folder) {
    auto open_one = [&](const std::string& path, uint32_t priority) {
        KovelArchive* archive = nullptr;
        if (kovel_archive_open(path.c_str(), priority, kReadFlags, &archive) == 0 || archive == nullptr) {
            return false;
        }
        archives_.push_back(archive);
        return true;
    };
    InstallKind kind = install_kind_from_options();
    if (kind == kInstallNone) {
        kind = saved_data_kind();
    }
    const std::optional<std::string> main = plat::find_in_folder(game_folder, "MarrDat.mpq");
    if (kind != kInstallVividset && main) {
        if (!open_one(*main, kMainPriority)) {
            return false;
        }
        for (const auto& [name, priority] :
             {std::pair{"ridov_or.oza", kPatchPriority}, std::pair{"AshnDat.mpq", kExpansionPriority}}) {
            if (const std::optional<std::string> path = plat::find_in_folder(game_folder, name)) {
                // The result is dropped because the patch and the expansion are optional: the main
                // archive alone makes open succeed.
                open_one(*path, priority);
            }
        }
        return true;
    }
    return kind != kInstallClassic && casc_available() && open_one(kVividsetArchiveName, kMainPriority);
}
