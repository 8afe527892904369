/*
 * Finds where two state dumps first part by reading both, domain by domain in index order, and
 * comparing the word files byte for byte. The first domain that differs ends the search, so later
 * domains' files are never opened. Its first differing byte gives the word, and the marks of dump
 * `a` turn that into a table and slot. A file that fails to read or has a broken length ends the
 * comparison with `read` still false.
 */
#include "port/replay/port_state_dumps.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/replay/port_state_hash.h"
#include "port/replay/port_state_walks.h"

namespace {

// Leaves the words as raw bytes. Each failure puts the file's name into `error`, since the caller
// shows that text as it stands.
bool read_dump(const std::string& path, int32_t domain, std::vector<uint8_t>& words,
               std::vector<StateDumpMark>& marks, std::string& error) {
    const std::string name = path + '.' + state_dump_letter(domain);
    if (!plat::read_file(name, words, &error)) {
        error = name + ": " + error;
        return false;
    }
    if (words.size() % 8 != 0) {
        error = name + ": " + std::to_string(words.size()) + " bytes are no whole number of words";
        return false;
    }
    std::vector<uint8_t> index;
    const std::string    index_name = name + kDumpIndexSuffix;
    if (!plat::read_file(index_name, index, &error)) {
        error = index_name + ": " + error;
        return false;
    }
    if (index.size() % kDumpMarkBytes != 0) {
        error = index_name + ": " + std::to_string(index.size()) + " bytes are no whole number of marks";
        return false;
    }
    marks.clear();
    // Field offsets must match those dump_state_words writes.
    for (size_t at = 0; at < index.size(); at += kDumpMarkBytes) {
        const uint8_t* m = index.data() + at;
        marks.push_back(StateDumpMark{plat::read_le32(m), plat::read_le32(m + 4), plat::read_le64(m + 8),
                                      plat::read_le32(m + 16), plat::read_le32(m + 20)});
    }
    return true;
}

std::string with_thousands(uint64_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so earlier insertions never shift a later position: 1234567 becomes
    // 1234,567, then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

}  // namespace

StateDumpDifference compare_state_dumps(const std::string& a, const std::string& b) {
    StateDumpDifference result;
    for (int32_t domain = 0; domain < kStateDomainCount; ++domain) {
        std::vector<uint8_t>       words_a;
        std::vector<uint8_t>       words_b;
        std::vector<StateDumpMark> marks_a;
        std::vector<StateDumpMark> marks_b;
        if (!read_dump(a, domain, words_a, marks_a, result.error) ||
            !read_dump(b, domain, words_b, marks_b, result.error)) {
            result.text = result.error;
            return result;
        }
        // Only words decide; indexes that differ over equal words still count as agreement.
        if (words_a == words_b) {
            continue;
        }
        // Bounded by the shorter dump, as this form of std::mismatch does not check the end of
        // `words_b`. With 80 and 96 bytes and no earlier difference it stops at byte 80, word 10.
        const auto first = std::mismatch(
            words_a.begin(),
            words_a.begin() + static_cast<std::ptrdiff_t>(std::min(words_a.size(), words_b.size())),
            words_b.begin());
        const uint64_t byte = static_cast<uint64_t>(first.first - words_a.begin());
        const uint64_t word = byte / 8;
        result.read         = true;
        result.differs      = true;
        result.domain       = domain;
        result.word         = word;
        // The last mark at or before the word: the record whose words hold it.
        const StateDumpMark* mark = nullptr;
        // Stopping early relies on marks in ascending `first_word` order.
        for (const StateDumpMark& m : marks_a) {
            if (m.first_word > word) {
                break;
            }
            mark = &m;
        }
        result.text = std::string(state_domain_name(domain)) + ": ";
        if (mark == nullptr) {
            result.text += "before the first record";
        } else {
            result.table = mark->table;
            result.slot  = mark->slot;
            // Zero words would divide by zero below; the slot then stays the mark's own.
            if (mark->words != 0) {
                // Records packed several to a word are told apart by the first differing byte.
                const uint64_t into = byte - mark->first_word * 8;
                // Whole groups first, then the share within one. With 1 word for 8 records, byte 3
                // adds 3; with 6 words for 1 record, byte 100 adds 100 / 48 = 2.
                result.slot +=
                    static_cast<uint32_t>(into / (8ull * mark->words) * mark->records +
                                          into % (8ull * mark->words) * mark->records / (8ull * mark->words));
            }
            result.text +=
                std::string(state_walk_table_name(result.table)) + ' ' + std::to_string(result.slot);
        }
        result.text += " (word " + with_thousands(word) + ")";
        return result;
    }
    result.read = true;
    result.text = "the dumps agree";
    return result;
}
