// A process group leader that is no child of this process, standing for the process that takes a reaped
// child's id: a child starts it in a group of its own with a member, tells its id and exits, and is reaped.
// This process holds the leader and the member only by pidfds, which name those very processes whatever
// happens to their ids, so that checking on them and ending them can never reach a third process.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "platform/clock.h"

namespace test_support {

class StrangerGroup {
public:
    // The leader's id, and whether it and the member were started; checked with started().
    StrangerGroup() {
        int ids[2];
        if (::pipe(ids) != 0) {
            return;
        }
        if (::pipe(replies_) != 0) {
            ::close(ids[0]);
            ::close(ids[1]);
            replies_[0] = replies_[1] = -1;
            return;
        }
        const pid_t middle = ::fork();
        if (middle == 0) {
            ::close(ids[0]);
            ::close(replies_[0]);
            reply_fd() = replies_[1];
            struct sigaction answer {};
            answer.sa_handler = [](int) {
                const char                     byte = reply_byte();
                [[maybe_unused]] const ssize_t n    = ::write(reply_fd(), &byte, 1);
            };
            ::sigaction(SIGUSR1, &answer, nullptr);
            const pid_t leader = ::fork();
            if (leader == 0) {
                ::setpgid(0, 0);
                reply_byte()       = 'L';
                const pid_t member = ::fork();
                if (member == 0) {
                    // The member tells both ids once both answer as themselves, in the leader's group.
                    reply_byte()        = 'M';
                    const pid_t told[2] = {::getpgrp(), ::getpid()};
                    if (::write(ids[1], told, sizeof told) != static_cast<ssize_t>(sizeof told)) {
                        ::_exit(1);
                    }
                    for (;;) {
                        ::pause();
                    }
                }
                ::close(ids[1]);
                for (;;) {
                    ::pause();
                }
            }
            ::_exit(leader > 0 ? 0 : 1);
        }
        ::close(ids[1]);
        ::close(replies_[1]);
        replies_[1]        = -1;
        pid_t      told[2] = {0, 0};
        const bool read =
            middle > 0 && ::read(ids[0], told, sizeof told) == static_cast<ssize_t>(sizeof told);
        ::close(ids[0]);
        if (middle > 0) {
            ::waitpid(middle, nullptr, 0);
        }
        if (!read) {
            return;
        }
        // Neither can end before it is signalled, so the ids still name them when the pidfds are opened.
        leader_    = told[0];
        leader_fd_ = open_pidfd(told[0]);
        member_fd_ = open_pidfd(told[1]);
    }
    ~StrangerGroup() {
        for (int fd : {member_fd_, leader_fd_}) {
            if (fd >= 0) {
                ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
                ::close(fd);
            }
        }
        if (replies_[0] >= 0) {
            ::close(replies_[0]);
        }
    }
    StrangerGroup(const StrangerGroup&)            = delete;
    StrangerGroup& operator=(const StrangerGroup&) = delete;

    bool  started() const { return leader_fd_ >= 0 && member_fd_ >= 0; }
    pid_t leader() const { return leader_; }
    // Whether the leader and the member both still run, asked of them: each answers a SIGUSR1 sent through
    // its pidfd. A signal that ends a process has doomed it by the time its kill(2) returned, so one that
    // was sent before this call is never answered: the process's pidfd turns readable instead.
    bool untouched() const {
        if (!started()) {
            return false;
        }
        for (int fd : {leader_fd_, member_fd_}) {
            if (::syscall(SYS_pidfd_send_signal, fd, SIGUSR1, nullptr, 0) != 0) {
                return false;
            }
        }
        bool           leader = false, member = false;
        const uint64_t until = plat::tick_count_ms() + 20000;
        while (!(leader && member) && plat::tick_count_ms() < until) {
            pollfd p[3] = {{replies_[0], POLLIN, 0}, {leader_fd_, POLLIN, 0}, {member_fd_, POLLIN, 0}};
            if (::poll(p, 3, 100) < 0) {
                continue;
            }
            if ((p[1].revents & POLLIN) != 0 || (p[2].revents & POLLIN) != 0) {
                return false;
            }
            char byte = 0;
            if ((p[0].revents & POLLIN) != 0 && ::read(replies_[0], &byte, 1) == 1) {
                leader = leader || byte == 'L';
                member = member || byte == 'M';
            }
        }
        return leader && member;
    }

private:
    static int  open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
    static int& reply_fd() {
        static int fd = -1;
        return fd;
    }
    static char& reply_byte() {
        static char byte = 0;
        return byte;
    }

    pid_t leader_     = 0;
    int   leader_fd_  = -1;
    int   member_fd_  = -1;
    int   replies_[2] = {-1, -1};
};

}  // namespace test_support
