// The install finder is not built yet. Its answers here are only those that need no search: no kind is
// asked when the command line names none, and no window may be shown. Anything that needs the finder ends
// the start plainly.
#include "port/port_install_finder.h"

#include "port/port_launch_options.h"
#include "port/port_startup_log.h"
#include "port/svc/svc_not_built.h"

InstallKind install_kind_from_options() {
    const LaunchOptions& o = get_launch_options();
    if (o.install.empty() && o.install_folder.empty()) {
        return kInstallNone;
    }
    report_not_built("the install finder");
    show_start_failure("install",
                       "The install finder is not built yet, so --install and --install-folder "
                       "cannot be used; start without them, with the game's folder in VANTRELL_GAME.");
}

InstallKind saved_data_kind() {
    report_not_built("the install finder");
    return kInstallNone;
}

bool install_folder_from_options(std::string& folder) {
    (void)folder;
    return false;
}

bool find_classic_install(std::string& folder) {
    (void)folder;
    report_not_built("the install finder");
    return false;
}

bool install_is_usable(const std::string& game_folder) {
    (void)game_folder;
    report_not_built("the install finder");
    return false;
}

bool window_may_be_shown() {
    return false;
}
