// The top level of the .vqm converter: map.json's format and version, the compatibility values, the
// extended-players rule, every section in its fixed order and the scenario's format version
// (port_vqm_convert.h).
#include <cstdio>
#include <string>
#include <vector>

#include "port/data/port_vqm_convert.h"

namespace {

constexpr int64_t kFormatVersion  = 1;
// The full location table: 255 records of 20 bytes, 5100 in all. It has to agree with the record
// count and size in vqm_mrgn_section.
constexpr size_t  kMrgnPaddedSize = 255 * 20;

bool is_number(const PortJson& value) {
    return value.kind == kJsonNumber;
}

bool present(const PortJson& value) {
    return value.kind != kJsonAbsent;
}

bool is_true(const PortJson& value) {
    return value.kind == kJsonBool && value.flag;
}

// A body cut or zero-padded to exactly `size` bytes.
void fit(std::vector<uint8_t>& body, size_t size) {
    body.resize(size, 0);
}

// The slot's entry: players 0 to 10, the neutral object for slot 11; an empty object for a missing one.
const PortJson& slot_entry(const PortJson& document, size_t slot) {
    static const PortJson kEmpty = [] {
        PortJson value;
        value.kind = kJsonObject;
        return value;
    }();
    const PortJson& entry =
        slot == 11 ? json_member(document, "neutral") : json_element(json_member(document, "players"), slot);
    return entry.kind == kJsonObject ? entry : kEmpty;
}

PortJson text_value(const char* text) {
    PortJson value;
    value.kind = kJsonString;
    value.text = text;
    return value;
}

// "WAV " and "SWNM": a table of 4-byte string numbers filled from an object keyed by decimal numbers.
std::vector<uint8_t> numbered_texts(PortVqmConverter& context, const PortJson& object, int64_t first,
                                    int64_t count, uint32_t size) {
    // The table is filled at its full size and cut or padded only afterwards, so no offset depends
    // on the wanted size. Numbers outside the range are passed over without an error. For "SWNM",
    // which starts at 1, key "3" is stored at byte 8 and key "257" is skipped; for "WAV ", which
    // starts at 0, key "3" is stored at byte 12.
    std::vector<uint8_t> body(static_cast<size_t>(count) * 4, 0);
    for (const PortJsonMember& member : object.members) {
        const int64_t number = vqm_read_decimal(member.name);
        if (number < first || number >= first + count) {
            continue;
        }
        vqm_put_le(body, static_cast<size_t>(number - first) * 4, vqm_text_id(context, member.value), 4);
    }
    fit(body, size);
    return body;
}

}  // namespace

// Sections are gathered in two lists and become bytes only at the end. The strings can be built
// only when every section has asked for its texts, yet they belong before the second list, so they
// are added to the first one late. Calls to fail stop at once, while errors recorded by the
// section functions let the work go on until the check near the end. Until that check has passed,
// `out` is not touched.
bool vqm_to_scenario(PortVqmConverter& context, const PortVqmMap& map, std::vector<uint8_t>& out) {
    const PortJson&             doc = map.json;
    std::vector<PortVqmSection> first;
    std::vector<PortVqmSection> second;
    auto                        fail = [&](const std::string& text) {
        vqm_set_error(context, text);
        return false;
    };

    // 1-3: what the document is and the values every later step reads.
    const PortJson& format = json_member(doc, "format");
    if (format.kind != kJsonString || format.text != "vantrell-map") {
        return fail("not a Vantrell map");
    }
    if (vqm_read_int(json_member(doc, "version"), 1) > kFormatVersion) {
        char text[128];
        std::snprintf(text, sizeof(text), "format version %lld, where this Vantrell reads version %d",
                      static_cast<long long>(vqm_read_int(json_member(doc, "version"), 0)),
                      static_cast<int>(kFormatVersion));
        return fail(text);
    }
    const PortJson& compat          = json_member(doc, "compat");
    const PortJson& size            = json_member(doc, "size");
    const int64_t   width           = vqm_read_int(json_element(size, 0), 0);
    const int64_t   height          = vqm_read_int(json_element(size, 1), 0);
    const PortJson& expansion_value = json_member(doc, "expansion");
    // Only an explicit false turns the expansion off; a missing, null or text value leaves it on.
    const bool      expansion       = !(expansion_value.kind == kJsonBool && !expansion_value.flag);
    context.text_encoding           = json_string_or(json_member(doc, "text_encoding"), "utf-8");
    vqm_collect_string_ids(context, doc);
    // Cleared here and read only after the sections are built, because the answer depends on what
    // the map turns out to place.
    context.places_mod_units = false;

    // The header's sides are 16-bit: a larger side would be kept as its low bits, a different map.
    if (width < 0 || height < 0 || width > 65535 || height > 65535) {
        char text[160];
        std::snprintf(text, sizeof(text), "the map is %lld by %lld tiles, more than a map's header holds",
                      static_cast<long long>(width), static_cast<long long>(height));
        return fail(text);
    }

    // 4-9: the version's start and the sections that say what kind of scenario this is.
    const PortJson& chk_version      = json_member(compat, "chk_version");
    const bool      given_version    = is_number(chk_version);
    // A version in "compat" wins over the one derived from "expansion". It also changes the
    // defaults below: with a given version, "TYPE", "IVE2" and "VCOD" are written only if "compat"
    // names them, and without one they get standard contents.
    int64_t         version          = given_version ? vqm_read_int(chk_version, 0) : (expansion ? 205 : 63);
    // `version` can still be raised once the strings are built, so the location table uses this
    // fixed copy.
    const int64_t   starting_version = version;
    const PortJson& type             = json_member(compat, "type");
    if (!given_version || type.kind == kJsonString) {
        const std::string text = json_string_or(type, expansion ? "RAWB" : "RAWS");
        vqm_add_section(first, "TYPE", std::vector<uint8_t>(text.begin(), text.end()));
    }
    // "VER " needs its place now but its value comes last, so an empty body holds the place. An
    // index is kept and not a pointer, because the list grows and may move its elements; it is 0
    // or 1, depending on whether "TYPE" was written.
    const size_t ver_at = first.size();
    vqm_add_section(first, "VER ", {});
    if (is_number(json_member(compat, "iver"))) {
        vqm_add_section(first, "IVER", vqm_u16_section(vqm_read_int(json_member(compat, "iver"), 0)));
    }
    const PortJson& ive2 = json_member(compat, "ive2");
    if (is_number(ive2) || !given_version) {
        vqm_add_section(first, "IVE2", vqm_u16_section(vqm_read_int(ive2, 11)));
    }
    const std::string vcod = json_string_or(json_member(compat, "vcod"), given_version ? "" : "standard");
    if (vcod == "standard") {
        // A check-only run does not fetch the standard block, so the section is missing from its
        // result and from the size total.
        if (!context.check_only) {
            uint32_t       length = 0;
            const uint8_t* block  = vqm_calls.map_vcod_block(&length);
            vqm_add_section(first, "VCOD", std::vector<uint8_t>(block, block + length));
        }
    } else if (!vcod.empty()) {
        vqm_add_section(first, "VCOD", vqm_decode_base64(vcod));
    }

    // 10-11: the limits and the extended player slots.
    const PortJson& players = json_member(doc, "players");
    const PortJson& limits  = json_member(doc, "limits");
    if (limits.kind == kJsonString && limits.text != "classic") {
        return fail("unknown limits " + limits.text);
    }
    if (limits.kind != kJsonString && limits.kind != kJsonAbsent && limits.kind != kJsonNull) {
        return fail("unknown limits value");
    }
    // The checks above leave only "classic" as possible text, so any string at this point means
    // classic limits.
    context.classic_limits   = limits.kind == kJsonString;
    context.extended_players = false;
    const size_t n           = vqm_list_size(players);
    if (!context.classic_limits) {
        // Extended slots are turned on by what the entries from the ninth on say, not by their
        // number. Under classic limits the loop is skipped, so such a map keeps to the 11-entry
        // limit below.
        for (size_t i = 8; i < n; ++i) {
            const int32_t slot =
                vqm_resolve_id(context, kVqmSlotNames, json_member(players.elements[i], "slot"), "slot", 0);
            if (slot == 5 || slot == 6) {
                context.extended_players = true;
            }
        }
    }
    // The condition reads as: more than 64 entries with extended players, more than 11 without.
    // Eleven entries fill slots 0 to 10, since slot 11 comes from "neutral".
    if (context.extended_players ? n > 64 : n > 11) {
        return fail(context.extended_players ? "more players than Vantrell holds"
                                             : "more player slots than a classic map holds");
    }
    // Slot 11 has no entry in "players", so longer lists count one slot more than they have
    // entries: 12 entries make 13 slots, and the twelfth entry is slot 12.
    context.slot_count = n <= 11 ? 12 : static_cast<int32_t>(n) + 1;
    if (context.extended_players) {
        vqm_add_section(first, "VQPL", vqm_vqpl_section(context, players));
        std::vector<uint8_t> vqrg = vqm_vqrg_section(context, players);
        // An empty result means that no extended slot has a three-part "rgb", and the section is
        // then left out.
        if (!vqrg.empty()) {
            vqm_add_section(first, "VQRG", vqrg);
        }
    }

    // 12-16: the twelve classic slots.
    static const PortJson kInactive = text_value("inactive");
    static const PortJson kSkor     = text_value("skor");
    std::vector<uint8_t>  owners(12), editor_owners(12), races(12);
    for (size_t slot = 0; slot < 12; ++slot) {
        const PortJson& entry      = slot_entry(doc, slot);
        const PortJson& type_value = json_member(entry, "slot");
        const PortJson& race_value = json_member(entry, "race");
        const PortJson& editor     = json_member(entry, "editor_slot");
        owners[slot]               = static_cast<uint8_t>(
            vqm_resolve_id(context, kVqmSlotNames, present(type_value) ? type_value : kInactive, "slot", 0));
        races[slot] = static_cast<uint8_t>(
            vqm_resolve_id(context, kVqmRaceNames, present(race_value) ? race_value : kSkor, "race", 0));
        // The owner must be resolved first: it is the editor's value when "editor_slot" is
        // missing, and the fallback for one that names nothing.
        editor_owners[slot] = present(editor)
                                  ? static_cast<uint8_t>(vqm_resolve_id(context, kVqmSlotNames, editor,
                                                                        "editor slot", owners[slot]))
                                  : owners[slot];
    }
    vqm_add_section(first, "IOWN", editor_owners);
    vqm_add_section(first, "OWNR", owners);
    vqm_add_section(first, "ERA ",
                    vqm_u16_section(vqm_resolve_id(context, kVqmTilesetNames, json_member(doc, "tileset"),
                                                   "tileset", 0)));
    std::vector<uint8_t> dim;
    vqm_append_le(dim, static_cast<uint64_t>(width), 2);
    vqm_append_le(dim, static_cast<uint64_t>(height), 2);
    vqm_add_section(first, "DIM ", dim);
    vqm_add_section(first, "SIDE", races);

    // 17-22: tiles, availability, placed units and the editor's layers.
    const std::vector<uint8_t>* tiles      = vqm_find_layer(map, "tiles");
    // A copy, because it may be extended and cut below while the map stays as it was opened. A map
    // without a "tiles" layer gives an empty body.
    std::vector<uint8_t>        mtxm       = tiles ? *tiles : std::vector<uint8_t>{};
    const PortJson&             mtxm_bytes = json_member(compat, "mtxm_bytes");
    // The extra tiles count only together with a byte count, and they go in before the cut. With
    // 100 bytes of tiles, 20 extra and a count of 110, the first 10 extra bytes stay; with 130,
    // ten zero bytes follow.
    if (is_number(mtxm_bytes)) {
        if (const std::vector<uint8_t>* extra = vqm_find_layer(map, "tiles_extra")) {
            mtxm.insert(mtxm.end(), extra->begin(), extra->end());
        }
        fit(mtxm, vqm_read_size(context, mtxm_bytes, 0, "mtxm_bytes"));
    }
    vqm_add_section(first, "MTXM", mtxm);
    const PortJson& availability = json_member(doc, "availability");
    // An availability section is written only if its member is present. The same two functions
    // later write "PUPx" and "PTEx" with counts of 61 and 44 in place of 46 and 24.
    if (present(json_member(availability, "units"))) {
        vqm_add_section(first, "PUNI", vqm_puni_section(context, json_member(availability, "units")));
    }
    if (present(json_member(availability, "upgrades_classic"))) {
        vqm_add_section(
            first, "UPGR",
            vqm_upgrade_availability_section(context, json_member(availability, "upgrades_classic"), 46));
    }
    if (present(json_member(availability, "techs_classic"))) {
        vqm_add_section(
            first, "PTEC",
            vqm_tech_availability_section(context, json_member(availability, "techs_classic"), 24));
    }
    vqm_add_section(first, "UNIT", vqm_unit_section(context, json_member(doc, "units")));
    if (const std::vector<uint8_t>* isom = vqm_find_layer(map, "isom")) {
        vqm_add_section(first, "ISOM", *isom);
    }
    // The flag goes before an "editor_tiles" layer. It reuses the tiles after their extension and
    // cut, so "TILE" and "MTXM" hold the same bytes.
    if (is_true(json_member(json_member(doc, "editor"), "tiles_same_as_game"))) {
        vqm_add_section(first, "TILE", mtxm);
    } else if (const std::vector<uint8_t>* editor_tiles = vqm_find_layer(map, "editor_tiles")) {
        vqm_add_section(first, "TILE", *editor_tiles);
    }
    if (const std::vector<uint8_t>* dd2 = vqm_find_layer(map, "editor_doodads")) {
        vqm_add_section(first, "DD2 ", *dd2);
    }
    vqm_add_section(first, "THG2", vqm_thg2_section(context, json_member(doc, "doodads")));
    if (const std::vector<uint8_t>* fog = vqm_find_layer(map, "fog")) {
        vqm_add_section(first, "MASK", *fog);
    }

    // 23-27: the second list.
    const PortJson&           properties = json_member(doc, "unit_properties");
    // Read before both sections, as it decides whether each is written and how long "UPUS" is.
    const PortVqmPropertyMeta meta       = vqm_property_meta(context, properties);
    if (!meta.no_uprp) {
        vqm_add_section(second, "UPRP", vqm_uprp_section(context, properties));
    }
    if (!meta.no_upus) {
        vqm_add_section(second, "UPUS", vqm_upus_section(context, properties, meta.upus_bytes));
    }
    vqm_add_section(second, "MRGN",
                    vqm_mrgn_section(context, json_member(doc, "locations"), starting_version, compat));
    // The masks are filled while the triggers convert. They are cleared just before and read
    // before the briefing goes through the same function, so "VQTE" describes the triggers alone.
    context.trigger_masks.clear();
    vqm_add_section(second, "TRIG", vqm_trigger_section(context, json_member(doc, "triggers"), false));
    bool wrote_vqte = false;
    for (uint64_t mask : context.trigger_masks) {
        wrote_vqte = wrote_vqte || mask != 0;
    }
    // One non-zero mask is enough to write the section, and then all masks go in, zeros included,
    // so their positions are kept. Three masks make 4 + 4 + 3 * 8 = 32 bytes.
    if (wrote_vqte) {
        std::vector<uint8_t> vqte;
        vqm_append_le(vqte, 1, 4);
        vqm_append_le(vqte, context.trigger_masks.size(), 4);
        for (uint64_t mask : context.trigger_masks) {
            vqm_append_le(vqte, mask, 8);
        }
        vqm_add_section(second, "VQTE", vqte);
    }
    if (present(json_member(doc, "briefing"))) {
        vqm_add_section(second, "MBRF", vqm_trigger_section(context, json_member(doc, "briefing"), true));
    }
    std::vector<uint8_t> sprp;
    vqm_append_le(sprp, vqm_text_field16(context, vqm_text_id(context, json_member(doc, "name"))), 2);
    vqm_append_le(sprp, vqm_text_field16(context, vqm_text_id(context, json_member(doc, "description"))), 2);
    vqm_add_section(second, "SPRP", sprp);
    vqm_add_section(second, "FORC", vqm_forc_section(context, json_member(doc, "forces"), players));
    const PortJson& sounds = json_member(doc, "sounds");
    if (sounds.kind == kJsonObject) {
        // The default of 2048 bytes is all 512 numbers at 4 bytes each; for "SWNM" below, 1024 is
        // 256 numbers.
        vqm_add_section(
            second, "WAV ",
            numbered_texts(context, sounds, 0, 512,
                           vqm_read_size(context, json_member(compat, "wav_bytes"), 2048, "wav_bytes")));
    }
    const PortJson& settings = json_member(doc, "settings");
    if (present(json_member(settings, "units_classic"))) {
        vqm_add_section(second, "UNIS",
                        vqm_unit_settings_section(context, json_member(settings, "units_classic"), false));
    }
    if (present(json_member(settings, "upgrades_classic"))) {
        vqm_add_section(
            second, "UPGS",
            vqm_upgrade_settings_section(context, json_member(settings, "upgrades_classic"), false));
    }
    if (present(json_member(settings, "techs_classic"))) {
        vqm_add_section(second, "TECS",
                        vqm_tech_settings_section(context, json_member(settings, "techs_classic"), false));
    }
    const PortJson& switches = json_member(doc, "switches");
    if (switches.kind == kJsonObject) {
        vqm_add_section(
            second, "SWNM",
            numbered_texts(context, switches, 1, 256,
                           vqm_read_size(context, json_member(compat, "swnm_bytes"), 1024, "swnm_bytes")));
    }
    bool     any_colour = false;
    bool     any_mode   = false;
    // vqm_crgb_section reads its slots from an array, so the first eight are gathered in one. They
    // come through slot_entry, which puts an empty object where a player is missing.
    PortJson first_slots;
    first_slots.kind = kJsonArray;
    for (size_t slot = 0; slot < 8; ++slot) {
        const PortJson& entry = slot_entry(doc, slot);
        any_colour            = any_colour || present(json_member(entry, "color"));
        any_mode              = any_mode || present(json_member(entry, "color_mode"));
        first_slots.elements.push_back(json_copy(entry));
    }
    // The section covers all eight slots or is not there. A slot without a colour gets its own
    // number, so if only slot 2 names one, the others hold 0, 1, 3, 4, 5, 6 and 7.
    if (any_colour) {
        std::vector<uint8_t> colr(8);
        for (size_t slot = 0; slot < 8; ++slot) {
            colr[slot] = static_cast<uint8_t>(vqm_resolve_id(context, kVqmColourNames,
                                                             json_member(slot_entry(doc, slot), "color"),
                                                             "color", static_cast<int32_t>(slot)));
        }
        vqm_add_section(second, "COLR", colr);
    }
    // Only a "color_mode" brings this section about; an "rgb" member by itself does not.
    if (any_mode) {
        vqm_add_section(second, "CRGB", vqm_crgb_section(context, first_slots));
    }
    if (present(json_member(availability, "upgrades"))) {
        vqm_add_section(second, "PUPx",
                        vqm_upgrade_availability_section(context, json_member(availability, "upgrades"), 61));
    }
    if (present(json_member(availability, "techs"))) {
        vqm_add_section(second, "PTEx",
                        vqm_tech_availability_section(context, json_member(availability, "techs"), 44));
    }
    if (present(json_member(settings, "units"))) {
        vqm_add_section(second, "UNIx",
                        vqm_unit_settings_section(context, json_member(settings, "units"), true));
    }
    if (present(json_member(settings, "upgrades"))) {
        vqm_add_section(second, "UPGx",
                        vqm_upgrade_settings_section(context, json_member(settings, "upgrades"), true));
    }
    if (present(json_member(settings, "techs"))) {
        vqm_add_section(second, "TECx",
                        vqm_tech_settings_section(context, json_member(settings, "techs"), true));
    }

    // 28: the strings and the final version.
    const uint32_t string_count =
        vqm_read_size(context, json_member(compat, "string_count"), 0, "string_count");
    // This must stay behind the last section that calls vqm_text_id. The raw sections further down
    // ask for no texts, so they may follow.
    vqm_finish_strings(context, string_count);
    bool                 wide = is_true(json_member(compat, "strx"));
    std::vector<uint8_t> strings;
    // The narrow table is tried first unless the document asks for the wide one. If it cannot be
    // built, the wide one takes its place, and the version has to follow: 59 and 63 become 64, 205
    // becomes 206, and other versions stay.
    if (!wide && !vqm_build_string_section(context, false, string_count, strings)) {
        wide = true;
    }
    if (wide) {
        vqm_build_string_section(context, true, string_count, strings);
        if (version == 59 || version == 63) {
            version = 64;
        } else if (version == 205) {
            version = 206;
        }
    }
    // These two refusals wait until now because placed mod units are known only after the sections
    // have been converted.
    if (context.classic_limits && context.places_mod_units) {
        return fail("the map's limits are classic, and it places a mod's units");
    }
    if (context.classic_limits && (width > 256 || height > 256)) {
        return fail("the map's limits are classic, and it is more than 256 tiles a side");
    }
    // Any one of these needs sets the extended version, whatever was given or chosen before. A map
    // given as 1206 or 1064 that needs none of them goes back to a plain version: with the
    // expansion, 205 for narrow strings and 206 for wide ones.
    if (context.extended_players || wrote_vqte || context.places_mod_units || width > 256 || height > 256) {
        version = expansion ? 1206 : 1064;
    } else if (version == 1206 || version == 1064) {
        version = (expansion ? 205 : 63) + (wide ? 1 : 0);
    }
    first[ver_at].body = vqm_u16_section(static_cast<uint64_t>(version));
    // The table may have been sized for version 59 before the version rose: its 1280 bytes are
    // then padded to 5100. A shorter "mrgn_bytes" is padded as well, and a longer body is not cut.
    if (version != 59) {
        for (PortVqmSection& section : second) {
            if (section.tag == "MRGN" && section.body.size() < kMrgnPaddedSize) {
                fit(section.body, kMrgnPaddedSize);
            }
        }
    }
    // Added to the first list, so the strings come before all of the second list in the output
    // although they were built after it.
    vqm_add_section(first, wide ? "STRx" : "STR ", strings);

    // 29: the raw sections, after everything produced.
    const PortJson& raw = json_member(doc, "sections");
    for (size_t i = 0; i < vqm_list_size(raw); ++i) {
        const PortJson&       entry = raw.elements[i];
        std::vector<uint32_t> characters;
        const PortJson&       tag_value = json_member(entry, "tag");
        const std::string     tag_text  = tag_value.kind == kJsonString ? tag_value.text : "";
        // The length is counted in characters, not in UTF-8 bytes, since tags may hold bytes above
        // 127. A bad tag is recorded and skipped, so the rest of the list is still read, but the
        // map fails at the check below.
        if (!utf8_decode_strict(tag_text, characters) || characters.size() != 4) {
            vqm_set_error(context, "a section's tag is not 4 characters");
            continue;
        }
        std::string tag;
        for (uint32_t c : characters) {
            // Each character becomes exactly one byte, é for example 0xE9, and one past 255
            // becomes '?'. The tag thus stays the 4 bytes that a section header has room for.
            tag.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        const PortJson& data = json_member(entry, "data");
        vqm_add_section(second, tag, vqm_decode_base64(data.kind == kJsonString ? data.text : ""));
    }

    // 30: the bytes, only for a map that converted whole.
    if (!context.error.empty()) {
        return false;
    }
    uint64_t total = 0;
    for (const auto* list : {&first, &second}) {
        for (const PortVqmSection& section : *list) {
            // Each section costs 8 bytes besides its body: 4 for the tag and 4 for the length.
            total += 8 + section.body.size();
        }
    }
    // The sum is 64-bit and tested before anything is reserved. The limit also keeps every body
    // length within its 4-byte field.
    if (total > kVqmMaxScenarioBytes) {
        return fail("the map's sections hold more than 256 MiB");
    }
    out.clear();
    out.reserve(static_cast<size_t>(total));
    for (const auto* list : {&first, &second}) {
        for (const PortVqmSection& section : *list) {
            out.insert(out.end(), section.tag.begin(), section.tag.end());
            vqm_append_le(out, section.body.size(), 4);
            out.insert(out.end(), section.body.begin(), section.body.end());
        }
    }
    return true;
}

// Each call has a new converter, so no error, string or flag carries over from another map.
// `error` comes from opening the file or from the conversion, and `out` keeps its old contents
// when either fails. The opened map is the caller's own object and can be used after the call.
bool vqm_convert_file(const std::string& path, std::vector<uint8_t>& out, PortVqmMap& map,
                      std::string& error) {
    if (!open_vqm(path, map, error)) {
        return false;
    }
    PortVqmConverter context;
    if (!vqm_to_scenario(context, map, out)) {
        error = context.error;
        return false;
    }
    return true;
}
