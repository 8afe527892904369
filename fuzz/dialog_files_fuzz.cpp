// Feeds arbitrary bytes to the readers of dialog files and string tables: the dialog's widening and
// loading (only when the checked widening accepts the file, as the program ends on any other), a walk of
// every control and element, and every string of the bytes read as a table, each also used as a data-text
// format. The allocator and the file layer are stood in for here: these readers only take blocks.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/dialogs/dlg.h"
#include "engine/dialogs/tbl.h"
#include "platform/message_box.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/formats/port_formats.h"

// --- stand-ins: a block with its size in front; no files; no boxes --------------------------------------
void* kovel_alloc(uint32_t size, const char*, int32_t, uint32_t) {
    auto* p = static_cast<uint64_t*>(std::calloc(1, size + 16));
    p[0]    = size;
    return p + 2;
}
int kovel_free(void* block, const char*, int32_t, uint32_t) {
    if (block != nullptr) {
        std::free(static_cast<uint64_t*>(block) - 2);
    }
    return 1;
}
uint64_t kovel_block_size(const void* block) {
    return block != nullptr ? static_cast<const uint64_t*>(block)[-2] : 0;
}
int kovel_file_open_ex(KovelArchive*, const char*, uint32_t, void**) {
    return 0;
}
int kovel_file_close(KovelFile*) {
    return 1;
}
int kovel_file_load(const char*, void**, uint32_t*, uint32_t, KovelReadRequest*) {
    return 0;
}
int kovel_file_unload(void*) {
    return 1;
}
namespace plat {
void show_fault_box(BoxKind, const char*, const char*) {}
}  // namespace plat
ControlProc control_type_proc(uint16_t) {
    return nullptr;
}
ControlDraw control_type_draw(uint16_t) {
    return nullptr;
}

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
