// A lock held on a file for the life of a process, in place of the Windows named shared object: the
// kernel releases it when the holder ends, however it ends (even by kill -9), so a crashed holder never
// blocks the next one. The file also carries the holder's process id for the others to read.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

class FileLock {
public:
    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&)            = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens (creating) the file; false when it cannot be opened at all.
    bool open(const std::string& path);
    // Takes the lock without waiting; true when this process now holds it.
    bool try_lock();
    // Writes this process's id into the file (after the lock is taken).
    bool write_holder(uint32_t pid);
    // The id the holder wrote, 0 while none is written.
    uint32_t read_holder() const;
    void     release();
    bool     is_open() const { return fd_ >= 0; }

private:
    int  fd_     = -1;
    bool locked_ = false;
};

}  // namespace plat
