#include "port/svc/svc_moddata.h"

#include "port/data/port_modimages.h"

#include <vector>

// --- images and animation scripts ---------------------------------------------------------------------
// The mods' built images, read from the mod images' table.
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

namespace {

// The spell codes a cast card's "ai" names (1 to 20) stand for the unit code's searches in the same order:
// codes 1 to 19 are searches 0 to 18, code 20 the crowd search by the cast's own range.
constexpr int kLastSearchCode = 19;
constexpr int kRangeSearch    = 20;
constexpr int kFirstModUnit   = 256;

std::vector<ModAiSpellRow> spell_rows;

}  // namespace

const ModAiSpellRow* mod_ai_spell_table(size_t* count) {
    // Rebuilt from the cards at every ask: a mod's cards come and go with its pushes and the put-away after
    // a game, and a table kept from before would cast the orders of cards no longer there.
    spell_rows.clear();
    size_t             cards = 0;
    const PortModCard* card  = mod_cards(&cards);
    for (size_t i = 0; card != nullptr && i < cards; ++i) {
        const PortModCard& c = card[i];
        if (c.owner < kFirstModUnit || c.order == 0 || c.ai_spell == 0 || c.ai_spell > kRangeSearch) {
            continue;
        }
        ModAiSpellRow row{};
        row.unit_type = c.owner;
        row.order     = c.order;
        row.tech      = c.tech;
        row.search    = static_cast<uint8_t>(c.ai_spell <= kLastSearchCode ? c.ai_spell - 1 : kRangeSearch);
        row.range     = 0;
        spell_rows.push_back(row);
    }
    *count = spell_rows.size();
    return spell_rows.empty() ? nullptr : spell_rows.data();
}
