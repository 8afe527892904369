/*
 * Gives the built-in rows of the mod tables readable, unique names and looks them up by name or by
 * row. Words come from the install's string tables and file paths, a race word is put in front
 * where a row's users show its race, and settle_names then makes each name unique within its
 * table. Sprites and flingy come last because they borrow the settled names of their images. The
 * lists live in one static NameLists, built on the first lookup through ensure_lists and dropped
 * by reset_builtin_names.
 */
#include "port/data/port_modnames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

#include "port/data/port_kovelfile.h"
#include "port/data/port_moddata.h"
#include "port/data/port_tbl.h"

namespace {

// A race's index here is also its bit in a unit's "group_flags" and its value in the upgrades'
// "race" column, so the order of the words matters.
constexpr int     kRaceCount             = 3;
const char* const kRaceWords[kRaceCount] = {"skor", "velkar", "aurelic"};

// Each list's rows made from the install, its fixed rows and the limit below which it accepts a row.
struct ListShape {
    // Rows 0 to made_rows - 1 get a name made from the install; this also sizes the race arrays in
    // make_lists.
    int32_t made_rows;
    // Lookups by name or row refuse rows at or past this. For units it is 229, so "none" (228) can
    // be found while 229 to 232 appear only in the list builtin_names returns.
    int32_t limit;
};
// Indexed by table number, so the entries must stay in the order of the table constants.
constexpr ListShape kShapes[kModTableCount] = {
    {228, 229}, {130, 130}, {209, 209}, {517, 517},   {999, 999},
    {189, 190}, {44, 44},   {61, 61},   {1144, 1144}, {110, 110},
};

struct FixedRow {
    int         table;
    int32_t     row;
    const char* name;
};
// These names are kept exactly as written: a made row that comes out with the same name is the one
// that gets a number. Sound 0 replaces a made row, while unit 228 follows the last made one.
constexpr FixedRow kFixedRows[] = {
    {kModUnits, 228, "none"},      {kModUnits, 229, "any_unit"},  {kModUnits, 230, "men"},
    {kModUnits, 231, "buildings"}, {kModUnits, 232, "factories"}, {kModOrders, 189, "none"},
    {kModSounds, 0, "none"},
};

// One made row before its name is settled: its words and its race (-1 none).
struct MadeRow {
    std::string words;
    int         race = -1;
};

// While `made` is false the lists are built again at each lookup, so names and references taken
// from them don't last.
struct NameLists {
    bool                                                     made = false;
    std::array<std::vector<PortBuiltinName>, kModTableCount> lists;
};

NameLists& name_lists() {
    static NameLists lists;
    return lists;
}

// Lowest byte first, at most 8 bytes. There is no length to check against, so the caller must have
// `width` bytes at p.
uint64_t read_le(const uint8_t* p, uint32_t width) {
    uint64_t v = 0;
    for (uint32_t i = 0; i < width && i < 8; ++i) {
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

// A classic row's values as the mod tables lay them out, with its columns read by key.
class ClassicRow {
public:
    ClassicRow(int table, int row) : table_(table), values_(classic_row_values(table, row)) {}
    // Needs the table's classic values to have been read; make_lists ensures this by looping over
    // no rows of an unreadable table. An unknown key gives 0.
    uint64_t number(const char* key) const {
        const int c = mod_column_by_key(table_, key);
        if (c < 0) {
            return 0;
        }
        const PortModTable& shape = mod_tables().tables[table_];
        return read_le(values_.data() + shape.column_offsets[c], shape.layouts[c].stored_width);
    }
    std::string text(const char* key) const {
        const int c = mod_column_by_key(table_, key);
        if (c < 0) {
            return std::string();
        }
        const PortModTable& shape = mod_tables().tables[table_];
        // A column ends where the next one begins, so column_offsets needs one entry past the last
        // column.
        const char*         text  = mod_column_text(std::span<const uint8_t>(values_).subspan(
                     shape.column_offsets[c], shape.column_offsets[c + 1] - shape.column_offsets[c]));
        return text != nullptr ? text : std::string();
    }

private:
    int                  table_;
    std::vector<uint8_t> values_;
};

std::vector<std::string> read_string_table(const char* name) {
    void*    block = nullptr;
    uint32_t size  = 0;
    // A table that fails to load gives an empty list. string_at then returns empty text for every
    // number, and the rows end up named "unused".
    if (kovel_file_load(name, &block, &size, 0, nullptr) != 1) {
        return {};
    }
    std::vector<std::string> strings = read_tbl_strings(static_cast<const uint8_t*>(block), size);
    // The strings are copies by now, so the loaded block can be released before they are trimmed.
    kovel_file_unload(block);
    for (std::string& s : strings) {
        // Cuts each string at its first zero byte. Without one, find returns npos and the minimum
        // keeps the full length.
        s.resize(std::min(s.size(), s.find('\0')));
    }
    return strings;
}

// String numbers count from 1: number 1 is strings[0], and 0 or a number past the end gives empty
// text.
std::string string_at(const std::vector<std::string>& strings, uint64_t number) {
    return number >= 1 && number <= strings.size() ? strings[number - 1] : std::string();
}

std::string first_word(const std::string& words) {
    // Without an underscore find returns npos, and substr then keeps the whole text.
    return words.substr(0, words.find('_'));
}

std::string without_extension(const std::string& path) {
    const size_t dot   = path.rfind('.');
    const size_t slash = path.find_last_of("\\/");
    // Only a dot after the last slash starts an extension: "a\b.grp" becomes "a\b", but "a.b\c"
    // stays as it is.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                   : path;
}

bool is_unused(const std::string& words) {
    return words.empty() || first_word(words) == "unused";
}

// own_race_words: for each race, the word most of its rows begin with (two at least; of equal counts the
// first in byte order), empty where there is none.
std::array<std::string, kRaceCount> own_race_words(const std::vector<MadeRow>& rows) {
    std::array<std::map<std::string, int>, kRaceCount> counts;
    for (const MadeRow& row : rows) {
        if (row.race >= 0 && !is_unused(row.words)) {
            ++counts[row.race][first_word(row.words)];
        }
    }
    std::array<std::string, kRaceCount> own;
    for (int r = 0; r < kRaceCount; ++r) {
        // Starting at 1 with a strict comparison is what demands two rows, and since the map runs
        // in byte order, a later word with an equal count can't displace an earlier one.
        int best = 1;
        for (const auto& [word, n] : counts[r]) {
            if (n > best) {
                best   = n;
                own[r] = word;
            }
        }
    }
    return own;
}

// put_race_words: our race word first, in place of the race's own word where the row begins with it.
void put_race_words(std::vector<MadeRow>& rows) {
    // Worked out from all rows before the first one changes, because the rewritten words would
    // otherwise enter the counts.
    const std::array<std::string, kRaceCount> own = own_race_words(rows);
    for (MadeRow& row : rows) {
        if (row.race < 0 || is_unused(row.words)) {
            continue;
        }
        std::string rest = row.words;
        // If race 0's own word is "red", "red_scout" becomes "skor_scout", "red" alone becomes
        // "skor", and "big_gun", which doesn't begin with it, becomes "skor_big_gun".
        if (!own[row.race].empty() && first_word(rest) == own[row.race]) {
            const size_t cut = rest.find('_');
            rest             = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
        }
        row.words = std::string(kRaceWords[row.race]) + (rest.empty() ? "" : "_" + rest);
    }
}

// settle_names: the list of a table from its made rows and its fixed rows, every name once.
std::vector<PortBuiltinName> settle_names(int table, const std::vector<MadeRow>& rows) {
    std::vector<PortBuiltinName> list;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string& words = rows[r].words;
        // Empty words give plain "unused", which gets its row only if the name occurs more than
        // once. Words that begin with "unused" get their row at once, so "unused_gun" in row 7
        // becomes "unused_gun_7".
        std::string        name  = words.empty() ? "unused" : words;
        if (!words.empty() && first_word(words) == "unused") {
            name += "_" + std::to_string(r);
        }
        list.push_back({static_cast<int32_t>(r), name});
    }
    std::set<std::string> fixed;
    for (const FixedRow& f : kFixedRows) {
        if (f.table != table) {
            continue;
        }
        fixed.insert(f.name);
        // Until here an entry's position equals its row, so the row can index the list. A fixed
        // row past the made ones, or in a table that couldn't be read, is appended instead.
        if (f.row < static_cast<int32_t>(list.size())) {
            list[static_cast<size_t>(f.row)].name = f.name;
        } else {
            list.push_back({f.row, f.name});
        }
    }
    // Counted before any name changes, so all rows sharing a name are numbered, not just the later
    // ones: "gun" in rows 3 and 8 becomes "gun_3" and "gun_8".
    std::map<std::string, int> counts;
    for (const PortBuiltinName& entry : list) {
        ++counts[entry.name];
    }
    for (PortBuiltinName& entry : list) {
        const bool is_fixed_row =
            std::any_of(std::begin(kFixedRows), std::end(kFixedRows),
                        [&](const FixedRow& f) { return f.table == table && f.row == entry.row; });
        if (!is_fixed_row && counts[entry.name] > 1) {
            entry.name += "_" + std::to_string(entry.row);
        }
    }
    // A name with its row added may meet a made name that already read so: the later row adds its number
    // again until it is alone.
    std::set<std::string> taken = fixed;
    // With "gun" in rows 3 and 8 and a made "gun_8" in row 5, row 5 is reached first and keeps
    // "gun_8", so row 8 becomes "gun_8_8". Fixed names are taken from the start, so no made row
    // can end up with one.
    for (PortBuiltinName& entry : list) {
        // A fixed row's own name is already in `taken`; without this skip it would collide with
        // itself and be numbered.
        if (fixed.count(entry.name) != 0 &&
            std::any_of(std::begin(kFixedRows), std::end(kFixedRows),
                        [&](const FixedRow& f) { return f.table == table && f.row == entry.row; })) {
            continue;
        }
        while (taken.count(entry.name) != 0) {
            entry.name += "_" + std::to_string(entry.row);
        }
        taken.insert(entry.name);
    }
    // Row order is relied on by image_name in make_lists, which uses an image's row as its index
    // in the list.
    std::sort(list.begin(), list.end(),
              [](const PortBuiltinName& a, const PortBuiltinName& b) { return a.row < b.row; });
    return list;
}

int race_of_group_flags(uint64_t flags) {
    // The lowest set bit wins, so flags with bits 1 and 2 set give race 1. Higher bits are
    // ignored, and none of the three gives -1.
    for (int r = 0; r < kRaceCount; ++r) {
        if ((flags & (uint64_t{1} << r)) != 0) {
            return r;
        }
    }
    return -1;
}

// Runs in a fixed order: races pass from units down to images, words are collected, race words are
// put in front, names are settled, and sprites and flingy then take their images' names. Each
// stage reads what the one before it left.
void make_lists(NameLists& out) {
    bool readable[kModTableCount];
    for (int t = 0; t < kModTableCount; ++t) {
        readable[t] = read_classic_descriptors(t);
    }
    const std::vector<std::string>                   labels = read_string_table("rez\\stat_txt.tbl");
    std::array<std::vector<MadeRow>, kModTableCount> made;
    // An unreadable table counts as having no rows, so the loops below skip it and never read its
    // values.
    auto rows_of = [&](int t) { return readable[t] ? kShapes[t].made_rows : 0; };

    // Who uses a row decides its race: the first unit (by type) for weapons and flingy, then the first
    // weapon; the first flingy for sprites, the first sprite for images.
    std::array<std::vector<int>, kModTableCount> race;
    for (int t = 0; t < kModTableCount; ++t) {
        // Sized from kShapes even for unreadable tables, so a claim made from another table always
        // has a slot to test against.
        race[t].assign(static_cast<size_t>(kShapes[t].made_rows), -1);
    }
    auto claim = [&](int t, uint64_t row, int r) {
        // The first user with a race keeps the row. A user without one claims nothing and leaves
        // the row open for a later user, and a row number past the table is ignored.
        if (r >= 0 && row < race[t].size() && race[t][row] < 0) {
            race[t][row] = r;
        }
    };
    for (int u = 0; u < rows_of(kModUnits); ++u) {
        const ClassicRow row(kModUnits, u);
        const int        r                      = race_of_group_flags(row.number("group_flags"));
        race[kModUnits][static_cast<size_t>(u)] = r;
        claim(kModWeapons, row.number("ground_weapon"), r);
        claim(kModWeapons, row.number("air_weapon"), r);
        claim(kModFlingy, row.number("flingy"), r);
    }
    // Runs after all units have claimed, so a flingy used by both a unit and a weapon takes the
    // unit's race.
    for (int w = 0; w < rows_of(kModWeapons); ++w) {
        claim(kModFlingy, ClassicRow(kModWeapons, w).number("flingy"),
              race[kModWeapons][static_cast<size_t>(w)]);
    }
    std::vector<uint64_t> flingy_sprite(static_cast<size_t>(rows_of(kModFlingy)));
    for (int f = 0; f < rows_of(kModFlingy); ++f) {
        // Kept for the naming at the end, where a flingy's image is found through its sprite.
        flingy_sprite[static_cast<size_t>(f)] = ClassicRow(kModFlingy, f).number("sprite");
        claim(kModSprites, flingy_sprite[static_cast<size_t>(f)], race[kModFlingy][static_cast<size_t>(f)]);
    }
    std::vector<uint64_t> sprite_image(static_cast<size_t>(rows_of(kModSprites)));
    for (int s = 0; s < rows_of(kModSprites); ++s) {
        sprite_image[static_cast<size_t>(s)] = ClassicRow(kModSprites, s).number("image");
        claim(kModImages, sprite_image[static_cast<size_t>(s)], race[kModSprites][static_cast<size_t>(s)]);
    }

    for (int u = 0; u < rows_of(kModUnits); ++u) {
        // A unit has no label column to read here: type u uses string u + 1, so type 0 takes
        // string 1.
        made[kModUnits].push_back({builtin_name_words(string_at(labels, static_cast<uint64_t>(u) + 1)),
                                   race[kModUnits][static_cast<size_t>(u)]});
    }
    const struct {
        int  table;
        bool raced;
    } labelled[] = {{kModWeapons, true}, {kModOrders, false}, {kModTechs, false}, {kModUpgrades, true}};
    for (const auto& l : labelled) {
        for (int n = 0; n < rows_of(l.table); ++n) {
            const ClassicRow row(l.table, n);
            int              r = -1;
            if (l.table == kModWeapons) {
                r = race[kModWeapons][static_cast<size_t>(n)];
            } else if (l.table == kModUpgrades) {
                const uint64_t value = row.number("race");
                // Only 0 to 2 name a race; any other value leaves the upgrade without a race word.
                r                    = value < kRaceCount ? static_cast<int>(value) : -1;
            }
            made[l.table].push_back({builtin_name_words(string_at(labels, row.number("label"))), r});
        }
    }
    const std::vector<std::string> image_files = read_string_table("arr\\images.tbl");
    for (int i = 0; i < rows_of(kModImages); ++i) {
        // The "grp" column holds a string number counted from 1, not a path, hence the detour
        // through the file table.
        const std::string file = string_at(image_files, ClassicRow(kModImages, i).number("grp"));
        made[kModImages].push_back(
            {builtin_name_words(without_extension(file)), race[kModImages][static_cast<size_t>(i)]});
    }
    // Sounds: a race's sounds begin with the folder most of its units' sounds lie in.
    std::vector<std::string> sound_words;
    for (int n = 0; n < rows_of(kModSounds); ++n) {
        sound_words.push_back(builtin_name_words(without_extension(ClassicRow(kModSounds, n).text("file"))));
    }
    std::vector<MadeRow> unit_sounds;
    for (int u = 0; u < rows_of(kModUnits) && !sound_words.empty(); ++u) {
        const ClassicRow row(kModUnits, u);
        for (const char* key : {"ready_sound", "what_sound_first", "what_sound_last", "pissed_sound_first",
                                "pissed_sound_last", "yes_sound_first", "yes_sound_last"}) {
            const uint64_t sound = row.number(key);
            // Sound 0 is the fixed "none" row, so it says nothing about a race's folder.
            if (sound != 0 && sound < sound_words.size()) {
                unit_sounds.push_back({sound_words[sound], race[kModUnits][static_cast<size_t>(u)]});
            }
        }
    }
    // Counts the first words of sounds that units use, by the race of the unit. The folders found
    // this way then give a race to sounds no unit refers to, as the next loop shows.
    const std::array<std::string, kRaceCount> folders = own_race_words(unit_sounds);
    for (const std::string& words : sound_words) {
        int r = -1;
        for (int k = 0; k < kRaceCount && !words.empty(); ++k) {
            if (!folders[k].empty() && first_word(words) == folders[k]) {
                // The loop runs on after a match, so if two races share a folder the higher race
                // index is taken.
                r = k;
            }
        }
        made[kModSounds].push_back({words, r});
    }
    for (int p = 0; p < rows_of(kModPortraits); ++p) {
        const ClassicRow row  = ClassicRow(kModPortraits, p);
        std::string      file = row.text("idle");
        if (file.empty()) {
            file = row.text("talking");
        }
        // Only the part before the first slash is used, so the name stands for the portrait's
        // folder and not for a single video.
        const std::string folder = file.substr(0, file.find_first_of("\\/"));
        made[kModPortraits].push_back({builtin_name_words(folder), -1});
    }
    for (int t : {static_cast<int>(kModUnits), static_cast<int>(kModWeapons), static_cast<int>(kModImages),
                  static_cast<int>(kModUpgrades), static_cast<int>(kModSounds)}) {
        // Must come before settle_names: swapping the race's word can make two names equal, and a
        // row number added earlier would become part of the words.
        put_race_words(made[t]);
    }
    for (int t : {static_cast<int>(kModUnits), static_cast<int>(kModWeapons), static_cast<int>(kModImages),
                  static_cast<int>(kModOrders), static_cast<int>(kModTechs), static_cast<int>(kModUpgrades),
                  static_cast<int>(kModSounds), static_cast<int>(kModPortraits)}) {
        out.lists[t] = settle_names(t, made[t]);
    }
    // Flingy and sprites carry their image's settled name.
    auto image_name = [&](uint64_t image) {
        // Works only once the image list is settled. An image number past the list gives empty
        // text, which settle_names turns into "unused".
        const std::vector<PortBuiltinName>& images = out.lists[kModImages];
        return image < images.size() ? images[image].name : std::string();
    };
    for (int s = 0; s < rows_of(kModSprites); ++s) {
        made[kModSprites].push_back({image_name(sprite_image[static_cast<size_t>(s)]), -1});
    }
    for (int f = 0; f < rows_of(kModFlingy); ++f) {
        const uint64_t sprite = flingy_sprite[static_cast<size_t>(f)];
        // UINT64_MAX lies past any image list, so a flingy with a bad sprite number gets empty
        // text from image_name.
        const uint64_t image  = sprite < sprite_image.size() ? sprite_image[sprite] : UINT64_MAX;
        made[kModFlingy].push_back({image_name(image), -1});
    }
    // Sprites that share an image start with the same name and are told apart by row: sprites 4
    // and 9 with image "skor_scout" become "skor_scout_4" and "skor_scout_9".
    out.lists[kModSprites] = settle_names(kModSprites, made[kModSprites]);
    out.lists[kModFlingy]  = settle_names(kModFlingy, made[kModFlingy]);
    // Before the install is open the lists hold their fixed rows only and are made again once it is; an
    // install that lacks a table keeps that list to its fixed rows.
    out.made = readable[kModUnits];
}

const NameLists& ensure_lists() {
    NameLists& lists = name_lists();
    if (!lists.made) {
        // The classic tables' reading sets the mod error text when an install lacks them; that is no fault
        // of the mod being read.
        const std::string error = mod_tables().error;
        lists                   = NameLists{};
        make_lists(lists);
        // Put back after the build, so a lookup made in the middle of reading a mod leaves that
        // mod's error text as it was.
        mod_tables().error = error;
    }
    return lists;
}

}  // namespace

// Lower-cases ASCII letters and digits and turns each run of other characters into one underscore:
// "Big  Gun-2" gives "big_gun_2". An underscore is written only when another letter or digit
// follows, so none stands at either end.
std::string builtin_name_words(std::string_view text) {
    std::string words;
    bool        gap = false;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // The test for ASCII comes first so that bytes of 0x80 and above count as gaps whatever
        // the locale says.
        if (u < 0x80 && std::isalnum(u) != 0) {
            if (gap && !words.empty()) {
                words += '_';
            }
            words += static_cast<char>(std::tolower(u));
            gap = false;
        } else {
            gap = true;
        }
    }
    return words;
}

const std::vector<PortBuiltinName>& builtin_names(int table) {
    // Gives an outside table number something to refer to, since the function returns a reference.
    static const std::vector<PortBuiltinName> none;
    return table >= 0 && table < kModTableCount ? ensure_lists().lists[table] : none;
}

// Matches exactly, so the name must already be in lower case. In the unit table "none" gives 228,
// while "men" gives -1 because its row 230 is past the limit.
int32_t builtin_row_by_name(int table, std::string_view name) {
    if (table < 0 || table >= kModTableCount) {
        return -1;
    }
    for (const PortBuiltinName& entry : builtin_names(table)) {
        if (entry.row < kShapes[table].limit && entry.name == name) {
            return entry.row;
        }
    }
    return -1;
}

int builtin_type_id_by_name(std::string_view list, std::string_view name) {
    // A negative index for a list name is turned into -1 by builtin_row_by_name's own range check.
    return builtin_row_by_name(mod_table_index(list), name);
}

const char* builtin_type_name_by_id(std::string_view list, int row) {
    const int table = mod_table_index(list);
    if (table < 0 || row < 0 || row >= kShapes[table].limit) {
        return nullptr;
    }
    for (const PortBuiltinName& entry : builtin_names(table)) {
        if (entry.row == row) {
            // The pointer belongs to the cached list: it ends with reset_builtin_names, or with
            // the next lookup while the lists aren't yet made. Copy the text to keep it longer.
            return entry.name.c_str();
        }
    }
    return nullptr;
}

void reset_builtin_names() {
    // Ends all references and name pointers handed out before. The next lookup builds the lists
    // anew from the install that is then open.
    name_lists() = NameLists{};
}
