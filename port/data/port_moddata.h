// The mod tables: what the mods' "types.json" files make of the engine's ten classic data tables.
//
// A mod's types.json holds one object per table ("units", "weapons", ... "portraits"); each member is a row
// that either edits a row that exists (it has an "edit" member, of any kind) or adds a new row built from a
// base row and given an id above the classic ids. A read (begin_mod_read) runs once per mod of the active
// mod's chain, dependencies first, and each read adds to what the reads before it left: the tables of a chain
// are the sum of its mods' files. The store is one per process, reached through mod_tables(), and is copied
// only into a snapshot, which a caller takes before a read so that a failed read can be undone whole.
//
// A row holds each column's byte string after the one before, each as wide as the engine's widened column a
// row, each value little-endian in the widened element width: one block a row, as a mod of every row the
// build has room for makes tens of thousands of rows. The classic values come from the classic dat file,
// read once on the table's first use and laid out by the engine's own column lists
// (port_moddata_calls.h), so the mod tables and the engine agree on every column's size.
//
// The rows keep a reference to their JSON object; each parsed root is an allocation of its own, so that a
// later root never moves an earlier one's values. Everything here runs on the main thread except the map
// of mod ids to data folders, which the file layer reads from its own threads under its own mutex.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/data/port_marks.h"
#include "port/data/port_modcards.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_modraces.h"
#include "port/data/port_modtileset.h"
#include "port/data/port_unitpictures.h"

// The tables, in their fixed order: the order is the table index used everywhere.
enum PortModTableIndex : int {
    kModUnits      = 0,
    kModWeapons    = 1,
    kModFlingy     = 2,
    kModSprites    = 3,
    kModImages     = 4,
    kModOrders     = 5,
    kModTechs      = 6,
    kModUpgrades   = 7,
    kModSounds     = 8,
    kModPortraits  = 9,
    kModTableCount = 10,
};

// What a column's values name: a table index, none, or the compiled animation scripts by name.
inline constexpr int kModRefersNone    = -1;
inline constexpr int kModRefersScripts = -2;

// One column of a table as types.json names it: its key, what its values name, the factor its values are
// stored with (256 for hit points), the limit of its values (0: none; else 0 to limit - 1), its number of
// values a row, and whether it holds a file's name instead of numbers.
struct PortModColumn {
    const char* key;
    int         refers;
    int32_t     scale;
    int64_t     limit;
    uint32_t    values;
    bool        file;
};

// One table: its name, its classic dat file, its columns, its classic rows, the first id of new rows and
// the end of new ids (exclusive), its "none" id (-1 where the classic count is no "none" row) and, for
// sounds and portraits, the classic string table that names their files.
struct PortModTableInfo {
    const char*          name;
    const char*          dat_file;
    const PortModColumn* columns;
    uint32_t             column_count;
    int32_t              classic_rows;
    int32_t              first_new_id;
    int32_t              end_id;
    int32_t              none_id;
    const char*          tbl_file;
};

const PortModTableInfo& mod_table_info(int table);
// mod_table_index (port_modchecks.h): the index of the table of that exact name; -1 for any other.
// mod_column_by_key: the column of that key in the table; -1 when it has none.
int mod_column_by_key(int table, std::string_view key);

// Where a column lies in the classic file and in the engine's widened table.
struct PortModColumnLayout {
    uint64_t offset;        // in the classic file
    uint32_t file_bytes;    // a row, in the file
    uint32_t file_width;    // of one value, in the file
    uint32_t first_row;     // the first row the column covers
    uint32_t rows;          // the rows it covers
    uint32_t stored_bytes;  // a row, in the engine's widened table
    uint32_t stored_width;  // of one value, in the engine's widened table
};

// The build states of a new row.
inline constexpr int32_t kModRowNotBuilt = 0;
inline constexpr int32_t kModRowBuilding = 1;
inline constexpr int32_t kModRowBuilt    = 2;

struct PortModRow {
    std::string          name;
    const PortJson*      value = nullptr;  // inside one of the store's roots
    int32_t              id    = -1;
    std::vector<uint8_t> values;  // each column's bytes after the one before (mod_row_column)
    int32_t              build_state = kModRowNotBuilt;
    int32_t              base        = -1;  // the classic row the row stands for
    uint32_t             load_index  = 0;
};

// A row as the script hooks' and statuses' readers are handed it.
struct PortModRowRef {
    int             table = 0;
    int32_t         id    = -1;
    std::string     name;
    const PortJson* value = nullptr;
};

struct PortModTable {
    bool                             read = false;  // the classic file below has been read
    std::vector<uint8_t>             dat;           // the classic dat file's bytes
    std::vector<const char*>         tbl_names;     // sounds and portraits: the classic file names, interned
    std::vector<PortModColumnLayout> layouts;
    std::vector<uint32_t> column_offsets;  // where each column begins in a row's values; then their end
    std::vector<std::vector<uint8_t>> classic_rows;  // each classic row's values, once laid out
    std::vector<PortModRow>           new_rows;      // of every mod read so far, in id order
    std::vector<PortModRow>           edited_rows;   // edits of classic rows, in the order they were applied
};

// One parsed types.json with its text, which the messages' line numbers are counted in.
struct PortModRoot {
    std::string text;
    PortJson    json;
};

// The requirement lists the mods give, each a row id's codes for the engine's evaluator (port_modreqs.h):
// one map a key of a table for new rows, one for the edits of classic rows.
enum PortModRequirementMap : int {
    kModUnitRequires    = 0,  // units "requires"
    kModTechUseRequires = 1,  // techs "use_requires"
    kModTechRequires    = 2,  // techs "requires"
    kModUpgradeRequires = 3,  // upgrades "requires"
    kModRequirementMaps = 4,
};
using PortModRequirementLists = std::map<int32_t, std::vector<uint16_t>>;
struct PortModRequirements {
    std::array<PortModRequirementLists, kModRequirementMaps> new_rows;
    std::array<PortModRequirementLists, kModRequirementMaps> edited_rows;
};

struct PortModTables {
    std::array<PortModTable, kModTableCount>  tables;
    PortModRequirements                       requirements;
    std::vector<std::unique_ptr<PortModRoot>> roots;  // newest last
    std::map<std::string, int32_t>            script_ids;
    std::vector<std::string>                  strings;             // the mod texts, id 0xF000 + index
    PortModCards                              cards;               // of every read, in the order read
    std::map<int32_t, std::string>            edited_unit_names;   // by unit type id
    PortUnitPictureMap                        unit_pictures;       // the units' own console pictures
    PortMarks                                 marks;               // the looks of the map areas
    uint32_t                                  mod_load_index = 0;  // of the last read
    std::map<uint32_t, std::string>           load_folders;        // the data folder of each read
    std::array<int32_t, kModTableCount>       row_counts{};        // the engine's used rows of each table
    std::string                               reading_id;          // the mod being read
    std::string                               reading_folder;
    std::string                               error;  // why the last read failed
};

// mod_tables: the process's store (the classic row counts until a read adds rows).
PortModTables& mod_tables();
// mod_error_text: why the last failed read failed.
const std::string& mod_error_text();

// A hash the reader adds every file it takes in to (the mod data fingerprint): `add` is called with each
// piece of bytes in order.
struct PortModHash {
    void (*add)(void* context, const void* bytes, size_t size) = nullptr;
    void* context                                              = nullptr;
};
// hash_mod_file: the name's bytes (no terminator), the content's length as a 32-bit little-endian number, the
// content: moving bytes from one file into the next changes the fingerprint.
void hash_mod_file(PortModHash* hash, std::string_view name, std::string_view content);

/*
==========
begin_mod_read, build_mod_read_rows, finish_mod_read

One mod's types.json read into the store in three stages: `types_text` (else the data folder's "types.json",
at most 64 MiB) with every table's edits and new rows; each stage true while the file is taken in. On the
first fault false with mod_error_text set, leaving what the read had added: the caller restores the snapshot
it took. The data folder ends with a separator; each file taken in is added to `hash` (none: not hashed).

Two steps of a read are the work of folders above the data layer, so the caller runs them between the
stages (engine/shell/mod_read.h's read_mod_types runs the whole read): after begin_mod_read, the mod's
animation scripts (`scripts`, `iscript_text` or the data folder's "iscript.txt", when `has_scripts`) compile
behind the engine's own program, since the rows name the scripts and the scripts name the rows: the rows
have their ids then, and no row's fields are read yet; after build_mod_read_rows, every row built, each new
image row (mod_read_new_images, in id order) takes its frames through the formats' readers. A refusal of
either is refuse_mod_read's.
==========
*/
struct PortModRead {
    std::string  data_folder;
    PortModHash* hash        = nullptr;
    bool         has_scripts = false;
    std::string  scripts;
    // Kept from stage to stage: the read's root, its load index, its edits and where its new rows begin.
    const PortModRoot*                                  root       = nullptr;
    uint32_t                                            load_index = 0;
    std::array<std::vector<PortModRow>, kModTableCount> edits;
    std::array<size_t, kModTableCount>                  first_new{};

    PortModRead() = default;
    ~PortModRead();
    PortModRead(const PortModRead&)            = delete;
    PortModRead& operator=(const PortModRead&) = delete;
};
bool begin_mod_read(PortModRead& read, const std::string& mod_id, const std::string& data_folder,
                    const std::string* types_text, const std::string* iscript_text, PortModHash* hash);
bool build_mod_read_rows(PortModRead& read);
std::span<PortModRow> mod_read_new_images(const PortModRead& read);
bool                  finish_mod_read(PortModRead& read);
// refuse_mod_read: false with `why` as mod_error_text, for a step the caller runs between the stages.
bool refuse_mod_read(const std::string& why);

// The store as a snapshot holds it: the rows, the roots kept, the texts and names, the counts and the load
// index, and the tilesets' changes. A snapshot shares the roots with the store, so restoring drops only the
// roots read after it; the new images' frames are those of its image rows, so restoring frees the later ones.
struct PortModTablesSnapshot {
    bool                                                holds = false;
    std::array<std::vector<PortModRow>, kModTableCount> new_rows;
    std::array<std::vector<PortModRow>, kModTableCount> edited_rows;
    size_t                                              root_count = 0;
    std::map<std::string, int32_t>                      script_ids;
    std::vector<std::string>                            strings;
    PortModCards                                        cards;
    std::map<int32_t, std::string>                      edited_unit_names;
    PortUnitPictureMap                                  unit_pictures;
    PortMarks                                           marks;
    std::array<int32_t, kModTableCount>                 row_counts{};
    uint32_t                                            mod_load_index = 0;
    std::map<uint32_t, std::string>                     load_folders;
    PortModRequirements                                 requirements;
    PortModRaceState                                    races;
    std::array<PortModTileset, kModTilesetCount>        tilesets;
};
void save_mod_tables(PortModTablesSnapshot& snapshot);
// restore_mod_tables: the store as the snapshot found it; a snapshot that holds nothing does nothing.
void restore_mod_tables(const PortModTablesSnapshot& snapshot);

// read_classic_descriptors: the table's classic file, its column layouts and (sounds, portraits) its file
// names, on the table's first use; false with mod_error_text set when they do not read or do not fit.
bool read_classic_descriptors(int table);
// classic_row_values: a classic row's values as the classic file gives them (zero where a column does not
// cover the row); the table's descriptors must have been read.
std::vector<uint8_t> classic_row_values(int table, int row);
// current_row_values: the row's latest edit when it has one, else its classic values.
std::vector<uint8_t> current_row_values(int table, int row);
// mod_row_column: one column's bytes of a row's values (its widened bytes a row, value after value).
std::span<uint8_t>       mod_row_column(int table, PortModRow& row, int column);
std::span<const uint8_t> mod_row_column(int table, const PortModRow& row, int column);

// row_id_by_name: the id of the last new row of that name among the loaded mods, else the classic row of
// that built-in name (port_modnames.h), else -1.
int32_t row_id_by_name(int table, std::string_view name);
// find_new_row: the last new row of that name, or of that id; null when none.
PortModRow* find_new_row(int table, std::string_view name);
PortModRow* find_new_row_by_id(int table, int32_t id);

// The per-row steps of a mod's read, each false with mod_error_text set.
bool apply_row_edit(int table, PortModRow& row, std::vector<PortModRow*>& touched);
bool build_new_row(int table, PortModRow& row);
bool read_row_base(int table, const PortJson& base, PortModRow& row);
bool read_row_fields(int table, PortModRow& row);
// resolve_row_name: the id a text names in a table (the last new row of that name; for the scripts, a
// compiled script's id); -1 for a text that names nothing. The readers that name their own faults use it;
// every other reference goes through resolve_row_reference (port_modrows.h).
int64_t resolve_row_name(int refers, const std::string& text);
// resolve_script_kind: the row an animation script's name of a kind stands for: "image" in the images,
// "sprite" in the sprites, "weapon" in the weapons, "sound" in the sounds, any other kind in the flingy; -1
// for a name no row has.
int64_t resolve_script_kind(const std::string& kind, const std::string& name);
// read_file_column: a file column's value, a path in the mod's data folder, into the interned text
// "vqmod\<id>\<path>"; a missing file is noted and taken.
bool read_file_column(int table, const PortJson& value, const std::string& context,
                      std::span<uint8_t> column);
// apply_unit_looks: a new unit row's sounds and portrait from the classic unit its "looks" names.
bool apply_unit_looks(PortModRow& row);

// add_mod_string: appends a mod text; its string id 0xF000 + its index. False (and nothing added) once
// 4,096 texts have ids.
bool add_mod_string(const std::string& text, uint16_t* id);
// mod_string: the mod text of a string id (0xF000 and the text's index); null for an id below 0xF000 or past
// the list.
const char* mod_string(uint32_t id);
// type_id_by_name: the row id of a named row of the table of that name ("images", "units"), mod rows first,
// then the classic rows' built-in names; -1 for a name neither has, or a table of no such name.
int type_id_by_name(const char* table, const char* name);

// intern_mod_text: the one kept copy of a text, for the program's life (the engine holds the address).
const char* intern_mod_text(std::string_view text);
// A file column's value as a row holds it: the interned text's address, null for none.
const char* mod_column_text(std::span<const uint8_t> column);

// update_table_counts: each table's used rows (the classic count, or the first new id plus the new rows).
void update_table_counts();

// mod_note: a note of a reader that does not fail the read: "mods: " and the text in the mods' log.
void mod_note(const std::string& text);
// capture_mod_notes: while on, each note is also kept (without the "mods: ") for the mod checker, which
// reports them; turning it on drops what an earlier capture kept. captured_mod_notes: the notes kept.
void                            capture_mod_notes(bool on);
const std::vector<std::string>& captured_mod_notes();
// mod_folder_of_id: the data folder the reads gave the mod id; empty when none.
std::string mod_folder_of_id(const std::string& mod_id);

// resolve_mod_path: a virtual name holding "vqmod\", a loaded mod's id and a backslash (at the name's start
// or after a backslash) as the file on disk in that mod's data folder, matched case-blind. False for any
// other name, an id no read gave a folder, a rest that leaves the folder (".." parts, a drive or an absolute
// part), a file that is not there, or a path that does not fit `out_size` with its terminator. Safe on any
// thread: the file layer and the art builders call it while they open files.
bool resolve_mod_path(const char* name, char* out_path, size_t out_size);

// --- the loaded mod ------------------------------------------------------------------------------------
// What the load at start made of the active mod (empty texts and a zero fingerprint when no mod data
// loaded): its id and name, its dependencies as "id version" joined by ", " in load order, and the SHA-1 of
// the data files read.
const std::string& active_mod_id();
const std::string& active_mod_name();
const std::string& active_mod_dependencies();
void               mod_data_fingerprint(uint8_t out[20]);
// set_loaded_mod: the load's outcome; an empty id and null fingerprint say that no mod data is loaded.
void set_loaded_mod(const std::string& id, const std::string& name, const std::string& dependencies,
                    const uint8_t* fingerprint);

// reset_mod_tables: an empty store (the classic files read again on next use), as at a new start.
void reset_mod_tables();
