// Counts the times a file of a folder is replaced whole (a temporary renamed over it, or a file written and
// closed under its name) from the moment it is made: the kernel queues each one, so none is missed however
// quickly they follow one another or however seldom the count is read.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace test_support {

class FileReplaceCount {
public:
    FileReplaceCount(const std::string& folder, std::string name) : name_(std::move(name)) {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileReplaceCount() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileReplaceCount(const FileReplaceCount&)            = delete;
    FileReplaceCount& operator=(const FileReplaceCount&) = delete;

    bool watching() const { return fd_ >= 0; }
    // The kernel's queue ran over: the count may be short.
    bool overflowed() const { return overflowed_; }
    // The replacements queued so far, all of them since the watch began.
    int count() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : -1;
            if (n <= 0) {
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_Q_OVERFLOW) != 0) {
                    overflowed_ = true;
                } else if (e->len > 0 && name_ == e->name) {
                    ++count_;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return count_;
    }

private:
    std::string name_;
    int         fd_         = -1;
    int         count_      = 0;
    bool        overflowed_ = false;
};

}  // namespace test_support
