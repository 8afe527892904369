/*
 * Holds an flock on a file and stores the holder's process id in it. The calls go in order: open,
 * try_lock, write_holder, which refuses without the lock; read_holder needs just the open file.
 * Releasing leaves the id in the file, so a number read there does not prove that the lock is
 * held.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace plat {

bool FileLock::open(const std::string& path) {
    release();
    // Not closed on exec: a child must not inherit the lock, and O_CLOEXEC keeps it from doing so.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    return fd_ >= 0;
}

bool FileLock::try_lock() {
    if (fd_ < 0) {
        return false;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    locked_ = true;
    return true;
}

bool FileLock::write_holder(uint32_t pid) {
    if (fd_ < 0 || !locked_) {
        return false;
    }
    char text[32];
    int  n = std::snprintf(text, sizeof text, "%u\n", pid);
    // Emptied first, or "77\n" written over "12345\n" would leave "77\n45\n".
    if (::ftruncate(fd_, 0) != 0) {
        return false;
    }
    return ::pwrite(fd_, text, static_cast<size_t>(n), 0) == n;
}

uint32_t FileLock::read_holder() const {
    if (fd_ < 0) {
        return 0;
    }
    char    text[32] = {};
    ssize_t n        = ::pread(fd_, text, sizeof text - 1, 0);
    if (n <= 0) {
        return 0;
    }
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

void FileLock::release() {
    if (fd_ >= 0) {
        if (locked_) {
            ::flock(fd_, LOCK_UN);
        }
        ::close(fd_);
    }
    fd_     = -1;
    locked_ = false;
}

}  // namespace plat
