// The data of the unit scene, free of the test framework so that the benchmarks share it: a synthetic
// install's unit-side .dat tables, colour pictures and the image chain every scene type uses (flingy n ->
// sprite 0 -> image 0), loaded through the game data loaders from an archive. Types: a worker (7), a hall
// (106), a mineral field (176), an armed ground unit (0, a weapon of range 192), a flyer (8) and a start
// location (214), and the main buildings and workers of the swarm (131, 41, its supply unit 42) and
// psionic (154, 64) races, and a shielded spellcaster (65). The map is open ground unless a test blocks
// tiles.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/ai/AiGuards.h"
#include "engine/ai/AiScript.h"
#include "engine/ai/AiSoldierMoves.h"
#include "engine/ai/AiTowns.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/ai/Teams.h"
#include "engine/base/engine_capacities.h"
#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/victory.h"
#include "engine/motion/CFlingy.h"
#include "engine/motion/COrder.h"
#include "engine/motion/CThingy.h"
#include "engine/net/NetTurns.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_slots.h"
#include "engine/pathing/PathingData.h"
#include "engine/pathing/sai_PathCreate.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/group.h"
#include "engine/sprites/iscript.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/units/tech/TechState.h"
#include "engine/world/map_state.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_mutator_game.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_dat.h"
#include "tools/fixture/fixture_grp.h"
#include "tools/fixture/fixture_iscript.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_pcx.h"

namespace unit_scene {

inline constexpr int kWorker         = 7;
inline constexpr int kHall           = 106;
inline constexpr int kMinerals       = 176;
inline constexpr int kSoldier        = 0;
inline constexpr int kFlyer          = 8;
inline constexpr int kStartLocation  = 214;
inline constexpr int kTank           = 5;  // a base that carries the turret type 6
inline constexpr int kTurret         = 6;
inline constexpr int kSwarmHall      = 131;  // the three races' main buildings and workers, and the swarm
inline constexpr int kSwarmWorker    = 41;   // race's supply unit
inline constexpr int kSwarmSupply    = 42;
inline constexpr int kPsionicHall    = 154;
inline constexpr int kPsionicWorker  = 64;
inline constexpr int kShieldedCaster = 65;  // 80 life, 60 shields, a spellcaster

inline const char* kScripts = R"(
.script 0 0
.anim Init idle
.anim Death die
idle: playfram 0
      wait 1
      goto idle
die:  wait 1
      end
.script 1 0
.anim Init idle
.script 2 0
.anim Init idle
.script 3 12
.anim Init idle
.anim Walking walk
walk: move 4
      wait 1
      move 8
      wait 1
      goto walk
)";

// units.dat column numbers the scene sets.
enum Col {
    kFlingy         = 0,
    kShieldsEnabled = 6,
    kShieldAmount   = 7,
    kHitPoints      = 8,
    kElevation      = 9,
    kIdle           = 13,
    kReturnToIdle   = 14,
    kAttackUnit     = 15,
    kGroundWeapon   = 17,
    kAirWeapon      = 19,
    kFlags          = 22,
    kTargetRange    = 23,
    kSight          = 24,
    kSize           = 26,
    kPlacement      = 36,
    kBounds         = 38,
    kMineralCost    = 40,
    kBuildTime      = 42,
    kGroup          = 44,
    kSupplyProvided = 45,
    kSupplyRequired = 46,
    kBuildScore     = 49,
    kDestroyScore   = 50,
    kEditorFlags    = 53,
};

struct TypeRow {
    int      type;
    int      flingy;
    uint32_t flags;
    uint8_t  group;
    int32_t  hit_points;  // whole points
    int      half_box;    // bounds and placement box half side
    int      supply_provided;
    int      supply_required;
};

inline std::vector<TypeRow> scene_types() {
    return {
        {kWorker, 1, kTypeWorker | kTypeBattleReactions | kTypeAutoAttack | kTypeOrganic,
         kGroupHuman | kGroupUnit, 40, 8, 0, 2},
        {kHall, 2, kTypeBuilding | kTypeResourceDepot | kTypeProducesUnits,
         kGroupHuman | kGroupBuilding | kGroupFactory, 1500, 48, 20, 0},
        {kMinerals, 3, kTypeBuilding | kTypeInvincible, 0, 100000, 16, 0, 0},
        {kSoldier, 4, kTypeBattleReactions | kTypeAutoAttack, kGroupHuman | kGroupUnit, 40, 8, 0, 2},
        {kFlyer, 5, kTypeFlyer | kTypeBattleReactions | kTypeAutoAttack, kGroupHuman | kGroupUnit, 120, 12, 0,
         4},
        {kStartLocation, 6, kTypeBuilding | kTypeInvincible, 0, 800, 32, 0, 0},
        {kTank, 4, kTypeBattleReactions | kTypeAutoAttack | kTypeMechanical, kGroupHuman | kGroupUnit, 150,
         16, 0, 4},
        {kTurret, 4, kTypeSubunit | kTypeAutoAttack, kGroupHuman | kGroupUnit, 150, 16, 0, 0},
        {kSwarmHall, 2, kTypeBuilding | kTypeResourceDepot | kTypeProducesUnits,
         kGroupSwarm | kGroupBuilding | kGroupFactory, 1250, 48, 2, 0},
        {kSwarmWorker, 1, kTypeWorker | kTypeOrganic, kGroupSwarm | kGroupUnit, 40, 8, 0, 2},
        {kSwarmSupply, 5, kTypeFlyer, kGroupSwarm | kGroupUnit, 200, 12, 16, 0},
        {kPsionicHall, 2, kTypeBuilding | kTypeResourceDepot | kTypeProducesUnits,
         kGroupPsionic | kGroupBuilding | kGroupFactory, 1000, 48, 18, 0},
        {kPsionicWorker, 1, kTypeWorker | kTypeMechanical, kGroupPsionic | kGroupUnit, 20, 8, 0, 2},
        {kShieldedCaster, 4, kTypeSpellcaster, kGroupPsionic | kGroupUnit, 80, 8, 0, 2},
    };
}

// The tables a caller may change before they are written (a game whose data must hold more than the scene's).
struct UnitSceneTables {
    fixture::DatTable& units;
    fixture::DatTable& weapons;
    fixture::DatTable& flingy;
    fixture::DatTable& orders;
};

inline std::vector<fixture::ArchiveFile> unit_files(void (*adjust)(UnitSceneTables&) = nullptr) {
    fixture::DatTable units = fixture::units_dat_table();
    for (int t = 0; t < 228; ++t) {
        units.set(1, t, 228).set(kIdle, t, 23).set(kReturnToIdle, t, 23).set(kAttackUnit, t, 10);
        units.set(kGroundWeapon, t, 130).set(kAirWeapon, t, 130);
    }
    for (const TypeRow& r : scene_types()) {
        const uint64_t half = static_cast<uint16_t>(r.half_box);
        const uint64_t box =
            static_cast<uint64_t>(2 * r.half_box) | (static_cast<uint64_t>(2 * r.half_box) << 16);
        units.set(kFlingy, r.type, r.flingy).set(kFlags, r.type, r.flags).set(kGroup, r.type, r.group);
        units.set(kHitPoints, r.type, static_cast<uint32_t>(r.hit_points * 256)).set(kElevation, r.type, 4);
        units.set(kBounds, r.type, half | (half << 16) | ((half - 1) << 32) | ((half - 1) << 48));
        units.set(kPlacement, r.type, box).set(kEditorFlags, r.type, 0x2).set(kBuildTime, r.type, 300);
        units.set(kSupplyProvided, r.type, r.supply_provided).set(kSupplyRequired, r.type, r.supply_required);
        units.set(kBuildScore, r.type, 50).set(kDestroyScore, r.type, 100).set(kMineralCost, r.type, 50);
        units.set(kSight, r.type, 7).set(kSize, r.type, 1);
    }
    units.set(kGroundWeapon, kSoldier, 0).set(kTargetRange, kSoldier, 3);
    units.set(kIdle, kHall, 23).set(kIdle, kMinerals, 23);
    units.set(1, kTank, kTurret).set(kAttackUnit, kTurret, 11).set(kGroundWeapon, kTurret, 0);
    units.set(kShieldsEnabled, kShieldedCaster, 1).set(kShieldAmount, kShieldedCaster, 60);

    fixture::DatTable orders = fixture::orders_dat_table();
    for (int o = 0; o < 189; ++o) {
        orders.set(6, o, 1).set(8, o, 1).set(16, o, 0xFFFF).set(14, o, 44);
    }
    orders.set(16, 6, 1).set(16, 10, 2);  // move and attack have buttons
    orders.set(6, 0, 0);                  // Die cannot be interrupted

    fixture::DatTable weapons = fixture::weapons_dat_table();
    weapons.set(5, 0, 192).set(14, 0, 6).set(16, 0, 15);

    fixture::DatTable upgrades = fixture::upgrades_dat_table();
    for (int u = 0; u < 61; ++u) {
        upgrades.set(10, u, 3);
    }
    fixture::DatTable flingy = fixture::flingy_dat_table();
    for (int f = 1; f <= 6; ++f) {
        flingy.set(0, f, 0).set(1, f, 1024).set(2, f, 64).set(3, f, 1000).set(4, f, 40);
    }
    if (adjust != nullptr) {
        UnitSceneTables tables{units, weapons, flingy, orders};
        adjust(tables);
    }
    // The player-colour pictures every install of the fixture carries (the program reads them once a
    // process, and an extended game reads all their rows).
    std::vector<fixture::ArchiveFile> files = {
        {"arr\\units.dat", units.bytes()},
        {"arr\\orders.dat", orders.bytes()},
        {"arr\\weapons.dat", weapons.bytes()},
        {"arr\\upgrades.dat", upgrades.bytes()},
        {"arr\\techdata.dat", fixture::techdata_dat_table().bytes()},
        {"arr\\portdata.dat", fixture::portdata_dat_table().bytes()},
        {"arr\\flingy.dat", flingy.bytes()},
    };
    for (fixture::ArchiveFile& f : fixture::player_colour_files()) {
        files.push_back(std::move(f));
    }
    return files;
}

inline std::map<std::string, std::vector<uint8_t>>& picture_files() {
    static std::map<std::string, std::vector<uint8_t>> files;
    return files;
}

inline bool read_picture_file(const char* name, std::vector<uint8_t>* out, void*) {
    auto found = picture_files().find(name);
    if (found == picture_files().end()) {
        return false;
    }
    *out = found->second;
    return true;
}

/*
==========
UnitGame

Writes the scene's archive into `folder` and opens it; `start` then sets up a new game on it. `error` is
empty when everything could be made.
==========
*/
class UnitGame {
public:
    explicit UnitGame(const std::string& folder) {
        std::vector<fixture::GrpFrameImage> frames(34);
        for (fixture::GrpFrameImage& f : frames) {
            f.width  = 4;
            f.height = 4;
            f.pixels.assign(16, 7);
        }
        picture_files()["arr\\images.tbl"] = fixture::write_string_table({"pic.grp"});
        picture_files()["unit\\pic.grp"]   = fixture::write_grp(8, 8, frames);
        std::vector<fixture::ImageDatEntry> images(999);
        images[0] = fixture::ImageDatEntry{1, 1, 1, 1, 0, 0, 0, 0, {}};
        std::vector<fixture::SpriteDatEntry> sprites(517);
        sprites[0]                                    = fixture::SpriteDatEntry{0, 0, 1, 0, 0};
        const fixture::AssembledIscript script        = fixture::assemble_iscript(kScripts);
        const auto                      images_bytes  = fixture::write_images_dat(images);
        const auto                      sprites_bytes = fixture::write_sprites_dat(sprites);
        if (!script.error.empty() || !iscript_load(script.bytes) ||
            !read_images_dat(images_bytes.data(), images_bytes.size()) ||
            !read_sprites_dat(sprites_bytes.data(), sprites_bytes.size()) ||
            !load_image_pictures(&read_picture_file, nullptr, kImageIdsWithExpansion, &error)) {
            error = "the image scene could not be made: " + script.error + error;
            return;
        }
        path_ = folder + "/UnitScene.mpq";
        if (!fixture::write_mpq(path_, unit_files(), &error)) {
            return;
        }
        if (kovel_archive_open(path_.c_str(), 1000, 0, &archive_) != 1) {
            error = "cannot open the scene's archive";
        }
    }
    ~UnitGame() {
        kovel_archive_close(archive_);
        // The target marker's thingy has its sprite among this game's: a later game must not find it.
        release_thingies();
        // No selection or hotkey group names a record of this game's table once it is freed: a later test
        // that redraws or reads the selection would follow a freed pointer.
        reset_selections();
        release_unit_table();
        free_pathing_data();
        set_map_terrain(nullptr);
        enable_game_random(false);
        reset_engine_capacities();
        // No map stays loaded: a 1,024-tile side would make a later test's game an extended one.
        set_map_size(0, 0);
    }
    UnitGame(const UnitGame&)            = delete;
    UnitGame& operator=(const UnitGame&) = delete;

    // A new game of `units` capacity (the classic 1,700, or an extended table on a 1,024-tile map); a map
    // side other than 0 replaces the map's size in tiles.
    void start(int units = 1700, uint32_t seed = 1, uint16_t map_side = 0) {
        if (units == 1700) {
            reset_engine_capacities();
            set_map_size(64, 64);
        } else {
            set_extended_capacities(units);
            set_map_size(1024, 1024);
        }
        if (map_side != 0) {
            set_map_size(map_side, map_side);
        }
        // No tile words of an earlier test's map: what a unit may stand on is this scene's open ground.
        map_tile_flags.clear();
        publish_open_ground();
        reset_objects(seed);
        load_flingy_dat_file();
        load_dat_tables(false);
        load_units_dat();
        load_player_colour_tables();
        reset_players();
        // A new game of the classic rules: the last in-process game's mutators (rich bases' flags in the
        // units' hash among them) stand until the next game's start sets them.
        log_game_mutators(false, false, 0);
        // A game on one copy is a network game of one player on the single-machine provider, playing
        // slot 0 as network id 0.
        if (!open_single_machine_game("Scene", 1)) {
            error = "the single-machine game could not be opened";
        }
        net_acting_slot[0] = 0;
        net_own_seat[0]    = 0;
        // A live game played from slot 0, not a replay's playback nor a watcher's seat, whatever an
        // earlier test left: only the local player's own marks (power fields, click feedback) show.
        local_player_slot = 0;
        replay_playing    = false;
        set_game_started();
    }

    // restart: the game started again on the same map and tables: the images, sprites, thingies, orders,
    // clock, random generator, players' counts and resources, computer players and outcomes as start makes
    // them, without reading the tables or building the map's regions again (a caller that keeps one game for
    // many runs, and has released the units the last run left).
    void restart(uint32_t seed = 1) {
        reset_objects(seed);
        reset_players();
    }

    // block_tiles: makes the tiles of [x1, x2] x [y1, y2] unwalkable (a second megatile without a walkable
    // mini-tile) and builds the map's regions and contours again. Call it before units are made: the
    // rebuild frees the path records.
    void block_tiles(int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                const size_t at   = static_cast<size_t>(y) * map_size.width_tiles + static_cast<size_t>(x);
                tile_flags_[at]   = 0;
                tile_entries_[at] = 1;
            }
        }
        free_pathing_data();
        if (!build_path_regions(terrain_.width, terrain_.height, terrain_.tile_flags)) {
            error = "the scene's regions could not be built";
        }
    }

    std::string error;

private:
    void reset_objects(uint32_t seed) {
        iscript_context = {};
        reset_images(false);
        reset_sprites();
        // Thingies of an earlier test (the target marker) name sprites of the table just reset, and bullets
        // still in flight name its sprites and the units of a table about to be set up again, perhaps in a
        // block of another size: a game's start clears both.
        clear_thingy_tables();
        reset_bullets();
        // A new game's clock starts at 0, whatever an earlier test left on it.
        elapsed_game_seconds = 0;
        enable_game_random(true);
        seed_game_random(seed);
        reset_orders();
    }
    void reset_players() {
        reset_player_counts(team_supply_starts());
        reset_player_resources();
        // The computer players start fresh as in a new game, without script files: an earlier test's
        // running threads, town step countdown or records would otherwise act in this game's frames.
        init_ai_thread_pool();
        init_towns();
        reset_ai_players();
        // The guard and soldier pools, the captains and the safe routes as a new game of this capacity and
        // map sets them up: an earlier game of another capacity would otherwise leave its pools' sizes.
        init_guards();
        init_captains(0);
        init_captains(1);
        reset_safe_route_maps();
        init_region_ai();
        ai_frame_state = {};
        // As the game's set-up does: no outcome of an earlier test's game opens this game's end dialog, and
        // no player an earlier game saw defeated or gone has stopped counting (its kills and razings).
        init_victory_state(false);
        clear_player_outcomes();
    }

    // The scene's map is open ground everywhere, one region group: every tile walkable, so that units stand
    // where they are made, reach every point and collide only with each other.
    void publish_open_ground() {
        const size_t tiles = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
        tile_flags_.assign(tiles, kTileWalkable);
        tile_entries_.assign(tiles, 0);
        minitile_flags_.assign(32, 0);
        std::fill(minitile_flags_.begin(), minitile_flags_.begin() + 16, 1);  // megatile 1 is all blocked
        terrain_ = MapTerrain{map_size.width_tiles, map_size.height_tiles,  tile_flags_.data(),
                              tile_entries_.data(), minitile_flags_.data(), 2};
        set_map_terrain(&terrain_);
        free_pathing_data();
        if (!build_path_regions(terrain_.width, terrain_.height, terrain_.tile_flags)) {
            error = "the scene's regions could not be built";
        }
    }

    std::string           path_;
    KovelArchive*         archive_ = nullptr;
    std::vector<uint32_t> tile_flags_;
    std::vector<uint16_t> tile_entries_;
    std::vector<uint16_t> minitile_flags_;
    MapTerrain            terrain_{};
};

// arm_soldier_weapon: the soldier's weapon (0) does harm at a rate, so that the computer players' strength
// tables rate the soldier above 0 once they are built.
inline void arm_soldier_weapon() {
    weapons_dat.damage[0]        = 6;
    weapons_dat.damage_factor[0] = 1;
    weapons_dat.cooldown[0]      = 15;
    weapons_dat.max_range[0]     = 128;
}

}  // namespace unit_scene
