/*
 * Writes and reads small integers and lists of record numbers as fixed little-endian bytes and
 * compressed blocks. A list starts with its count from the integer helpers; in the form of runs,
 * index_runs shortens it on the way out and index_list_from_runs expands it on the way in. The
 * file does not say which form it holds, so a list must be read with the same `runs` flag it was
 * written with and at the same place in the order of calls.
 */
#include "base/saved_values.h"

#include "base/compress.h"

#include <cstdint>

bool write_saved_u16(FILE* file, uint32_t value) {
    // Shifting picks the bytes whatever the processor's own byte order. Bits above the sixteenth
    // are dropped: 0x12345 is stored as 45 23.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return file != nullptr && std::fwrite(bytes, 1, 2, file) == 2;
}

bool write_saved_u32(FILE* file, uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return file != nullptr && std::fwrite(bytes, 1, 4, file) == 4;
}

bool read_saved_u16(FILE* file, uint32_t* value) {
    uint8_t bytes[2];
    // A short read returns before the assignment, so the caller's value stays as it was.
    if (file == nullptr || std::fread(bytes, 1, 2, file) != 2) {
        return false;
    }
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8);
    return true;
}

bool read_saved_u32(FILE* file, uint32_t* value) {
    uint8_t bytes[4];
    if (file == nullptr || std::fread(bytes, 1, 4, file) != 4) {
        return false;
    }
    *value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
             (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

bool save_refusal(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

// Greedy, from left to right: 5 6 7 3 9 8 gives the pairs 5-7, 3-3 and 9-8.
std::vector<uint32_t> index_runs(const std::vector<uint32_t>& order) {
    std::vector<uint32_t> runs;
    for (size_t at = 0; at < order.size();) {
        const uint32_t first = order[at];
        size_t         end   = at + 1;
        // Steps in 64 bits: a run never wraps past the ends of the numbers.
        const auto step = [&](size_t i) { return int64_t{order[i]} - int64_t{order[i - 1]}; };
        // The first step fixes the run's direction. Equal neighbours step by 0 and start a new
        // run, so duplicates survive.
        if (end < order.size() && (step(end) == 1 || step(end) == -1)) {
            const int64_t direction = step(end);
            while (end < order.size() && step(end) == direction) {
                ++end;
            }
        }
        runs.push_back(first);
        runs.push_back(order[end - 1]);
        at = end;
    }
    return runs;
}

bool index_list_from_runs(const uint32_t* pairs, size_t run_count, uint32_t count,
                          std::vector<uint32_t>& order) {
    order.clear();
    // No runs for a count of 0 passes and gives an empty list.
    if (run_count > count || (count != 0 && run_count == 0)) {
        return false;
    }
    order.reserve(count);
    for (size_t r = 0; r < run_count; ++r) {
        const uint32_t first = pairs[2 * r];
        const uint32_t last  = pairs[2 * r + 1];
        // The length is taken in 64 bits because a run from 0 to 0xFFFFFFFF holds 4294967296
        // numbers, which 32 bits would wrap to 0.
        const uint64_t n     = (first <= last ? uint64_t{last} - first : uint64_t{first} - last) + 1;
        // The size never exceeds the count here, so the subtraction cannot wrap. Checking before
        // the resize keeps a bad run from growing the list: with a count of 5 and 3 written, a run
        // of 3 is refused.
        if (n > count - order.size()) {
            order.clear();
            return false;
        }
        // A free list's run spans most of its table: its numbers are written in place, not pushed one by one.
        const size_t at = order.size();
        order.resize(at + static_cast<size_t>(n));
        uint32_t* out = order.data() + at;
        if (first <= last) {
            for (uint64_t k = 0; k < n; ++k) {
                out[k] = static_cast<uint32_t>(first + k);
            }
        } else {
            // Counting k rather than the number itself ends the loop even when the run goes down
            // to 0.
            for (uint64_t k = 0; k < n; ++k) {
                out[k] = static_cast<uint32_t>(first - k);
            }
        }
    }
    if (order.size() != count) {
        order.clear();
        return false;
    }
    return true;
}

bool write_index_list(FILE* file, const std::vector<uint32_t>& order, bool runs) {
    if (!write_saved_u32(file, static_cast<uint32_t>(order.size()))) {
        return false;
    }
    // An empty list ends after its count; read_index_list stops at the same point, so whatever
    // follows in the file stays aligned.
    if (order.empty()) {
        return true;
    }
    if (!runs) {
        return write_compressed_block(order.data(), order.size() * 4, file) != 0;
    }
    const std::vector<uint32_t> pairs = index_runs(order);
    return write_saved_u32(file, static_cast<uint32_t>(pairs.size() / 2)) &&
           write_compressed_block(pairs.data(), pairs.size() * 4, file) != 0;
}

bool read_index_list(FILE* file, size_t limit, std::vector<uint32_t>& order, bool runs) {
    uint32_t count = 0;
    order.clear();
    // The limit is tested before any room is made, so a damaged count cannot ask for a huge list.
    if (!read_saved_u32(file, &count) || count > limit) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    if (!runs) {
        // The list has its full length before the block is read into it, so its contents count
        // only when the result is true.
        order.assign(count, 0);
        return read_compressed_block(order.data(), order.size() * 4, file) == 1;
    }
    // Every run holds at least one number: more runs than numbers are refused before room is made for them.
    uint32_t run_count = 0;
    if (!read_saved_u32(file, &run_count) || run_count == 0 || run_count > count) {
        return false;
    }
    std::vector<uint32_t> pairs(static_cast<size_t>(run_count) * 2);
    if (read_compressed_block(pairs.data(), pairs.size() * 4, file) != 1) {
        return false;
    }
    return index_list_from_runs(pairs.data(), run_count, count, order);
}
