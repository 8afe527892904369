// The build data of the classic memory map (port_eud_tables.h).
#include "port/eud/port_eud_tables.h"

#include <algorithm>

#include "engine/motion/CFlingy.h"
#include "engine/sprites/CImage.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"

namespace {

// The flingy, sprites and images tables keep the classic rows in the file's widths, column by column.
template <typename T, size_t N>
WideDatColumn column(T (&array)[N], uint32_t count) {
    // The array comes by reference, so T gives the element width, and the column begins at row 0.
    // N is not compared with count: the caller must pass no more rows than the array has, since
    // the snapshot reads count elements from it.
    return {array, sizeof(T), sizeof(T), count, 0};
}

// The list is a function static, built on the first call, so the pointer handed back stays valid
// and the caller frees nothing. Its entries point into flingy_dat itself: what goes through them
// reaches the engine's live table, not a copy. The columns follow the order of kFlingyFields.
const WideDatColumn* flingy_dat_columns(size_t* count) {
    constexpr uint32_t         n         = kClassicFlingyCount;
    static const WideDatColumn columns[] = {
        column(flingy_dat.sprite, n),           column(flingy_dat.top_speed, n),
        column(flingy_dat.acceleration, n),     column(flingy_dat.halt_distance, n),
        column(flingy_dat.turn_radius, n),      column(flingy_dat.unused, n),
        column(flingy_dat.movement_control, n),
    };
    *count = std::size(columns);
    return columns;
}

// Three of the six columns are shorter than the rest. kSpritesFields shows the same shape: 387
// rows in its second, fifth and sixth fields against 517 in the others, 130 fewer. With n for a
// short column, the snapshot would copy, and the restore write, more rows than the file has for
// it.
const WideDatColumn* sprites_dat_columns(size_t* count) {
    constexpr uint32_t         n         = kClassicSpriteCount;
    constexpr uint32_t         selected  = kSpriteSelectedRows;
    static const WideDatColumn columns[] = {
        column(sprites_dat.image, n),
        column(sprites_dat.health_bar, selected),
        column(sprites_dat.unknown, n),
        column(sprites_dat.visible, n),
        column(sprites_dat.selection_circle, selected),
        column(sprites_dat.selection_offset, selected),
    };
    *count = std::size(columns);
    return columns;
}

// The fourteen columns follow the order of kImagesFields. A column left out here would still be
// compared by the read-back, which goes by the fields, but the restore would no longer put it
// back.
const WideDatColumn* images_dat_columns(size_t* count) {
    constexpr uint32_t         n         = kClassicImageCount;
    static const WideDatColumn columns[] = {
        column(images_dat.grp, n),
        column(images_dat.turns, n),
        column(images_dat.clickable, n),
        column(images_dat.use_full_iscript, n),
        column(images_dat.draw_if_cloaked, n),
        column(images_dat.draw_function, n),
        column(images_dat.remapping, n),
        column(images_dat.script, n),
        column(images_dat.shield_overlay, n),
        column(images_dat.attack_overlay, n),
        column(images_dat.damage_overlay, n),
        column(images_dat.special_overlay, n),
        column(images_dat.landing_dust_overlay, n),
        column(images_dat.liftoff_dust_overlay, n),
    };
    *count = std::size(columns);
    return columns;
}

// No item here, nor any the map places, serves the computer players' pools (their towns, guards, soldier,
// worker and building links and script threads): their saves and the state hash write the never-taken records
// as the set-up made them without reading them. An item that came to write into a pool would have to widen
// that pool's fresh bound (AiFreshBound) over the records it writes, else the hash would miss its writes.
const EudFixedRow kFixedRows[] = {
    {0x57F0F0, 332, "game data", false, EudSource::kEngine, false},
    {0x57F23C, 4, "frames", true, EudSource::kEngine, false},
    {0x57F240, 95664, "game data", false, EudSource::kEngine, false},
    {0x6509B0, 4, "current player", false, EudSource::kEngine, false},
    {0x6509A0, 4, "trigger timer", false, EudSource::kEngine, false},
    {0x512684, 4, "local player", true, EudSource::kEngine, false},
    {0x6D0F14, 4, "in replay", true, EudSource::kEngine, false},
    {0x640B60, 2834, "game text", false, EudSource::kEngine, false},
    {0x4FE544, 4, "kovel.dll import", true, EudSource::kFixedValue, false},
    {0x59CCA8, 571200, "units", false, EudSource::kEngine, false},
    {0x628430, 4, "units in play", false, EudSource::kEngine, false},
    {0x59CC9C, 4, "units in play", false, EudSource::kEngine, false},
    {0x62842C, 4, "dying units", false, EudSource::kEngine, false},
    {0x59CC98, 4, "dying units", false, EudSource::kEngine, false},
    {0x628438, 4, "free units", false, EudSource::kEngine, false},
    {0x62843C, 4, "free units", false, EudSource::kEngine, false},
    {0x6283EC, 4, "units inside others", false, EudSource::kEngine, false},
    {0x628428, 4, "units inside others", false, EudSource::kEngine, false},
    {0x6283F4, 4, "scanner sweeps", false, EudSource::kEngine, false},
    {0x628434, 4, "scanner sweeps", false, EudSource::kEngine, false},
    {0x6283F8, 48, "player units", false, EudSource::kEngine, false},
    {0x6283F0, 4, "unit count", true, EudSource::kEngine, false},
    {0x52F568, 320000, "images", false, EudSource::kEngine, false},
    {0x629D98, 90000, "sprites", false, EudSource::kEngine, false},
    {0x629688, 1024, "sprites by row", false, EudSource::kEngine, false},
    {0x629288, 1024, "sprites by row", false, EudSource::kEngine, false},
    {0x6416A0, 40000, "orders", false, EudSource::kEngine, false},
    {0x64B2E8, 11200, "bullets", false, EudSource::kEngine, false},
    {0x64DEC4, 4, "bullets in flight", false, EudSource::kEngine, false},
    {0x64DEC8, 4, "bullets in flight", false, EudSource::kEngine, false},
    {0x64DEBC, 4, "bullet count", false, EudSource::kEngine, false},
    {0x57EEE0, 288, "players", false, EudSource::kEngine, false},
    {0x62848C, 4, "view x", true, EudSource::kEngine, false},
    {0x6284A8, 4, "view y", true, EudSource::kEngine, false},
    {0x596A18, 256, "keys", true, EudSource::kEngine, false},
    {0x6CDDC0, 2, "mouse buttons", true, EudSource::kEngine, false},
    {0x6CDDC4, 8, "cursor", true, EudSource::kEngine, false},
    {0x514178, 1090, "unit requirements", false, EudSource::kEngine, true},
    {0x5145BC, 4, "after the unit requirements", false, EudSource::kPrivateDword, false},
    {0x5145C0, 838, "upgrade requirements", false, EudSource::kEngine, true},
    {0x514908, 318, "research requirements", false, EudSource::kEngine, true},
    {0x514A48, 688, "tech use requirements", false, EudSource::kEngine, true},
    {0x514CF8, 1316, "order requirements", false, EudSource::kEngine, true},
    {0x5187E8, 3000, "command cards", false, EudSource::kEngine, true},
    {0x5193A0, 2736, "unit panels", false, EudSource::kEngine, true},
    {0x640B58, 1, "next game text line", false, EudSource::kEngine, false},
    {0x57F0D8, 4, "largest packet", true, EudSource::kEngine, false},
    {0x654880, 512, "commands queued", false, EudSource::kEngine, false},
    {0x654AA0, 4, "bytes of commands queued", false, EudSource::kEngine, false},
    {0x657A9C, 1, "fog mask", false, EudSource::kEngine, false},
    {0x6284B8, 48, "selection", true, EudSource::kEngine, false},
    {0x68C144, 1, "typing", true, EudSource::kEngine, false},
    {0x68C14C, 2, "card shown", true, EudSource::kEngine, false},
    {0x57F0B4, 1, "multiplayer", true, EudSource::kEngine, false},
    {0x513B68, 49, "scroll speeds", false, EudSource::kEngine, true},
    {0x5124D8, 28, "frame times", false, EudSource::kEngine, true},
    {0x51CE70, 28, "frames a turn", false, EudSource::kEngine, false},
    {0x51CE8C, 4, "scroll timer", false, EudSource::kEngine, false},
    {0x51CE98, 4, "game loop", false, EudSource::kEngine, false},
    {0x6284E8, 384, "selections", true, EudSource::kEngine, false},
    {0x597208, 48, "selection group", true, EudSource::kEngine, false},
    {0x512678, 4, "active player", true, EudSource::kEngine, false},
    {0x51267C, 4, "active human", true, EudSource::kEngine, false},
    {0x512688, 4, "local human", true, EudSource::kEngine, false},
    {0x628448, 4, "screen x", true, EudSource::kEngine, false},
    {0x628470, 4, "screen y", true, EudSource::kEngine, false},
    {0x628498, 2, "screen tile x", true, EudSource::kEngine, false},
    {0x6284AC, 2, "screen tile y", true, EudSource::kEngine, false},
    {0x51CA14, 4, "random state", false, EudSource::kEngine, false},
    {0x5967F8, 141, "game header", true, EudSource::kEngine, false},
    {0x57F090, 4, "turns in transit", true, EudSource::kEngine, false},
    {0x51CEA0, 4, "turn timer", true, EudSource::kEngine, false},
    {0x6556E4, 4, "latency", true, EudSource::kEngine, false},
    {0x59CC78, 4, "drop window time", true, EudSource::kEngine, false},
    {0x59CC80, 4, "drop timer", true, EudSource::kEngine, false},
    {0x63FF78, 828, "Velkar sounds loaded", true, EudSource::kEngine, false},
    {0x6402B8, 656, "Skor sounds loaded", true, EudSource::kEngine, false},
    {0x640550, 794, "Aurelic sounds loaded", true, EudSource::kEngine, false},
    {0x6BD3D0, 6804, "unit finder marks", true, EudSource::kEngine, false},
    {0x5240D0, 999, "damage overlays", true, EudSource::kEngine, false},
    {0x50E064, 4, "last palette", true, EudSource::kEngine, false},
    {0x6D0F30, 633, "replay header", true, EudSource::kEngine, false},
    {0x51CED0, 3996, "image GRP pointers", true, EudSource::kZeroArea, false},
    {0x51F2A8, 19980, "image overlay pointers", true, EudSource::kZeroArea, false},
    {0x52E5C8, 3996, "a pointer for each image", true, EudSource::kZeroArea, false},
    {0x6CEFF0, 8, "game screen buffer", true, EudSource::kZeroArea, false},
    {0x68C238, 4, "a value Vividset keeps as 0", true, EudSource::kZeroArea, false},
    {0x6D0F24, 4, "a value Vividset keeps as 0", true, EudSource::kZeroArea, false},
    {0x6D5A6C, 4, "cheat flags", false, EudSource::kEngine, false},
    {0x6BB210, 1824, "AI threat bases", false, EudSource::kEngine, false},
    {0x6CAFA0, 10752, "path bins", false, EudSource::kEngine, false},
    {0x6CD9A0, 516, "path bin edges", false, EudSource::kEngine, false},
    {0x6CAF98, 4, "path bin count", false, EudSource::kEngine, false},
    {0x6CDBA8, 516, "path bin index", false, EudSource::kEngine, false},
    {0x6CA4BC, 48, "supply cost staged", false, EudSource::kEngine, false},
    {0x6CA4EC, 48, "gas cost staged", false, EudSource::kEngine, false},
    {0x6CA51C, 48, "ore cost staged", false, EudSource::kEngine, false},
    {0x629C90, 256, "sight hash", false, EudSource::kEngine, false},
    {0x6CA94C, 48, "unit panel's hit points", false, EudSource::kEngine, false},
    {0x63FED8, 4, "step x staged", false, EudSource::kEngine, false},
    {0x63FF40, 4, "step y staged", false, EudSource::kEngine, false},
    {0x66FF78, 27200, "unit order x", true, EudSource::kEngine, false},
    {0x59723C, 1, "selection changed", false, EudSource::kEngine, false},
    {0x68AC74, 1, "portrait update", false, EudSource::kEngine, false},
    {0x50CDC0, 257, "colour remap", false, EudSource::kEngine, false},
};
// Bare addresses, with no size or label. Some fill gaps between kOwnByteRanges: the 84 bytes from
// 0x5152A8 end at 0x5152FC, which is listed here, and the next range starts at 0x515300. In the
// same way 0x515384 lies between the ranges at 0x515348 (60 bytes) and 0x515388. A longer range
// there would overlap an entry of this list.
const uint32_t kMapDwords[] = {
    0x515D64, 0x517354, 0x5177D4, 0x5176A4, 0x516ADC,   0x516BAC,  0x515E34, 0x516814, 0x517D14, 0x51626C,
    0x51659C, 0x516FA4, 0x51850C, 0x515F54, 0x5171E4,   0x516164,  0x5172EC, 0x51842C, 0x51863C, 0x5186CC,
    0x518144, 0x517DA4, 0x517B6C, 0x66FD0C, 0x5167AC,   0x517034,  0x5178DC, 0x640B5C, 0x5170C4, 0x515384,
    0x5152FC, 0x51639C, 0x51662C, 0x5168CC, 0x516984,   0x516D04,  0x516DBC, 0x516E74, 0x517154, 0x517994,
    0x64169C, 0x515E9C, 0x5160D4, 0x51642C, 0x5164E4,   0x516B44,  0x517A4C, 0x517AB4, 0x51763C, 0x6D1234,
    0x52E4C0, 0x68C1E0, 0x597238, 0x6D5E1C, 0x190913D8, 0x19046134};
// Address, bytes per element and number of elements, in the order the file holds the fields, not
// in address order. The read-back finds a field in the file by adding up those before it: 228 +
// 456 + 456 puts the fourth at offset 1140. Moving, dropping or resizing an entry therefore shifts
// the later ones against the file. The counts are of elements, not units: 456 is 2 x 228 and 912
// is 4 x 228.
const EudDatField kUnitsFields[] = {
    {0x6644F8, 1, 228}, {0x6607C0, 2, 228}, {0x660C38, 2, 228}, {0x664980, 2, 96},  {0x6610B0, 4, 228},
    {0x6605F0, 1, 228}, {0x6647B0, 1, 228}, {0x660E00, 2, 228}, {0x662350, 4, 228}, {0x663150, 1, 228},
    {0x660FC8, 1, 228}, {0x663DD0, 1, 228}, {0x662EA0, 1, 228}, {0x662268, 1, 228}, {0x664898, 1, 228},
    {0x663320, 1, 228}, {0x663A50, 1, 228}, {0x6636B8, 1, 228}, {0x6645E0, 1, 228}, {0x6616E0, 1, 228},
    {0x65FC18, 1, 228}, {0x660178, 1, 228}, {0x664080, 4, 228}, {0x662DB8, 1, 228}, {0x663238, 1, 228},
    {0x6635D0, 1, 228}, {0x662180, 1, 228}, {0x65FEC8, 1, 228}, {0x662098, 1, 228}, {0x661FC0, 2, 106},
    {0x65FFB0, 2, 228}, {0x662BF0, 2, 228}, {0x663B38, 2, 106}, {0x661EE8, 2, 106}, {0x663C10, 2, 106},
    {0x661440, 2, 106}, {0x662860, 2, 456}, {0x6626E0, 2, 192}, {0x6617C8, 2, 912}, {0x662F88, 2, 228},
    {0x663888, 2, 228}, {0x65FD00, 2, 228}, {0x660428, 2, 228}, {0x660A70, 2, 228}, {0x6637A0, 1, 228},
    {0x6646C8, 1, 228}, {0x663CE8, 1, 228}, {0x664410, 1, 228}, {0x660988, 1, 228}, {0x663408, 2, 228},
    {0x663EB8, 2, 228}, {0x660260, 2, 228}, {0x6606D8, 1, 228}, {0x661518, 2, 228},
};
// Each field has 130 rows. Three fields of 4 bytes, nine of 2 and twelve of 1 make 42 bytes a row,
// 5460 in all; for a file of another length the read-back logs a size line.
const EudDatField kWeaponsFields[] = {
    {0x6572E0, 2, 130}, {0x656CA8, 4, 130}, {0x6573E8, 1, 130}, {0x657998, 2, 130}, {0x656A18, 4, 130},
    {0x657470, 4, 130}, {0x6571D0, 1, 130}, {0x657258, 1, 130}, {0x656670, 1, 130}, {0x657040, 1, 130},
    {0x6566F8, 1, 130}, {0x656888, 2, 130}, {0x6570C8, 2, 130}, {0x657780, 2, 130}, {0x656EB0, 2, 130},
    {0x657678, 2, 130}, {0x656FB8, 1, 130}, {0x6564E0, 1, 130}, {0x656990, 1, 130}, {0x657888, 1, 130},
    {0x657910, 1, 130}, {0x656C20, 1, 130}, {0x656568, 2, 130}, {0x656780, 2, 130},
};
// The seven fields take 15 bytes a row, 3135 for the 209 rows. This list serves access by classic
// address, and flingy_dat_columns the saving of the same data.
const EudDatField kFlingyFields[] = {
    {0x6CA318, 2, 209}, {0x6C9EF8, 4, 209}, {0x6C9C78, 2, 209}, {0x6C9930, 4, 209},
    {0x6C9E20, 1, 209}, {0x6CA240, 1, 209}, {0x6C9858, 1, 209},
};
// One row count does not give the offsets here: the first field takes 1034 bytes and the second
// only 387, so the third starts at 1421. The whole comes to 3229 bytes.
const EudDatField kSpritesFields[] = {
    {0x666160, 2, 517}, {0x665E50, 1, 387}, {0x666570, 1, 517},
    {0x665C48, 1, 517}, {0x665AC0, 1, 387}, {0x665FD8, 1, 387},
};
// The blocks in memory are not packed as they are in the file: the 999 bytes from 0x66E860 stop
// short of 0x66EC47, and the eighth field starts at 0x66EC48, leaving one byte that belongs to
// neither.
const EudDatField kImagesFields[] = {
    {0x668AA0, 4, 999}, {0x66E860, 1, 999}, {0x66C150, 1, 999}, {0x66D4D8, 1, 999}, {0x667718, 1, 999},
    {0x669E28, 1, 999}, {0x669A40, 1, 999}, {0x66EC48, 4, 999}, {0x66C538, 4, 999}, {0x66B1B0, 4, 999},
    {0x66A210, 4, 999}, {0x667B00, 4, 999}, {0x666778, 4, 999}, {0x66D8C0, 4, 999},
};
// Nine 2-byte fields and three 1-byte ones make 21 bytes a row, 1281 for the 61 rows.
const EudDatField kUpgradesFields[] = {
    {0x655740, 2, 61}, {0x6559C0, 2, 61}, {0x655840, 2, 61}, {0x6557C0, 2, 61},
    {0x655B80, 2, 61}, {0x655940, 2, 61}, {0x6558C0, 2, 61}, {0x655AC0, 2, 61},
    {0x655A40, 2, 61}, {0x655BFC, 1, 61}, {0x655700, 1, 61}, {0x655B3C, 1, 61},
};
const EudDatField kTechdataFields[] = {
    {0x656248, 2, 44}, {0x6561F0, 2, 44}, {0x6563D8, 2, 44}, {0x656380, 2, 44},
    {0x656198, 2, 44}, {0x6562F8, 2, 44}, {0x656430, 2, 44}, {0x6562A0, 2, 44},
    {0x656488, 1, 44}, {0x656350, 1, 44}, {0x6564B4, 1, 44},
};
// The one table without engine columns in kDatTables: the read-back checks its 10296 bytes (9 a
// row, 1144 rows), while the snapshot loop passes it over.
const EudDatField kSfxdataFields[] = {
    {0x68DAA0, 4, 1144}, {0x68D628, 1, 1144}, {0x68C8C0, 1, 1144}, {0x68CD38, 2, 1144}, {0x68C448, 1, 1144},
};
// The first two fields, 4 x 110 = 440 bytes each, are the same blocks as the 440-byte ranges at
// 0x655C58 and 0x655E80 in kOwnByteRanges, so a new address or row count here has to be carried
// over there.
const EudDatField kPortdataFields[] = {
    {0x655C58, 4, 110}, {0x655E80, 4, 110}, {0x655E10, 1, 110},
    {0x6560A8, 1, 110}, {0x656038, 1, 110}, {0x656118, 1, 110},
};
// The 2-byte fields are the first, seventeenth and eighteenth, so offsets have to be summed in
// list order: the seventeenth starts at 378 + 15 x 189 = 3213.
const EudDatField kOrdersFields[] = {
    {0x665280, 2, 189}, {0x664B00, 1, 189}, {0x665940, 1, 189}, {0x665A00, 1, 189}, {0x664A40, 1, 189},
    {0x6657C0, 1, 189}, {0x665040, 1, 189}, {0x665100, 1, 189}, {0x665700, 1, 189}, {0x6651C0, 1, 189},
    {0x6654C0, 1, 189}, {0x664C80, 1, 189}, {0x664BC0, 1, 189}, {0x665880, 1, 189}, {0x664E00, 1, 189},
    {0x664D40, 1, 189}, {0x664EC0, 2, 189}, {0x665580, 2, 189}, {0x665400, 1, 189},
};
// Address and length in bytes, not sorted by address, so a lookup cannot halve the list or stop at
// the first larger address. Some blocks join without a gap: 4096 bytes from 0x200000 lead straight
// to 0x201000, and an access across that edge touches two entries.
const EudRange kOwnByteRanges[] = {
    {0x4887C0, 4},     {0x45134C, 4},     {0x451350, 4},    {0x4BD5EC, 4},     {0x492F90, 4},
    {0x41E0D0, 4},     {0x426918, 4},     {0x427900, 4},    {0x427CDC, 4},     {0x46044C, 4},
    {0x489204, 4},     {0x4B995C, 4},     {0x4BD5F0, 4},    {0x4D68F4, 4},     {0x4D98BC, 4},
    {0x4F3288, 4},     {0x4FDFBC, 4},     {0x4F3360, 4},    {0x4A3898, 4},     {0x4A389C, 4},
    {0x4FF900, 12},    {0x51521C, 8},     {0x5128F8, 160},  {0x51ABF0, 12},    {0x51AC74, 16},
    {0x51ABB0, 16},    {0x51ABC0, 20},    {0x6D6394, 24},   {0x655C58, 440},   {0x515300, 72},
    {0x51BAF8, 256},   {0x515348, 60},    {0x515388, 96},   {0x5152A8, 84},    {0x68C208, 24},
    {0x655E80, 440},   {0x5973A0, 8192},  {0x657AA0, 4096}, {0x6CE000, 192},   {0x6CA550, 252},
    {0x6CA64C, 24},    {0x6CE320, 1024},  {0x6CE720, 1024}, {0x6CDFD4, 36},    {0x59C6C0, 1024},
    {0x6CEB20, 26},    {0x59CB60, 256},   {0x51AAB0, 23},   {0x51AAC8, 23},    {0x51AAE0, 23},
    {0x51AB94, 25},    {0x51ABD4, 26},    {0x51AC10, 25},   {0x51A440, 23},    {0x51AC2C, 24},
    {0x51AC48, 18},    {0x51AC5C, 23},    {0x51AD18, 22},   {0x51A424, 22},    {0x200000, 4096},
    {0x201000, 24576}, {0x19046138, 256}, {0x19018F38, 4},  {0x190452C8, 128},
};

// The first row takes up where the "players" fixed row stops: 0x57EEE0 + 288 is 0x57F000. Those
// 288 bytes are 36 for each of eight players, so 144 more hold four. They end at 0x57F090, where
// the "turns in transit" row begins, so this row cannot grow.
const EudPrivateRow kPrivateRows[] = {
    {"players 9 to 12", 0x57F000, 144, false},
    {"a sound flag 1.16.1 alone has", 0x64086C, 4, false},
    {"a dialog text 1.16.1 alone keeps", 0x68C10C, 50, false},
    {"invalidation map", 0x6CEFF8, 1200, false},
    {"console mask", 0x6D5E14, 4, false},
    {"cursor files", 0x512708, 76, false},
    {"kovel.dll's data", 0x1505E670, 1024, true},
};

// Both addresses are written out because their distance varies: 8 bytes for images, 4 for the
// other three. The orders pair fills the gap between two fixed rows: 40000 bytes of orders from
// 0x6416A0 end at 0x64B2E0, and the bullets begin at 0x64B2E8.
const EudPoolHeads kPoolHeads[] = {
    {"images", 0x57EB68, 0x57EB70},
    {"sprites", 0x63FE30, 0x63FE34},
    {"bullets", 0x64EED8, 0x64EEDC},
    {"orders", 0x64B2E0, 0x64B2E4},
};

// The name is both the file loaded from under arr and the label in the log, so it has to match the
// file. std::size keeps the field count in step with its list. The last member may be null, and
// the snapshot then takes nothing from that table. The order here is also the order of the restore
// report.
const EudDatTable kDatTables[] = {
    {"units.dat", kUnitsFields, std::size(kUnitsFields), units_dat_columns},
    {"weapons.dat", kWeaponsFields, std::size(kWeaponsFields), weapons_dat_columns},
    {"flingy.dat", kFlingyFields, std::size(kFlingyFields), flingy_dat_columns},
    {"sprites.dat", kSpritesFields, std::size(kSpritesFields), sprites_dat_columns},
    {"images.dat", kImagesFields, std::size(kImagesFields), images_dat_columns},
    {"upgrades.dat", kUpgradesFields, std::size(kUpgradesFields), upgrades_dat_columns},
    {"techdata.dat", kTechdataFields, std::size(kTechdataFields), techdata_dat_columns},
    {"sfxdata.dat", kSfxdataFields, std::size(kSfxdataFields), nullptr},
    {"portdata.dat", kPortdataFields, std::size(kPortdataFields), portdata_dat_columns},
    {"orders.dat", kOrdersFields, std::size(kOrdersFields), orders_dat_columns},
};

// The pointers to blocks of the classic program that this engine does not keep in that form.
const EudNamedAddress kUnservedPointers[] = {
    {0x6D5A30, "stat_txt.tbl pointer"},   {0x68C1F4, "tranwire.grp pointer"},
    {0x68C1FC, "grpwire.grp pointer"},    {0x68C204, "wirefram.grp pointer"},
    {0x6D5CD8, "repulse counts pointer"}, {0x6D5EC8, "tileset groups pointer"},
    {0x68C104, "aiscript.bin pointer"},   {0x68C108, "zrscript.bin pointer"},
    {0x628494, "tiles drawn pointer"},    {0x628444, "tile cells pointer"},
    {0x628458, "megatiles pointer"},      {0x628454, "scroll ring pointer"},
};

// The neighbouring addresses are taken: four bytes after 0x68C1F0 comes the tranwire.grp pointer
// of kUnservedPointers, and four after 0x68C234 the fixed row at 0x68C238.
const EudDialogRow kDialogRows[] = {
    {0x68C234, 794, 8},  {0x68C1F0, 5000, 9}, {0x68AC8C, 270, 6},
    {0x59CB5C, 438, 13}, {0x68C224, 184, 11}, {0x68C140, 734, 12},
};

// Seven of the images fields and the three sprites fields with 387 rows; of the 4-byte images
// fields only 0x66EC48 is not listed. The addresses repeat those in kImagesFields and
// kSpritesFields and have to change with them. A field listed here is still saved and put back,
// since the column lists include it.
const uint32_t kReadOnlyDatFields[] = {0x668AA0, 0x666778, 0x667B00, 0x66A210, 0x66B1B0,
                                       0x66C538, 0x66D8C0, 0x665AC0, 0x665E50, 0x665FD8};

}  // namespace

// Neighbouring rows are cut to fit each other. The first game data row, 0x57F0F0 + 332, ends at
// 0x57F23C, where the 4-byte frames row stands with a different fourth member, and the game data
// goes on at 0x57F240. The 1090 bytes of unit requirements end at 0x5145BA, and a kPrivateDword
// row at 0x5145BC leads up to the upgrade requirements at 0x5145C0.
std::span<const EudFixedRow> eud_fixed_rows() {
    // The array has static storage and gives the span its length, so the result outlives the call
    // and a new row needs no count changed. The other getters over arrays work the same way.
    return kFixedRows;
}
std::span<const EudCodePair> eud_code_pairs() {
    // The classic program's code addresses are not among the facts this program was built from: a map's
    // button record naming one finds no pair, and its button is kept hidden (and logged) rather than run
    // as a routine that may be another one.
    return {};
}
std::span<const uint32_t> eud_map_dwords() {
    return kMapDwords;
}
std::span<const EudPrivateRow> eud_private_rows() {
    return kPrivateRows;
}
std::span<const EudPoolHeads> eud_pool_heads() {
    return kPoolHeads;
}
std::span<const EudDatTable> eud_dat_tables() {
    return kDatTables;
}
std::span<const EudRange> eud_own_byte_ranges() {
    return kOwnByteRanges;
}
// The entries hold an address and a name, with no length. Some border on fixed rows: 0x628494 + 4
// is 0x628498, the start of "screen tile x", and 0x628444 + 4 is 0x628448, the start of "screen
// x", so those rows cannot be widened downwards.
std::span<const EudNamedAddress> eud_unserved_block_pointers() {
    return kUnservedPointers;
}
std::span<const EudDialogRow> eud_dialog_rows() {
    return kDialogRows;
}
// Matches only the start of a field: 0x668AA0 gives true, but 0x668AA4, the second element of the
// same field, gives false. A caller with an address inside a field has to find the field first and
// pass its start.
bool eud_dat_field_read_only(uint32_t address) {
    return std::find(std::begin(kReadOnlyDatFields), std::end(kReadOnlyDatFields), address) !=
           std::end(kReadOnlyDatFields);
}
