/*
 * Keeps a private copy of the string table and hands out pointers into it, so a text is valid only
 * until the next load or free. A failed load leaves the copy empty, and every lookup then gives
 * null.
 */
#include "base/network_texts.h"

#include <cstddef>
#include <vector>

#include "base/exit_callbacks.h"
#include "port/data/port_kovelfile.h"

namespace {

std::vector<uint8_t> network_texts;

}  // namespace

void load_network_texts() {
    add_exit_callback(&free_network_texts);
    network_texts.clear();
    void*    block = nullptr;
    uint32_t size  = 0;
    if (kovel_file_load("rez\\network.tbl", &block, &size, 1, nullptr) && block != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(block);
        // The byte after the reported size is copied too; get_network_text takes it off again, so
        // no offset may point at it.
        network_texts.assign(bytes, bytes + size + 1);
        kovel_file_unload(block);
    }
}

void free_network_texts(uint8_t) {
    network_texts.clear();
}

const char* get_network_text(int n) {
    // A string table: a count, offsets from the table's start, then the texts; every offset is checked.
    const size_t size = network_texts.empty() ? 0 : network_texts.size() - 1;
    if (size < 2 || n < 1) {
        return nullptr;
    }
    const int count = network_texts[0] | network_texts[1] << 8;
    // A count of 3 needs 2 + 2 * 3 = 8 bytes before its offsets can be read.
    if (n > count || size < 2 + 2 * size_t(count)) {
        return nullptr;
    }
    const size_t offset = network_texts[2 * n] | network_texts[2 * n + 1] << 8;
    if (offset >= size) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(network_texts.data() + offset);
}
