/*
 * Fills a buffer by calling getrandom until it is full, since one call may give fewer bytes than
 * asked; a size of 0 succeeds without a call.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace plat {

bool system_random_bytes(void* buffer, size_t size) {
    auto*  bytes = static_cast<uint8_t*>(buffer);
    size_t done  = 0;
    while (done < size) {
        const ssize_t n = ::getrandom(bytes + done, size - done, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace plat
