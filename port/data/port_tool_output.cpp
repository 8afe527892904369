/*
 * Chooses between replacing a file whole and writing into an existing special file, by what stat
 * reports for the path.
 */
#include "port/data/port_tool_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

bool write_tool_output(const char* path, const void* data, size_t size, std::string& error) {
    struct stat target {};
    if (::stat(path, &target) != 0 || S_ISREG(target.st_mode)) {
        return plat::write_file_atomic(path, data, size, &error);
    }
    // Without O_CREAT, a target that has vanished since the stat is an error, not a new file.
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    size_t      done  = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write that returns 0 sets no errno, so EIO supplies the reason.
            error = std::strerror(n < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
