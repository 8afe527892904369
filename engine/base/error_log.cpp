/*
 * Text gathers in memory and is written out only when the buffer would overflow or close_error_log
 * runs. write_error_log formats and appends; flush_error_log_buffer opens the file through
 * open_error_log_file if it is closed, and writes at its end. The name is built at the first open
 * and kept until set_error_log_folder asks for a new one.
 */
#include "base/error_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/fatal_error.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_version.h"

namespace {

constexpr size_t   kErrorLogBufferSize = 4096;
constexpr uint64_t kErrorLogMaxSize    = 65536;

// The error log's state, guarded by one re-entrant lock: write_error_log may flush, which opens the file,
// from inside a caller that holds it.
std::recursive_mutex g_log_mutex;
int                  g_log_fd     = -1;
char*                g_log_buffer = nullptr;
// Bytes waiting in the buffer, 0 to 4,096. It is nonzero only once the buffer is allocated, so a
// flush never writes from null.
size_t               g_log_fill   = 0;
std::string          g_log_name;
bool                 g_log_name_pending = true;
std::string          g_log_folder_override;

std::string error_log_folder() {
    if (!g_log_folder_override.empty()) {
        return plat::with_trailing_separator(g_log_folder_override);
    }
    return get_data_folder() + "Errors/";
}

// Writes the buffered text out, opening the file when it is closed; a file that cannot be opened drops it.
void flush_error_log_buffer() {
    if (g_log_fill == 0) {
        return;
    }
    if (g_log_fd < 0 && !open_error_log_file()) {
        // Every way out of a flush leaves the count at 0; write_error_log relies on that for room
        // to copy its text.
        g_log_fill = 0;
        return;
    }
    ::lseek(g_log_fd, 0, SEEK_END);
    ssize_t ignored = ::write(g_log_fd, g_log_buffer, g_log_fill);
    (void)ignored;
    g_log_fill = 0;
}

}  // namespace

void set_error_log_folder(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(g_log_mutex);
    if (g_log_fd >= 0) {
        ::close(g_log_fd);
        g_log_fd = -1;
    }
    // Text still buffered for the old folder is dropped, and the pending mark makes the next open
    // build a new name.
    g_log_folder_override = folder;
    g_log_name_pending    = true;
    g_log_fill            = 0;
}

std::string error_log_path() {
    std::lock_guard<std::recursive_mutex> lock(g_log_mutex);
    return g_log_name;
}

bool open_error_log_file() {
    std::lock_guard<std::recursive_mutex> lock(g_log_mutex);
    bool                                  just_built = false;
    if (g_log_name_pending) {
        std::string folder = error_log_folder();
        plat::create_directories(folder);
        std::string user = plat::user_name().substr(0, 32);
        char        name[64];
        // Each number takes at least two digits: minor 2, build 3 and revision 14 give
        // "020314.ERR" after the user name.
        std::snprintf(name, sizeof name, "%02u%02u%02u.ERR", kProgramVersion.minor, kProgramVersion.build,
                      kProgramVersion.revision);
        g_log_name         = folder + user + name;
        g_log_name_pending = false;
        just_built         = true;
    }
    int fd = ::open(g_log_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Only the open that built the name falls back. The temporary path replaces g_log_name, so
    // later opens and error_log_path use it too.
    if (fd < 0 && just_built) {
        // The data folder cannot take it: the temporary folder stands in for the classic drive root.
        g_log_name = plat::temp_folder() + g_log_name.substr(g_log_name.find_last_of('/') + 1);
        fd         = ::open(g_log_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    // The size is checked only at an open: 65,536 bytes are kept, 65,537 are emptied.
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kErrorLogMaxSize) {
        int ignored = ::ftruncate(fd, 0);
        (void)ignored;
    }
    g_log_fd = fd;
    return true;
}

void begin_error_log_entry() {
    plat::LocalTime t = plat::local_time();
    write_error_log(
        "\r\n------------------------------------------------------\r\nPROGRAM VERSION: %d.%d.%d.%d\r\n"
        "COMPUTER NAME: %s\r\nUSER NAME:\t %s\r\nTIME: %02u/%02u/%02u %02u:%02u:%02u.%3d\r\nINFO: %s\r\n\r\n",
        kProgramVersion.major, kProgramVersion.minor, kProgramVersion.build, kProgramVersion.revision,
        plat::computer_name().substr(0, 64).c_str(), plat::user_name().substr(0, 64).c_str(), t.month, t.day,
        t.year % 100, t.hour, t.minute, t.second, t.millisecond, "");
}

void write_error_log(const char* format, ...) {
    char    text[512];
    va_list args;
    va_start(args, format);
    int n = vformat_text(text, sizeof text, format, args);
    va_end(args);
    // A negative result means that the text was cut or failed; what the local buffer holds, up to
    // 511 characters, is still logged.
    if (n < 0) {
        n = static_cast<int>(std::strlen(text));
    }
    std::lock_guard<std::recursive_mutex> lock(g_log_mutex);
    // With 4,000 bytes waiting, a 96-byte text still fits exactly; a 97-byte one flushes first and
    // then lands at offset 0.
    if (g_log_fill + static_cast<size_t>(n) > kErrorLogBufferSize) {
        flush_error_log_buffer();
    }
    if (g_log_buffer == nullptr) {
        g_log_buffer = static_cast<char*>(std::malloc(kErrorLogBufferSize));
        if (g_log_buffer == nullptr) {
            return;
        }
    }
    std::memcpy(g_log_buffer + g_log_fill, text, static_cast<size_t>(n));
    g_log_fill += static_cast<size_t>(n);
}

// Without close_file the text is written out but the file stays open; after a close, the next
// flush that has text opens the same name again.
void close_error_log(bool close_file) {
    std::lock_guard<std::recursive_mutex> lock(g_log_mutex);
    flush_error_log_buffer();
    if (close_file && g_log_fd >= 0) {
        ::close(g_log_fd);
        g_log_fd = -1;
    }
}
