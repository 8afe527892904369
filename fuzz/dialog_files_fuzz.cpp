// Feeds arbitrary bytes to the readers of dialog files and string tables: the dialog's widening and
// loading (only when the checked widening accepts the file, as the program ends on any other), a walk of
// every control and element, and every string of the bytes read as a table, each also used as a data-text
// format.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/tbl.h"
#include "engine/dialogs/dlg.h"
#include "port/base/port_alloc.h"
#include "port/formats/port_formats.h"

namespace {

void* block_of(const uint8_t* data, size_t size) {
    void* b = kovel_alloc(static_cast<uint32_t>(size), "fuzz", 0, 0);
    if (size > 0) {
        std::memcpy(b, data, size);
    }
    return b;
}

size_t touch(const char* text) {
    return text != nullptr ? std::strlen(text) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const char* reason  = nullptr;
    void*       probe   = block_of(data, size);
    void*       widened = widen_dialog_bin_checked(probe, nullptr, nullptr, &reason);
    if (widened == nullptr) {
        kovel_free(probe, "fuzz", 0, 0);
    } else {
        kovel_free(widened, "fuzz", 0, 0);
        DialogControl* root  = dialog_load_bytes(block_of(data, size), nullptr, "fuzz");
        size_t         total = 0;
        dialog_for_each_control(root, &total, [](DialogControl* c, void* v) {
            *static_cast<size_t*>(v) += touch(c->text);
            if (c->type == kCtrlAnimatedButton) {
                for (DialogOverlay* e = c->anim.first; e != nullptr; e = e->next) {
                    *static_cast<size_t*>(v) += touch(e->file);
                }
            }
        });
        kovel_free(root, "fuzz", 0, 0);
    }

    StringTable*   table = tbl_from_bytes(data, static_cast<uint32_t>(size), "fuzz");
    const uint32_t count = tbl_count(table);
    for (uint32_t n = 0; n <= count + 1 && n <= 0x10000; ++n) {
        const char* text = tbl_string(table, n);
        touch(text);
        if (text != nullptr) {
            char out[128];
            format_data_text(out, sizeof out, text, "sdu", "Skor", -7, 7u);
        }
    }
    tbl_free(table, "fuzz");
    return 0;
}
