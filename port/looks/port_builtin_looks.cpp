// The built-in looks, the looks file's place, and the live channel's look commands and tunables.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/engine_capacities.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_modlist.h"
#include "port/looks/port_look_colouring.h"
#include "port/looks/port_looks.h"
#include "port/looks/port_looks_events.h"
#include "port/looks/port_rich_looks.h"
#include "port/svc/svc_control.h"

namespace {

// All ten strengths start at 1, the value that leaves a look as given. The tunable rows below hold
// pointers into this struct, so it must live as long as they stay registered.
LookTunables tunables   = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Kept apart from the look list: the list can be emptied and built again, while the commands and
// tunables are registered once.
bool         registered = false;

// Each tunable reads and writes its own field; the rows' order is the order of registration.

const ControlTunable kFirstTunables[] = {
    {"looks", 0, 1, 1,
     "the looks in full colour (1): a look's relief, transparency, shine, glow and sparkle, its light on the "
     "ground and its plume; 0 leaves the recolour alone. GPU scene only",
     &tunables.looks},
    {"looks.steps", 0, 1, 1,
     "the light on the ground and the plume in steps with a dither, as 1.17 draws its smoke (1), or smooth "
     "(0)",
     &tunables.steps},
    {"looks.clarity", 0, 2, 0, "how much of the ground shows through a crystal; 1 as the look gives",
     &tunables.clarity},
    {"looks.shine", 0, 2, 0, "how much a crystal reflects; 1 as the look gives", &tunables.shine},
    {"looks.glow", 0, 2, 0, "how much a look glows from within; 1 as the look gives", &tunables.glow},
    {"looks.sparkle", 0, 2, 0, "how many stars catch the light on a crystal; 1 as the look gives",
     &tunables.sparkle},
    {"looks.plume", 0, 2, 0, "how dense a plume is; 1 as the look gives", &tunables.plume},
    {"looks.light", 0, 2, 0, "how strongly a look lights the ground; 1 as the look gives", &tunables.light},
};
const ControlTunable kLastTunables[] = {
    {"looks.aura", 0, 2, 0, "how strong a look's aura is; 1 as the look gives", &tunables.aura},
    {"looks.aura.speed", 0, 4, 0, "how fast every aura moves; 1 as the look gives", &tunables.aura_speed},
};

void register_tunables(const ControlTunable* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        register_tunable(rows[i]);
    }
}

// Each row opens with an image number, and all four used here (344, 307, 158, 93) are also in the
// violet look's images in make_builtin_looks.
const PortLookVent kVioletVents[] = {
    {344, 73, 19, 1, 4.5f, -1},    {344, 91, 40, 0.45f, 2.5f, -1}, {344, 25, 29, 0.5f, 2.5f, -1},
    {344, 79, 19, 1, 4.5f, 1},     {344, 97, 40, 0.45f, 2.5f, 1},  {344, 31, 29, 0.5f, 2.5f, 1},
    {344, 79, 19, 1, 4.5f, 2},     {344, 97, 40, 0.45f, 2.5f, 2},  {344, 31, 29, 0.5f, 2.5f, 2},
    {344, 74, 16, 1, 4.5f, 3},     {344, 95, 35, 0.45f, 2.5f, 3},  {344, 25, 24, 0.5f, 2.5f, 3},
    {307, 103, 39, 1, 4.5f, -1},   {158, 53, 50, 0.75f, 3, -1},    {158, 123, 41, 0.75f, 3, -1},
    {158, 137, 80, 0.7f, 3, -1},   {93, 64, 50, 1, 4, -1},         {93, 23, 68, 0.4f, 2.5f, -1},
    {93, 107, 92, 0.4f, 2.5f, -1},
};

// A value of another kind reads as empty text. Callers give empty a meaning of its own:
// look_player with a number for its look clears the player's look.
std::string text_member(const ControlRequest& request, const char* key) {
    const PortJson& v = json_member(request, key);
    return v.kind == kJsonString ? v.text : std::string();
}

// Anything but a number gives -1, which the callers' range checks refuse, so a missing id never
// passes for player or unit 0.
double number_member(const ControlRequest& request, const char* key) {
    const PortJson& v = json_member(request, key);
    return v.kind == kJsonNumber ? v.number : -1;
}

std::string looks_array() {
    std::string out = "[";
    // Entry 0 is the bare look, which stands for no look, so listings start at 1.
    for (size_t i = 1; i < look_list().size(); ++i) {
        out += (i > 1 ? "," : "") + look_to_json(look_list()[i]);
    }
    return out + "]";
}

// Edits the look of this name or adds a new one. The work is done on a copy that is stored only
// after the whole request parses, so a refused request leaves the list unchanged.
bool look_command(const ControlRequest& request, std::string& reply) {
    const std::string name = text_member(request, "name");
    if (name.empty()) {
        reply = "look needs name";
        return false;
    }
    int      id = find_look(name);
    PortLook work;
    if (id != 0) {
        // The player and unit tables hold an id in one byte, beside the value kNoLookAtAll, so the
        // limit on the list also keeps ids from being cut short. Editing a look that exists is
        // allowed with the list full.
        work = look_list()[static_cast<size_t>(id)];
    } else if (look_list().size() >= kMaxLooks) {
        reply = "there are 254 looks already";
        return false;
    } else {
        work = new_named_look(name);
    }
    std::string error;
    if (!parse_look(request, work, error)) {
        reply = error;
        return false;
    }
    work.live = 1;
    if (id != 0) {
        look_list()[static_cast<size_t>(id)] = std::move(work);
    } else {
        look_list().push_back(std::move(work));
        // A new look's id is its place at the end: with the bare look and the three built-in ones
        // present, the next gets 4. Ids are positions, so taking an entry out would change what
        // the stored bytes mean.
        id = static_cast<int>(look_list().size()) - 1;
    }
    // The index is renewed after the list has changed and before the event is raised, so listeners
    // find both up to date.
    index_look_units();
    looks_changed.raise({});
    reply = "\"look\":" + std::to_string(id);
    return true;
}

bool look_player_command(const ControlRequest& request, std::string& reply) {
    const double      player = number_member(request, "player");
    const std::string name   = text_member(request, "look");
    // Written as a negated range so that a value that compares false with everything is refused
    // too. A fraction passes and is cut below: 11.5 means player 11.
    if (!(player >= 0 && player < kLookPlayers)) {
        reply = "look_player needs player, 0 to 11";
        return false;
    }
    int id = 0;
    if (!name.empty()) {
        id = find_look(name);
        if (id == 0) {
            reply = "no look is named " + name;
            return false;
        }
    }
    // An empty name leaves id 0 here, which takes the player's look away.
    player_look_bytes()[static_cast<int>(player)] = static_cast<uint8_t>(id);
    looks_changed.raise({});
    reply.clear();
    return true;
}

// Sets one unit's look byte: an empty name stores 0, "none" stores kNoLookAtAll, and another name
// stores that look's id. As "none" is tested first, a look of that name cannot be given to a unit
// by this command.
bool look_unit_command(const ControlRequest& request, std::string& reply) {
    const double      unit = number_member(request, "unit");
    const std::string name = text_member(request, "look");
    if (!(unit >= 0 && unit < engine_capacities.units)) {
        reply = "look_unit needs unit, its id as units gives it";
        return false;
    }
    int value = 0;
    if (name == "none") {
        value = kNoLookAtAll;
    } else if (!name.empty()) {
        value = find_look(name);
        if (value == 0) {
            reply = "no look is named " + name;
            return false;
        }
    }
    const auto index = static_cast<int64_t>(unit);
    // The accepted range comes from engine_capacities and the table's length from kLookUnitBytes,
    // so the write needs a bound of its own.
    if (index < kLookUnitBytes) {
        unit_look_bytes()[index] = static_cast<uint8_t>(value);
    }
    looks_changed.raise({});
    reply.clear();
    return true;
}

bool look_takes_command(const ControlRequest& request, std::string& reply) {
    const int id = find_look(text_member(request, "name"));
    if (id == 0) {
        reply = "look_takes needs name, a look's";
        return false;
    }
    // The entries read below are results of the tables, so the tables are built before the look is
    // read.
    build_look_tables();
    const PortLook& look   = look_list()[static_cast<size_t>(id)];
    std::string     zones  = "[";
    std::string     remaps = "[";
    for (int e = 0; e < 256; ++e) {
        // An entry the look does not take is given as -1, which sets it apart from one taken by
        // zone 0.
        zones += (e > 0 ? "," : "") + std::to_string(look.taken[e] ? look.zone_of_entry[e] : -1);
        remaps += (e > 0 ? "," : "") + std::to_string(look.remap[e]);
    }
    reply = "\"zone\":" + zones + "],\"remap\":" + remaps + "]";
    return true;
}

bool looks_command(const ControlRequest&, std::string& reply) {
    // With an empty list this puts the built-in looks back, so the answer has looks to show; with
    // a filled one it changes no look.
    register_look_commands();
    std::string players = "[";
    for (int p = 0; p < kLookPlayers; ++p) {
        // A player's byte may be 0 or point past the list, which can be rebuilt shorter than when
        // the byte was set. With four entries, a byte of 9 gives an empty name instead of a read
        // out of bounds.
        const size_t id = player_look_bytes()[p];
        players +=
            (p > 0 ? "," : "") + json_quote(id != 0 && id < look_list().size() ? look_list()[id].name : "");
    }
    reply = "\"source\":" + json_quote(looks_source()) + ",\"file\":" + json_quote(looks_file_path()) +
            ",\"looks\":" + looks_array() + ",\"players\":" + players + "]";
    return true;
}

bool looks_save_command(const ControlRequest&, std::string& reply) {
    std::string text = "{\n  \"looks\": [\n";
    for (size_t i = 1; i < look_list().size(); ++i) {
        // Only the last look goes without a comma: with four entries, looks 1 and 2 get one and
        // look 3 does not.
        text += "    " + look_to_json(look_list()[i]) + (i + 1 < look_list().size() ? ",\n" : "\n");
    }
    text += "  ]\n}\n";
    const std::string path = looks_file_path();
    // Through a temporary name renamed over the old file, so that a failed write never leaves half a file.
    if (!plat::write_file_atomic(path, text)) {
        reply = "could not write " + path;
        return false;
    }
    // The source changes only once the file is written, so after a failed save the looks command
    // still names the earlier one.
    set_looks_source(path);
    reply = "\"path\":" + json_quote(path);
    return true;
}

}  // namespace

// Hands out the live struct, so a caller that keeps the reference sees changes made through the
// tunables.
const LookTunables& look_tunables() {
    return tunables;
}

// May be called again and again, as looks_command does on each request. A hook set earlier by
// someone else is kept.
void register_look_commands() {
    // The rich bases' looks are the one hook; a game without rich bases answers 0 from it.
    if (look_hook() == nullptr) {
        set_look_hook(rich_look);
    }
    // A filled list ends the call before the registration below as well, so the first call must
    // find the list empty for the commands to exist.
    if (!look_list().empty()) {
        return;
    }
    make_builtin_looks();
    index_look_units();
    set_looks_source("built in");
    if (registered) {
        return;
    }
    registered = true;
    register_tunables(kFirstTunables, std::size(kFirstTunables));
    register_control_command("looks", looks_command);
    register_control_command("look", look_command);
    register_control_command("look_unit", look_unit_command);
    register_control_command("looks_save", looks_save_command);
    register_control_command("look_player", look_player_command);
    register_control_command("look_takes", look_takes_command);
    register_tunables(kLastTunables, std::size(kLastTunables));
}

// Replaces the whole list, so looks added or edited live are lost. The bare look must go in first
// because id 0 means no look; then rich-gold is 1, rich-violet 2 and aura-green 3.
void make_builtin_looks() {
    std::vector<PortLook>& list = look_list();
    list.clear();
    list.push_back(bare_look());

    PortLook gold = new_named_look("rich-gold");
    gold.rule     = kLookRuleBlues;
    gold.images   = {347, 349, 351, 397, 398};

    PortLook violet               = new_named_look("rich-violet");
    violet.rule                   = kLookRuleGreens;
    violet.material               = kLookGas;
    const uint32_t violet_ramp[6] = {0x1c0628, 0x4c1166, 0x8c2eb4, 0xc35ee8, 0xeba6ff, 0xfff0ff};
    // Copies six 32-bit colours, 24 bytes; the look's ramp must have room for them.
    std::memcpy(violet.ramp, violet_ramp, sizeof violet_ramp);
    violet.images = {93, 158, 307, 344};
    for (int i = 399; i <= 404; ++i) {
        violet.images.push_back(i);
    }
    // These ten images go into both lists: they belong to the look and are also the ones its plume
    // replaces. With the four above and 399 to 404, the look has 20 images.
    for (int i = 430; i <= 439; ++i) {
        violet.images.push_back(i);
        violet.plume_replaces.push_back(i);
    }
    violet.light_colour   = 0xc35ee8;
    violet.light_radius   = 74;
    violet.light_strength = 1.25f;
    violet.light_x        = 6;
    violet.light_y        = -4;
    violet.vents.assign(std::begin(kVioletVents), std::end(kVioletVents));

    // The crystal strengths are all 0, which leaves this look its ground light and its aura. It is
    // given no images here; look_player and look_unit can assign it by name.
    PortLook aura                 = new_named_look("aura-green");
    aura.rule                     = kLookRuleNone;
    aura.clarity                  = 0;
    aura.shine                    = 0;
    aura.glow                     = 0;
    aura.sparkle                  = 0;
    aura.light_colour             = 0x40ff60;
    aura.light_radius             = 28;
    aura.light_strength           = 0.45f;
    aura.aura.numbers[kAuraReach] = 4;

    // Runs after all the fields are set, since zone 0 and the list receive copies: a later change
    // to one of these locals would reach neither.
    for (PortLook* look : {&gold, &violet, &aura}) {
        // Zone 0 shares the look's own rule, material and ramp.
        look->zones[0].rule     = look->rule;
        look->zones[0].material = look->material;
        std::memcpy(look->zones[0].ramp, look->ramp, sizeof look->ramp);
        std::sort(look->images.begin(), look->images.end());
        list.push_back(*look);
    }
    mark_looks_stale();
}

std::string looks_file_path() {
    // The active mod's looks file lies in its data folder (its own folder when it names none); a built-in
    // entry has no folder, and then the looks file is the data folder's.
    const PortModList& mods  = mod_list();
    const int          index = active_mod_index();
    // The index is checked at both ends, so no active mod, or an index the list does not cover,
    // falls through to the data folder.
    if (index >= 0 && index < static_cast<int>(mods.mods.size())) {
        const std::string folder = mod_data_folder(mods.mods[static_cast<size_t>(index)]);
        if (!folder.empty()) {
            // The name is simply appended, so the folder must already end in its separator; the
            // same holds for the data folder below.
            return folder + "looks.json";
        }
    }
    return get_data_folder() + "looks.json";
}
