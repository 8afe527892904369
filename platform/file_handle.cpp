/*
 * Reads regular files through a handle that owns one descriptor. Both read calls give read_all a
 * small lambda: one wraps read, which moves the file's position, the other wraps pread, which
 * leaves it alone. So seek_file and file_position matter to read_file_at_position and not to
 * read_file_at_offset. A failed call answers with false, a null pointer or UINT64_MAX.
 */
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

struct SysFile {
    int fd = -1;
};

SysFile* open_file_for_reading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    return new SysFile{fd};
}

void close_file(SysFile* file) {
    if (file == nullptr) {
        return;
    }
    ::close(file->fd);
    delete file;
}

namespace {

// Both reads loop over short reads and EINTR: a regular file gives fewer bytes only at its end.
template <typename ReadOnce>
bool read_all(void* buffer, size_t count, size_t* out_read, ReadOnce read_once) {
    size_t done = 0;
    auto*  out  = static_cast<uint8_t*>(buffer);
    // Reaching the end of the file early is a success with a short count, so a caller that needs
    // all count bytes must compare out_read. On an error it still tells how many bytes arrived
    // first.
    while (done < count) {
        ssize_t n = read_once(out + done, count - done, done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (out_read) {
                *out_read = done;
            }
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (out_read) {
        *out_read = done;
    }
    return true;
}

}  // namespace

bool read_file_at_position(SysFile* file, void* buffer, size_t count, size_t* out_read) {
    if (file == nullptr) {
        errno = EBADF;
        return false;
    }
    return read_all(buffer, count, out_read,
                    [&](uint8_t* at, size_t left, size_t) { return ::read(file->fd, at, left); });
}

bool read_file_at_offset(SysFile* file, uint64_t offset, void* buffer, size_t count, size_t* out_read) {
    if (file == nullptr) {
        errno = EBADF;
        return false;
    }
    return read_all(buffer, count, out_read, [&](uint8_t* at, size_t left, size_t done) {
        // pread advances nothing, so each round adds what is done: after 100 of 300 bytes at
        // offset 1000, the next call asks for 200 bytes at 1100.
        return ::pread(file->fd, at, left, static_cast<off_t>(offset + done));
    });
}

bool seek_file(SysFile* file, uint64_t offset) {
    if (file == nullptr) {
        errno = EBADF;
        return false;
    }
    // An offset past the end is accepted; a read there gives 0 bytes.
    return ::lseek(file->fd, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

uint64_t file_position(SysFile* file) {
    if (file == nullptr) {
        return UINT64_MAX;
    }
    const off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    return at < 0 ? UINT64_MAX : static_cast<uint64_t>(at);
}

uint64_t sys_file_size(SysFile* file) {
    struct stat st {};
    if (file == nullptr || ::fstat(file->fd, &st) != 0) {
        return UINT64_MAX;
    }
    return static_cast<uint64_t>(st.st_size);
}

int last_system_error() {
    return errno;
}

}  // namespace plat
