// The registry of installed mods: the mods folder, each mod's manifest ("mod.json") read into a PortMod, the
// active mod, the order in which a mod and the mods it builds on load, and whether a mod may open the live
// channel.
//
// The list starts with two built-in entries (index 0 the classic game with its expansion, index 1 without
// it), then one PortMod per folder of the mods folder with a readable manifest, in byte order of the folder
// names. A mod is named by its index. The list is built on first use and rebuilt whole by rescan_mods (the
// mods dialog, when it opens): indices may then change.
//
// The mods folder is untrusted: only regular files are read there, a manifest is read to at most 1 MiB, and
// a mod's data folder is refused unless it lies inside the mod's own folder. Every line goes to the mods'
// log channel, vantrell_mods.log.
#pragma once

#include <string>
#include <vector>

// One mod this mod builds on: its id and the least version wanted (empty: any).
struct PortModDepend {
    std::string id;
    std::string version;
};

struct PortMod {
    std::string              id;
    std::string              name;
    std::string              author;
    std::string              version;
    std::string              line;   // a one-line description
    std::vector<std::string> holds;  // what the mod brings ("WHAT IT CHANGES" in the mods dialog)
    std::string              rules;  // "standard"; "changed" for a mod that changes the rules
    std::string              world;  // the planet key of the front end's backdrop while the mod is active
    std::string folder;              // the mods folder, the folder's name and "/"; empty for a built-in entry
    std::string data;                // the data folder inside `folder` ("./" the folder itself), "/" at its
                                     // end; empty: the mod brings no data
    std::string                kind;        // "content", or "mode" for a mod that carries a game mode
    std::string                mode_block;  // a mode's "mode" object as compact JSON
    std::vector<PortModDepend> depends;
    bool                       builtin   = false;
    bool                       expansion = true;   // plays with the expansion's content
    bool                       channel   = false;  // asks to open the live channel
    std::string                home;    // its home-screen entry: canvas, bench, trainer, lab, campaign
    std::string                button;  // that entry's button label
    std::string                canvas_tileset;
};

struct PortModList {
    std::vector<PortMod>     mods;
    bool                     built = false;
    std::vector<std::string> problems;  // in the order met while building
    // A number of its own for each build in the run: what was worked out from one build's entries stands
    // while it stays the same.
    uint64_t generation = 0;
};

// mods_folder: the setting "modsFolder" (with a separator added), else the data folder's "mods/"; worked out
// once per run.
std::string mods_folder();
// ensure_mod_list: builds the list once. mod_list: the list, built on first use. rescan_mods: builds it
// again.
void               ensure_mod_list();
const PortModList& mod_list();
void               rescan_mods();
// mod_problems: what building the list met (a folder without a manifest, one that does not read, a duplicate
// id), in order.
const std::vector<std::string>& mod_problems();

// active_mod_index: the mod `--mod` names (until set_active_mod is called in this run), else the one the
// setting "mod" names, else 0.
int active_mod_index();
// set_active_mod: the mod whose data loads from the next start; an index outside the list does nothing.
void set_active_mod(int index);
// mod_data_folder: where the mod's data lies (its folder when it names none); empty for a built-in entry.
std::string mod_data_folder(const PortMod& mod);

// mod_load_order_by_index: the mod's load order (each mod after the mods it depends on, itself last), or
// false with the reason ("no such mod" for an index outside the list).
bool mod_load_order_by_index(int index, std::vector<int>& order, std::string& error);

// allow_mod_channel: the user allowed this mod, in its present folder, to open the live channel.
void allow_mod_channel(int index);
// mod_channel_allowed: the mod asks for the channel and `--mod` names it, or the user allowed it in the
// folder it is in now.
bool mod_channel_allowed(int index);

// reset_mod_registry: forgets the list, the mods folder worked out and the choice made in this run, and the
// mode list read from it, as at a new start (tests change the settings between runs).
void reset_mod_registry();
