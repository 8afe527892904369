// The thread-sanitizer build of the settings store and the log channels links them alone, without the launch
// options: the tests give every store and log a folder of their own, and the program's data folder is
// never reached.
#include <cstdio>
#include <cstdlib>

#include "port/start/port_launch_options.h"

const std::string& get_data_folder() {
    std::fputs("the thread-sanitizer build has no data folder\n", stderr);
    std::abort();
}

std::string data_path(std::string_view name) {
    (void)name;
    return get_data_folder();
}
