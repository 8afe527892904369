#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace plat {

size_t page_size() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

void* map_guarded_pages(size_t usable_bytes) {
    const size_t page = page_size();
    if (usable_bytes % page != 0 || usable_bytes > SIZE_MAX - page) {
        return nullptr;
    }
    void* base =
        ::mmap(nullptr, usable_bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        return nullptr;
    }
    char* guard = static_cast<char*>(base) + usable_bytes;
    if (::mprotect(guard, page, PROT_NONE) != 0) {
        ::munmap(base, usable_bytes + page);
        return nullptr;
    }
    return base;
}

void keep_freed_memory() {
    // Up to 512 MB free at the heap's top stay; the heap grows 16 MB at a time.
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    ::mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}

bool decommit_pages(void* start, size_t bytes) {
    // The order matters: protect first, so that no other thread can touch the range between the two calls
    // and fault memory back in.
    if (::mprotect(start, bytes, PROT_NONE) != 0) {
        return false;
    }
    return ::madvise(start, bytes, MADV_DONTNEED) == 0;
}

void* reserve_pages(size_t bytes) {
    // MAP_NORESERVE: a large reservation is address space only and never counts against the commit limit.
    void* start = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return start == MAP_FAILED ? nullptr : start;
}

bool commit_pages(void* start, size_t bytes) {
    return ::mprotect(start, bytes, PROT_READ | PROT_WRITE) == 0;
}

bool release_pages(void* start, size_t bytes) {
    return ::munmap(start, bytes) == 0;
}

void prefer_large_pages(void* start, size_t bytes) {
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    const auto          from       = reinterpret_cast<uintptr_t>(start);
    const uintptr_t     first      = (from + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t     end        = (from + bytes) & ~(kLargePage - 1);
    if (bytes == 0 || from > UINTPTR_MAX - bytes || end <= first) {
        return;
    }
    // The collapse (Linux 6.1 on; the C library's header may not name it yet) moves pages already touched,
    // which the first advice alone leaves small until the system's background pass gets to them.
    constexpr int kCollapse = 25;
    void* const   at        = reinterpret_cast<void*>(first);
    ::madvise(at, end - first, MADV_HUGEPAGE);
    ::madvise(at, end - first, kCollapse);
}

bool memory_is_readable(const void* start, size_t bytes) {
    if (bytes == 0) {
        return true;
    }
    // Reading our own memory through the kernel reports an unmapped or protected range as EFAULT instead of
    // raising a signal in the caller.
    char        sink[64];
    const char* at   = static_cast<const char*>(start);
    size_t      left = bytes;
    while (left > 0) {
        size_t       chunk  = left < sizeof(sink) ? left : sizeof(sink);
        struct iovec local  = {sink, chunk};
        struct iovec remote = {const_cast<char*>(at), chunk};
        ssize_t      got    = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
        if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
            // Some sandboxes forbid the call; a pipe write reads the same bytes and fails the same way.
            int fds[2];
            if (::pipe(fds) != 0) {
                return false;
            }
            ssize_t wrote = ::write(fds[1], at, chunk);
            ::close(fds[0]);
            ::close(fds[1]);
            got = wrote;
        }
        if (got != static_cast<ssize_t>(chunk)) {
            return false;
        }
        at += chunk;
        left -= chunk;
    }
    return true;
}

}  // namespace plat
