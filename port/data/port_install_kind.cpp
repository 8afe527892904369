#include "port/data/port_install_kind.h"

#include <cstddef>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_settings.h"
#include "port/data/port_casc.h"

namespace {

// Folders travel in buffers of this size wherever classic code meets them.
constexpr size_t kFolderRoom = 260;

// A word ends at its first NUL: a setting's text may hold one, and what follows it never counted.
bool same_text(const std::string& a, const char* b) {
    return plat::ascii_iequal(a.c_str(), b);
}

}  // namespace

InstallKind saved_data_kind_in(PortSettings& settings) {
    std::string data;
    // Read as the classic field of 32 bytes holds it.
    if (!settings.get_text("vantrell", "data", data)) {
        return kInstallNone;
    }
    if (data.size() > 31) {
        data.resize(31);
    }
    if (same_text(data, "vividset")) {
        return kInstallVividset;
    }
    if (same_text(data, "mpq")) {
        return kInstallClassic;
    }
    return kInstallNone;
}

InstallKind saved_data_kind() {
    return saved_data_kind_in(program_settings());
}

bool folder_has_file(const std::string& folder, const char* name) {
    if (name == nullptr || *name == 0) {
        return false;
    }
    if (folder.empty()) {
        return false;
    }
    return plat::find_in_folder(folder, name).has_value();
}

bool folder_has_main_archive(const char* folder) {
    return folder != nullptr && *folder != 0 && folder_has_file(folder, "MarrDat.mpq");
}

InstallKind install_kind_for_options(const LaunchOptions& o) {
    if (!o.install.empty()) {
        if (same_text(o.install, "classic") || same_text(o.install, "mpq")) {
            return kInstallClassic;
        }
        if (same_text(o.install, "vividset") || same_text(o.install, "cindergate")) {
            return kInstallVividset;
        }
        // The start-up refuses the word; here it only names no kind.
        return kInstallNone;
    }
    if (o.install_folder.empty()) {
        return kInstallNone;
    }
    if (folder_has_main_archive(o.install_folder.c_str())) {
        return kInstallClassic;
    }
    char root[kFolderRoom] = {};
    return find_casc_root(o.install_folder.c_str(), root, sizeof root) ? kInstallVividset : kInstallNone;
}

InstallKind install_kind_from_options() {
    static plat::InitOnce once;
    static InstallKind    kind = kInstallNone;
    once.run([] { kind = install_kind_for_options(get_launch_options()); });
    return kind;
}
