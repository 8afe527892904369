#include "port/svc/svc_moddata.h"

#include "engine/svc/svc_missing.h"
#include "port/data/port_modimages.h"

#include <utility>

// --- images and animation scripts ---------------------------------------------------------------------
// Asked by the recording runs only, whose walk of a mod's button cards is not built: it answers no mod
// (NOT_BUILT(17)). The images below are the mods' built images, read from the mod images' table.
bool mod_data_active() {
    return false;
}
bool mod_image_has_32_directions(int image_id) {
    const PortModImage* image = find_mod_image(image_id);
    return image != nullptr && image->directions32;
}
const uint8_t* mod_overlay_block(int image_id, int kind) {
    const PortModImage* image = find_mod_image(image_id);
    if (image == nullptr || kind < 0 || kind >= kModOverlayKinds) {
        return nullptr;
    }
    return static_cast<const uint8_t*>(image->overlays[static_cast<size_t>(kind)]);
}
const GrpHeader* mod_image_grp(int image_id) {
    const PortModImage* image = find_mod_image(image_id);
    return image != nullptr ? static_cast<const GrpHeader*>(image->frames) : nullptr;
}
int mod_image_shared_base(int image_id) {
    const PortModImage* image = find_mod_image(image_id);
    return image != nullptr && image->frames == nullptr ? image->shared_base : -1;
}

const ModAiSpellRow* mod_ai_spell_table(size_t* count) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(17), "mod_ai_spell_table (mods are not built)");
    *count = 0;
    return nullptr;
}

// --- the console's pictures ---
// No mod brings console rows before mods load; only a test puts some in place.
namespace {
std::vector<PortModConsoleRow> test_rows;

const PortModConsoleRow* find_row(int kind, int number) {
    for (const PortModConsoleRow& row : test_rows) {
        if (row.kind == kind && row.number == number) {
            return &row;
        }
    }
    return nullptr;
}
}  // namespace

// NOT_BUILT(17): mods' console rows are not loaded: only a test puts rows in place.
bool mod_has_row(int kind, int number) {
    return find_row(kind, number) != nullptr;
}

// NOT_BUILT(17)
bool mod_picture_drawn(int kind, int number) {
    const PortModConsoleRow* row = find_row(kind, number);
    return row != nullptr && row->drawn;
}

// NOT_BUILT(17)
void set_mod_console_rows(std::vector<PortModConsoleRow> rows) {
    test_rows = std::move(rows);
}
