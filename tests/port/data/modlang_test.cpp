// Translations of mods and modes: locale codes, translation files read into key maps, the texts of records,
// names and modes replaced by them, script texts looked up, and parsed files kept until they change. Each
// case writes its own mods folder; a case that needs a chosen language runs in a copy started with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/data/port_modes.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modlist.h"
#include "tests/support/child_process.h"
#include "tests/support/mods_folder.h"
#include "tests/support/settings_store.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_mods.h"

namespace {

// EXPECT does not stop the caller: text that fails to parse marks the case as failed, with the
// parser's error and the text in the message, and whatever `value` then holds is still returned.
PortJson parsed(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << error << " in " << text;
    return value;
}

// Creates the parent folders first, so a case can name a path such as "lang/deDE.json" in a folder
// that does not exist yet. The ASSERTs return from this helper alone; the calling case runs on
// after a failed write.
void write(const std::string& path, const std::string& text) {
    std::string error;
    ASSERT_TRUE(plat::create_directories(plat::parent_folder(path), &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic(path, text, &error)) << error;
}

// The body with `language` chosen, in a fresh copy of the program (the choice is fixed once a run).
void in_language(const char* language, const std::function<void()>& body) {
    // Both variables are set inside the copy and before the body, so the first text looked up
    // there already sees the chosen language, and the cases that run later in the parent keep
    // their own environment. The captures by reference hold because the call is made while `body`
    // is still alive.
    test_support::run_in_child([&] {
        plat::set_env("VANTRELL_LANGUAGE", language);
        plat::set_env("VANTRELL_DATA_SOURCE", "mpq");
        body();
    });
}

// A mods folder of the test's own with its settings.
struct Mods {
    // Members are built in this order and destroyed in reverse, so the settings store exists for
    // the whole life of the mods folder.
    test_support::TestSettingsStore settings;
    test_support::TestModsFolder    folder;

    // The mod `id` with this manifest and its lang files (name without ".json", text).
    std::string add(const std::string& id, const std::string& manifest,
                    const std::vector<std::pair<std::string, std::string>>& lang = {}) {
        // The translation files are on disk before the manifest is added, so a list that is built
        // when the mod arrives already finds them.
        for (const auto& [name, text] : lang) {
            write(folder / (id + "/lang/" + name + ".json"), text);
        }
        // The returned path ends in a slash; callers append "lang/deDE.json" or "mod.json"
        // straight to it.
        return folder.add(id, manifest);
    }
};

TEST(ModLang, LocaleCodesAndAModsOwnLanguage) {
    // Separators are dropped and case is ignored before the code is compared with the known ones:
    // "d-e-D-E" becomes the four letters of deDE. What remains must match whole, so "de" and
    // "deDEx" give an empty string, and so does "xxYY", which has the right shape but names no
    // known locale.
    const std::pair<const char*, const char*> codes[] = {
        {"de-de", "deDE"}, {"PT_br", "ptBR"}, {"deDEx", ""},       {"", ""},     {"german", ""},
        {"zhtw", "zhTW"},  {"en_US", "enUS"}, {"d-e-D-E", "deDE"}, {"xxYY", ""}, {"de", ""},
    };
    for (const auto& [text, code] : codes) {
        EXPECT_EQ(normalize_locale_code(text), code) << text;
    }
    // The manifest's language goes through the same loose spelling as above. A missing, unknown or
    // non-text value falls back to enUS, so a mod has a source language whatever its manifest
    // says.
    const std::pair<const char*, const char*> manifests[] = {
        {R"({"id": "m"})", "enUS"},          {R"({"language": "de_de"})", "deDE"},
        {R"({"language": "frFR"})", "frFR"}, {R"({"language": "klingon"})", "enUS"},
        {R"({"language": 7})", "enUS"},
    };
    for (const auto& [manifest, code] : manifests) {
        EXPECT_EQ(mod_source_language(parsed(manifest)), code) << manifest;
    }
    EXPECT_EQ(mod_source_language(json_absent()), "enUS");
}

TEST(ModLang, KeyMapsOfTranslationFiles) {
    struct Case {
        const char*                                      file;
        std::vector<std::pair<std::string, std::string>> map;
    };
    // An entry is either a plain text or an object with "text"; empty texts and other kinds are
    // left out, so a hollow entry counts as untranslated. Of a repeated key the last text that is
    // not empty stands: "first" then "second" gives "second", but "kept" then "" stays "kept".
    // Keys that differ in case are separate, and a "strings" that is missing or an array gives an
    // empty map.
    const Case cases[] = {
        {R"({"strings": {"a": "A", "b": {"text": "B", "source": "b0"}}})", {{"a", "A"}, {"b", "B"}}},
        {R"({"strings": {"empty": "", "hollow": {"text": ""}, "n": 5, "o": {"source": "x"}}})", {}},
        {R"({"strings": {"k": "first", "k": "second"}})", {{"k", "second"}}},
        {R"({"strings": {"k": "kept", "k": ""}})", {{"k", "kept"}}},
        {R"({"strings": ["a", "b"]})", {}},
        {R"({"language": "deDE"})", {}},
        {R"({"strings": {"Case": "1", "case": "2"}})", {{"Case", "1"}, {"case", "2"}}},
    };
    for (const Case& c : cases) {
        const PortLangStrings map = read_lang_strings(parsed(c.file));
        // The map is copied into a list of pairs to compare it with the table, so the order in
        // which it iterates counts as well.
        EXPECT_EQ(PortSourceTexts(map.begin(), map.end()), c.map) << c.file;
    }
}

TEST(ModLang, ReadingAnObjectFile) {
    test_support::TempFolder tmp;
    struct Case {
        const char* name;
        const char* text;  // null: no file
        bool        read;
        const char* error;  // the error; null: the parser's, whatever it says
    };
    // The error tells a file that is absent from one that is there but unusable: a missing file
    // fails with an empty error, while an array or broken text fails with a message.
    const Case cases[] = {
        {"object.json", R"({"a": 1})", true, ""},
        {"array.json", "[1]", false, "it is no JSON object"},
        {"broken.json", "{", false, nullptr},
        {"missing.json", nullptr, false, ""},
    };
    for (const Case& c : cases) {
        if (c.text != nullptr) {
            write(tmp / c.name, c.text);
        }
        PortJson    value;
        // The leftover text shows that the call sets the error itself: for the good file and the
        // missing one it has to come back empty.
        std::string error = "left over";
        EXPECT_EQ(read_json_object_file(tmp / c.name, value, error), c.read) << c.name;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error) << c.name;
        } else {
            EXPECT_NE(error, "") << c.name;
            EXPECT_NE(error, "it is no JSON object") << c.name;
        }
        // A failed read leaves the value absent, even for "[1]", which is valid JSON of the wrong
        // kind.
        EXPECT_EQ(value.kind, c.read ? kJsonObject : kJsonAbsent) << c.name;
    }
    // A folder, and a FIFO that would hold the reader, are no files to read.
    ASSERT_TRUE(plat::create_directories(tmp / "folder.json"));
    PortJson    value;
    std::string error;
    EXPECT_FALSE(read_json_object_file(tmp / "folder.json", value, error));
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a reader that opened the path without looking at its type would hang the test.
    ASSERT_EQ(::mkfifo((tmp / "fifo.json").c_str(), 0600), 0);
    EXPECT_FALSE(read_json_object_file(tmp / "fifo.json", value, error));
    // Something that is no regular file is reported like a missing one, with false and no message.
    EXPECT_TRUE(error.empty());
}

// The files a script text, a mod's name and line consult, under English and under German.
TEST(ModLang, WhichFilesAreConsulted) {
    struct Case {
        const char* language;
        const char* mod;   // the mod asked about
        const char* text;  // the script text
        const char* shown;
        const char* name;  // the mod's name in the list
        const char* line;
    };
    // A script text is looked up in the file of the chosen language, then in that of the mod's own
    // language, and is otherwise shown as given. Under German "only-en" is not in plain's
    // deDE.json, so the text comes from enUS.json; "nowhere" is in neither file and comes back
    // unchanged.
    const Case cases[] = {
        // A mod without "language" is English: under English nothing of it is translated but a key of its
        // own file, and a file named de-DE.json is never read.
        {"enUS", "plain", "greet", "Hello there", "Plain", "A plain mod"},
        {"deDE", "plain", "greet", "Hallo", "Schlicht", "Ein schlichter Mod"},
        {"deDE", "plain", "only-en", "From the English file", "Schlicht", "Ein schlichter Mod"},
        {"deDE", "plain", "dashed", "dashed", "Schlicht", "Ein schlichter Mod"},
        {"enUS", "plain", "nowhere", "nowhere", "Plain", "A plain mod"},
        // A German mod under German: its name stays, its script keys come from its own file.
        {"deDE", "german", "greet", "Guten Tag", "Deutsch", "Ein deutscher Mod"},
        {"enUS", "german", "greet", "Good day", "German", "A German mod"},
        // A mod without a line gets none from its file.
        {"deDE", "lineless", "x", "x", "Ohne Zeile", ""},
    };
    // The language is fixed for a run, so each one gets its own copy of the program and its own
    // mods folder, and the rows of the other language are skipped.
    for (const char* language : {"enUS", "deDE"}) {
        Mods mods;
        in_language(language, [&] {
            mods.add(
                "plain", R"({"id": "plain", "name": "Plain", "line": "A plain mod"})",
                {{"deDE", R"({"strings": {"greet": "Hallo", "mod/name": "Schlicht",
                                   "mod/line": "Ein schlichter Mod"}})"},
                 {"de-DE", R"({"strings": {"dashed": "Gestrichelt"}})"},
                 {"enUS", R"({"strings": {"greet": "Hello there", "only-en": "From the English file"}})"}});
            mods.add("german", R"({"id": "german", "name": "Deutsch", "line": "Ein deutscher Mod",
                                   "language": "de_de"})",
                     {{"deDE", R"({"strings": {"greet": "Guten Tag", "mod/name": "Anders"}})"},
                      {"enUS", R"({"strings": {"greet": "Good day", "mod/name": "German",
                                   "mod/line": "A German mod"}})"}});
            mods.add("lineless", R"({"id": "lineless", "name": "Lineless"})",
                     {{"deDE", R"({"strings": {"mod/name": "Ohne Zeile", "mod/line": "Eine Zeile"}})"}});
            for (const Case& c : cases) {
                if (std::string(c.language) != language) {
                    continue;
                }
                EXPECT_EQ(translate_script_text(c.mod, c.text), c.shown) << language << " " << c.mod;
                for (const PortMod& mod : mod_list().mods) {
                    if (mod.id == c.mod) {
                        EXPECT_EQ(mod.name, c.name) << language << " " << c.mod;
                        EXPECT_EQ(mod.line, c.line) << language << " " << c.mod;
                    }
                }
            }
            // The built-in entries and unknown ids have no folder and so no translations; a game without a
            // mode (an empty id) shows its texts as given.
            ASSERT_GE(mod_list().mods.size(), 2u);
            // The first two entries of the list are the built-in ones. Their ids are taken from
            // the list, so this check does not depend on how they are spelled.
            for (const std::string& id :
                 {mod_list().mods[0].id, mod_list().mods[1].id, std::string("nope")}) {
                EXPECT_EQ(mod_folder_by_id(id), "") << id;
                EXPECT_EQ(translate_script_text(id, "greet"), "greet") << id;
            }
            EXPECT_EQ(translate_script_text("", "greet"), "greet");
            // The folder comes back with its closing slash, which the lookups above rely on being
            // non-empty for a real mod.
            EXPECT_EQ(mod_folder_by_id("plain"), mods.folder / "plain/");
        });
    }
}

TEST(ModLang, CardKeys) {
    // The key is card, set, position, action and target. Positions and numeric targets are cut
    // towards zero (2.5 gives 2, -1.5 gives -1) and held to the 64-bit range; a position that is
    // no number counts as 0. A classic target is lowered and `true` stands for "first", while
    // other targets keep their case. With two actions on a card, train comes before build. An
    // action that is null or false keeps its name with an empty target, and a card without an
    // action leaves both parts empty.
    const std::pair<const char*, const char*> cards[] = {
        {R"({"position": 3, "train": "my_unit"})", "card/s/3/train/my_unit"},
        {R"({"position": 1, "classic": true})", "card/s/1/classic/first"},
        {R"({"position": 2.5, "build": "b"})", "card/s/2/build/b"},
        {R"({"position": "2", "cast": "c"})", "card/s/0/cast/c"},
        {R"({"position": -1.5, "research": 12.7})", "card/s/-1/research/12"},
        {R"({"position": 1e300, "upgrade": -1e300})",
         "card/s/9223372036854775807/upgrade/-9223372036854775808"},
        {R"({"classic": "Some_Button"})", "card/s/0/classic/some_button"},
        {R"({"train": "My_Unit", "build": "x"})", "card/s/0/train/My_Unit"},
        {R"({"build": null})", "card/s/0/build/"},
        {R"({"text": "t"})", "card/s/0//"},
        {R"({"classic": false})", "card/s/0/classic/"},
    };
    for (const auto& [card, key] : cards) {
        EXPECT_EQ(card_translation_key("s", parsed(card)), key) << card;
    }
}

// The records of a mod's types tree with its German file: what is listed and what the tree becomes.
TEST(ModLang, RecordsOfAMod) {
    struct Case {
        const char*                                      what;
        const char*                                      types;
        const char*                                      strings;  // the deDE file's "strings"
        // Compared as text, so the order of members counts: a replaced text stays where it was,
        // and an added one goes to the end of its record.
        const char*                                      after;    // the tree then, compact
        // These are the texts before translation, in the order of the tree, whether or not the
        // file translates them. They leave out the two pairs for the mod's own name and line,
        // which are checked on their own.
        std::vector<std::pair<std::string, std::string>> sources;  // the records' pairs
    };
    // A unit, race or other record is keyed by its id, and its source is its name, or for units
    // and races the id when there is no name. So the new unit "u" is listed as "u", while an
    // edited unit without a name is not listed and not renamed, since that would replace the name
    // of the unit it edits. Weapons, techs and the other tables need a text to be translated:
    // weapon "w" stays empty although the file has a text for it.
    const Case cases[] = {
        {"an edited unit without a name has no key",
         R"({"units": {"u": {"edit": true, "hit_points": 5}}})",
         R"({"unit/u": "Einheit"})",
         R"({"units":{"u":{"edit":true,"hit_points":5}}})",
         {}},
        {"a new unit without a name gets one",
         R"({"units": {"u": {"base": 0}, "v": {"edit": 1, "name": "Vee"}}})",
         R"({"unit/u": "Einheit", "unit/v": "Vau"})",
         R"({"units":{"u":{"base":0,"name":"Einheit"},"v":{"edit":1,"name":"Vau"}}})",
         {{"unit/u", "u"}, {"unit/v", "Vee"}}},
        {"races by name or id",
         R"({"races": {"r": {"name": "Reed Folk"}, "q": {}, "z": 3}})",
         R"({"race/r": "Schilfvolk"})",
         R"({"races":{"r":{"name":"Schilfvolk"},"q":{},"z":3}})",
         {{"race/r", "Reed Folk"}, {"race/q", "q"}}},
        {"named tables without their text",
         R"({"weapons": {"w": {}, "w2": {"name": "Spear"}}, "techs": {"t": {"name": 3}},
             "upgrades": {"g": {"name": "Plating"}}, "statuses": {"s": {"name": "Dazed"}},
             "sounds": {"a": {"name": "x"}, "b": {"subtitle": "Hush"}}})",
         R"({"weapon/w": "W", "weapon/w2": "Speer", "tech/t": "T", "upgrade/g": "Panzer",
             "status/s": "Benommen", "sound/a": "A", "sound/b": "Still"})",
         R"({"weapons":{"w":{},"w2":{"name":"Speer"}},"techs":{"t":{"name":3}},"upgrades":{"g":{"name":"Panzer"}},)"
         R"("statuses":{"s":{"name":"Benommen"}},"sounds":{"a":{"name":"x"},"b":{"subtitle":"Still"}}})",
         {{"weapon/w2", "Spear"}, {"upgrade/g", "Plating"}, {"status/s", "Dazed"}, {"sound/b", "Hush"}}},
        {"cards with and without classic",
         R"({"cards": {"s": [{"position": 1, "classic": "Stop"}, {"position": 2, "classic": "Go", "text": "Go!"},
                             {"position": 3, "train": "u"}, 5], "bad": {"x": 1}}})",
         R"({"card/s/2/classic/go/text": "Los!", "card/s/3/train/u/text": "Ausbilden",
             "card/s/3/train/u/disabled": "Gesperrt", "card/s/1/classic/stop/text": "Halt"})",
         R"({"cards":{"s":[{"position":1,"classic":"Stop"},{"position":2,"classic":"Go","text":"Los!"},)"
         R"({"position":3,"train":"u","text":"Ausbilden","disabled":"Gesperrt"},5],"bad":{"x":1}}})",
         {{"card/s/2/classic/go/text", "Go!"},
          {"card/s/3/train/u/text", ""},
          {"card/s/3/train/u/disabled", ""}}},
        {"two cards sharing keys",
         R"({"cards": {"s": [{"position": 2.5, "build": "b", "text": "One"},
                             {"position": 2, "build": "b", "text": "Two"}]}})",
         R"({"card/s/2/build/b/text": "Bauen"})",
         R"({"cards":{"s":[{"position":2.5,"build":"b","text":"Bauen"},{"position":2,"build":"b","text":"Bauen"}]}})",
         {{"card/s/2/build/b/text", "One"},
          {"card/s/2/build/b/disabled", ""},
          {"card/s/2/build/b/text", "Two"},
          {"card/s/2/build/b/disabled", ""}}},
        {"hotkey marks",
         R"({"cards": {"s": [{"position": 1, "train": "a", "hotkey": "q"}, {"position": 2, "train": "b", "hotkey": "q"},
                             {"position": 3, "train": "c", "hotkey": "q"}, {"position": 4, "train": "d"},
                             {"position": 5, "train": "e", "hotkey": "q"}]}})",
         R"({"card/s/1/train/a/text": "Build <X>", "card/s/2/train/b/text": "<>",
             "card/s/3/train/c/text": "<xy>", "card/s/4/train/d/text": "<7> then <b>",
             "card/s/5/train/e/text": "<"})",
         R"({"cards":{"s":[{"position":1,"train":"a","hotkey":"x","text":"Build <X>"},)"
         R"({"position":2,"train":"b","hotkey":"q","text":"<>"},{"position":3,"train":"c","hotkey":"q","text":"<xy>"},)"
         R"({"position":4,"train":"d","text":"<7> then <b>","hotkey":"7"},)"
         R"({"position":5,"train":"e","hotkey":"q","text":"<"}]}})",
         {}},
    };
    Mods mods;
    in_language("deDE", [&] {
        for (const Case& c : cases) {
            // The index makes a new id for each case, m0, m1 and so on, so neither kept files nor
            // stored sources of one case can answer for another.
            const std::string id = "m" + std::to_string(&c - cases);
            mods.add(id, R"({"name": "M"})", {{"deDE", std::string(R"({"strings": )") + c.strings + "}"}});
            // The order is set before the records are translated: it says whose files may be
            // applied, and setting it afterwards would drop the sources just stored.
            set_translation_load_order({id});
            PortJson types = parsed(c.types);
            // In a card's text, a first mark that holds exactly one character also sets the
            // hotkey, in lower case: "Build <X>" turns q into x, and "<7> then <b>" adds 7 to a
            // card that had none. An empty mark, one with two characters or one that is never
            // closed leaves the hotkey alone.
            translate_mod_records(id, types);
            EXPECT_EQ(json_write(types), c.after) << c.what;
            const PortSourceTexts& sources = mod_source_texts(id);
            // ASSERT, because the lines below index the first two pairs and start a range behind
            // them.
            ASSERT_GE(sources.size(), 2u) << c.what;
            EXPECT_EQ(sources[0], (std::pair<std::string, std::string>("mod/name", "M"))) << c.what;
            // A manifest without a line still gets its pair, with an empty source, so the first
            // two places are fixed and the records start at the third.
            EXPECT_EQ(sources[1], (std::pair<std::string, std::string>("mod/line", ""))) << c.what;
            // A case with an empty list is judged by its tree alone.
            if (!c.sources.empty()) {
                EXPECT_EQ(PortSourceTexts(sources.begin() + 2, sources.end()), c.sources) << c.what;
            }
        }
    });
}

TEST(ModLang, AppliedSourcesAndPrecedence) {
    Mods mods;
    in_language("deDE", [&] {
        mods.add(
            "base", R"({"id": "base", "name": "Base", "data": "data"})",
            {{"deDE", R"({"strings": {"unit/u": "Basis-Einheit", "unit/own": "Eigen", "race/r": "Volk"}})"}});
        mods.add("top", R"({"id": "top", "name": "Top", "data": "data" })",
                 {{"deDE", R"({"strings": {"unit/u": "Oben-Einheit", "unit/t": "Oben"}})"}});
        mods.add("same", R"({"id": "same", "name": "Same", "language": "deDE"})",
                 {{"deDE", R"({"strings": {"unit/u": "Nie"}})"}});
        // Dependencies stand before the mods that build on them, and a later mod's file is asked
        // first. For "unit/u" both files have a text and top's wins; "unit/own" and "race/r" are
        // found in base's file alone.
        set_translation_load_order({"base", "top"});
        // The active mod's file wins over its dependency's; the dependency's own file is the last resort.
        PortJson base =
            parsed(R"({"units": {"u": {"name": "You"}, "own": {}}, "races": {"r": {"name": "Folk"}}})");
        translate_mod_records("base", base);
        EXPECT_EQ(json_write(base), R"({"units":{"u":{"name":"Oben-Einheit"},"own":{"name":"Eigen"}},)"
                                    R"("races":{"r":{"name":"Volk"}}})");
        // The source is the text the record had before it was replaced, so "You" can still be
        // found once the tree says "Oben-Einheit". A key that no record had gives an empty string.
        EXPECT_EQ(source_text_of_key("unit/u"), "You");
        EXPECT_EQ(source_text_of_key("race/r"), "Folk");
        EXPECT_EQ(source_text_of_key("unit/nothing"), "");
        // A mod earlier in the order never translates one after it.
        PortJson top = parsed(R"({"units": {"own": {"name": "Own"}, "t": {}}})");
        translate_mod_records("top", top);
        EXPECT_EQ(json_write(top), R"({"units":{"own":{"name":"Own"},"t":{"name":"Oben"}}})");
        // Equal languages: the sources are stored and nothing is read or changed.
        const uint64_t parses = mod_lang_file_parses();
        PortJson       same   = parsed(R"({"units": {"u": {"name": "Du"}}})");
        translate_mod_records("same", same);
        EXPECT_EQ(json_write(same), R"({"units":{"u":{"name":"Du"}}})");
        // The record's pair follows those for name and line, so it is the last one. The mod's file
        // has "Nie" for this key, which must appear neither here nor in the tree.
        EXPECT_EQ(mod_source_texts("same").back(), (std::pair<std::string, std::string>("unit/u", "Du")));
        EXPECT_EQ(mod_lang_file_parses(), parses + 1) << "only the mod's manifest is read";
        // A new load order forgets what the last load applied.
        set_translation_load_order({"top"});
        EXPECT_EQ(source_text_of_key("unit/u"), "");
        EXPECT_TRUE(mod_source_texts("base").empty());
    });
}

TEST(ModLang, ModeTexts) {
    Mods mods;
    in_language("frFR", [&] {
        // The file leaves gaps and adds keys that fit nothing: there is no text for note 2, for
        // the group or for the preset's line, note 4 is past the end of the list, and
        // "mode/other/line" belongs to another mode. Gaps must keep the manifest's text and the
        // surplus keys must have no effect.
        mods.add("md", R"({"id": "md", "name": "Mode", "kind": "mode"})", {{"frFR", R"({"strings": {
                     "mode/md/line": "Ligne", "mode/md/about": "Au sujet",
                     "mode/md/game_type/name": "Type", "mode/md/game_type/tag": "TY",
                     "mode/md/note/1": "Un", "mode/md/note/3": "Trois", "mode/md/note/4": "Quatre",
                     "mode/md/setting/s/name": "Réglage", "mode/md/setting/s/gist": "Essentiel",
                     "mode/md/setting/s/choice/a": "Choix A", "mode/md/setting/s/item/a/name": "Article A",
                     "mode/md/setting/s/choice/b": "Choix B", "mode/md/setting/s/item/b/line": "Ligne B",
                     "mode/md/preset/p/name": "Préréglage", "mode/other/line": "Autre"}})"}});
        PortModeManifest manifest;
        manifest.line           = "Line";
        manifest.about          = "About";
        manifest.game_type_name = "Type name";
        manifest.game_type_tag  = "TN";
        manifest.notes          = {"one", "two", "three"};
        PortModeSetting setting;
        setting.id      = "s";
        setting.name    = "Setting";
        setting.group   = "Group";
        setting.gist    = "Gist";
        setting.choices = {{"a", "A", "a line", false}, {"b", "B", "b line", false}};
        manifest.settings.push_back(setting);
        manifest.presets.push_back({"p", "Preset", "preset line", "{}"});
        translate_mode_texts("md", manifest);
        EXPECT_EQ(manifest.line, "Ligne");
        EXPECT_EQ(manifest.about, "Au sujet");
        EXPECT_EQ(manifest.game_type_name, "Type");
        EXPECT_EQ(manifest.game_type_tag, "TY");
        // Notes are numbered from one in the keys, so "note/1" replaces notes[0] and "note/3"
        // replaces notes[2]. The list keeps its length: "note/4" adds nothing.
        EXPECT_EQ(manifest.notes, (std::vector<std::string>{"Un", "two", "Trois"}));
        const PortModeSetting& s = manifest.settings[0];
        EXPECT_EQ(s.name, "Réglage");
        EXPECT_EQ(s.group, "Group");
        EXPECT_EQ(s.gist, "Essentiel");
        EXPECT_EQ(s.choices[0].name, "Article A") << "the item key wins over the choice key";
        EXPECT_EQ(s.choices[0].line, "a line");
        // Name and line are looked up separately: choice b takes its name from the choice key and
        // its line from an item key.
        EXPECT_EQ(s.choices[1].name, "Choix B");
        EXPECT_EQ(s.choices[1].line, "Ligne B");
        EXPECT_EQ(manifest.presets[0].name, "Préréglage");
        EXPECT_EQ(manifest.presets[0].line, "preset line");
    });
}

TEST(ModLang, ModeSourceTexts) {
    // Collecting works on the raw manifest and needs no chosen language, so this case runs without
    // a copy of the program. The second note and the last setting are malformed on purpose, to
    // show what is listed for them.
    const PortJson  manifest = parsed(R"({"name": "N", "mode": {"line": "L", "game_type": {"tag": "T"},
        "notes": ["n1", 2], "settings": [{"id": "s", "kind": "list", "name": "S",
        "items": ["plain", {"id": "i", "name": "I", "line": "IL"}]}, {"id": "c", "choices": ["x"]}, {}],
        "presets": [{"id": "p", "name": "P"}]}})");
    PortSourceTexts out;
    collect_mode_source_texts("md", manifest, out);
    // The order is that of collection, and a text that is missing or of the wrong kind is listed
    // with an empty source, so note 2 keeps its number. A list setting gives a name and a line for
    // each item; a plain text serves as both id and name. The other setting gives one choice key.
    // A setting without an id keeps its place with an empty part, hence the double slash.
    const PortSourceTexts expected = {
        {"mode/md/line", "L"},
        {"mode/md/about", ""},
        {"mode/md/game_type/name", ""},
        {"mode/md/game_type/tag", "T"},
        {"mode/md/note/1", "n1"},
        {"mode/md/note/2", ""},
        {"mode/md/setting/s/name", "S"},
        {"mode/md/setting/s/group", ""},
        {"mode/md/setting/s/gist", ""},
        {"mode/md/setting/s/item/plain/name", "plain"},
        {"mode/md/setting/s/item/plain/line", ""},
        {"mode/md/setting/s/item/i/name", "I"},
        {"mode/md/setting/s/item/i/line", "IL"},
        {"mode/md/setting/c/name", ""},
        {"mode/md/setting/c/group", ""},
        {"mode/md/setting/c/gist", ""},
        {"mode/md/setting/c/choice/x", "x"},
        {"mode/md/setting//name", ""},
        {"mode/md/setting//group", ""},
        {"mode/md/setting//gist", ""},
        {"mode/md/preset/p/name", "P"},
        {"mode/md/preset/p/line", ""},
    };
    EXPECT_EQ(out, expected);
}

// The text of `key` once it is `wanted`, waiting (up to a deadline) for the kept file to be looked at again.
std::string text_once(const char* key, const std::string& wanted) {
    // The steady clock is not moved by changes of the system time, so the wait cannot be cut short
    // or stretched by them.
    const auto  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text     = translate_script_text("m", key);
    // On running out of time the last text seen is returned, so the caller's comparison fails and
    // shows it instead of hanging.
    while (text != wanted && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        text = translate_script_text("m", key);
    }
    return text;
}

// A HUD text shown each frame must not parse the file each frame; a changed file is read again.
TEST(ModLang, ParsedFilesAreKeptUntilTheyChange) {
    Mods mods;
    in_language("deDE", [&] {
        const std::string folder =
            mods.add("m", R"({"id": "m"})", {{"deDE", R"({"strings": {"k": "eins"}})"}});
        EXPECT_EQ(translate_script_text("m", "k"), "eins");
        // Counted after the first lookup, which had to parse the files; from here on the number
        // may grow only when a file changes.
        const uint64_t parses = mod_lang_file_parses();
        // 300 milliseconds is longer than the time a kept file goes without being looked at, so
        // the loop covers fresh looks at an unchanged file as well as answers given from memory.
        const auto     until  = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            // ASSERT leaves the busy loop at the first wrong text, which would otherwise be
            // reported again on each pass.
            ASSERT_EQ(translate_script_text("m", "k"), "eins");
        }
        EXPECT_EQ(mod_lang_file_parses(), parses) << "an unchanged file is not parsed again";
        // The new text is one byte longer than "eins", so the file differs in size as well, even
        // where two writes fall within one step of the file system's clock.
        write(folder + "lang/deDE.json", R"({"strings": {"k": "zwei!"}})");
        EXPECT_EQ(text_once("k", "zwei!"), "zwei!");
        // One change costs one parse, however often the text was polled while waiting for it.
        EXPECT_EQ(mod_lang_file_parses(), parses + 1);
        const std::string manifest = folder + "mod.json";
        // The chosen language's file is emptied as well, so "propre" can be found only if the new
        // manifest makes frFR the mod's own language and that file is then read.
        write(manifest, R"({"id": "m", "language": "frFR"})");
        write(folder + "lang/deDE.json", R"({"strings": {}})");
        write(folder + "lang/frFR.json", R"({"strings": {"k": "propre"}})");
        EXPECT_EQ(text_once("k", "propre"), "propre") << "the mod's manifest and own file are read again too";
        ASSERT_TRUE(plat::remove_file(folder + "lang/frFR.json"));
        // With its file gone the key has no text left and is shown itself, so a removed file
        // counts as a change too.
        EXPECT_EQ(text_once("k", "k"), "k");
    });
}

// Texts asked for in turn, of one mode and of two, each get their own answer at once; a mode whose id moves
// to another folder when the mod list is built again is looked up in the new folder at once, not after the
// kept files' tenth of a second.
TEST(ModLang, ScriptTextsAskedInTurnAndAModeThatMoved) {
    Mods mods;
    in_language("deDE", [&] {
        mods.add("m", R"({"id": "m"})", {{"deDE", R"({"strings": {"k": "eins", "l": "zwei"}})"}});
        mods.add("n", R"({"id": "n"})", {{"deDE", R"({"strings": {"k": "drei"}})"}});
        // The order of the rows matters, since an answer remembered from one question must not
        // serve the next. It has the same question twice, another text of the same mode, a switch
        // of mode and back, a text that only the other mode has ("l" asked of n), one that starts
        // like a known key ("kk"), an empty text, an unknown mode and an empty id.
        const struct {
            const char* mod;
            const char* text;
            const char* shown;
        } asked[] = {
            {"m", "k", "eins"}, {"m", "k", "eins"}, {"m", "l", "zwei"}, {"m", "q", "q"},
            {"m", "k", "eins"}, {"n", "k", "drei"}, {"m", "k", "eins"}, {"n", "l", "l"},
            {"x", "k", "k"},    {"m", "kk", "kk"},  {"m", "", ""},      {"n", "k", "drei"},
            {"", "k", "k"},     {"m", "l", "zwei"},
        };
        // The second round asks the same with all files already kept, and starts right after a
        // different question.
        for (int round = 0; round < 2; ++round) {
            for (const auto& a : asked) {
                EXPECT_EQ(translate_script_text(a.mod, a.text), a.shown) << a.mod << " " << a.text;
            }
        }
        // The first folder gives up the id before a second one claims it, so the rebuilt list
        // never holds two mods named "m". The folder's name stays "m"; the id comes from the
        // manifest.
        write(mods.folder / "m/mod.json", R"({"id": "old"})");
        mods.add("m2", R"({"id": "m"})", {{"deDE", R"({"strings": {"k": "neu"}})"}});
        // Asked once, without `text_once`, because a late answer would be a failure here.
        EXPECT_EQ(translate_script_text("m", "k"), "neu") << "the mode's new folder";
        EXPECT_EQ(translate_script_text("old", "k"), "eins");
        // The new folder's file has no "l"; the "zwei" kept from the old folder must not show
        // through.
        EXPECT_EQ(translate_script_text("m", "l"), "l");
    });
}

}  // namespace

namespace {

TEST(ModLang, TheFixturesDemoModAndModeInOtherLanguages) {
    struct Case {
        const char* language;
        const char* mod_name;
        const char* mode_name;
        const char* game_type;
        const char* warden;
        const char* hall_card;
        const char* hotkey;
    };
    // The German and French hotkeys come from the marks in the card's text, in lower case:
    // "<B>ilde" gives b. English is the mod's own language and leaves the tree alone, so the
    // capital W is the one the data holds.
    const Case cases[] = {
        {"deDE", "Demo-Mod", "Demo-Modus", "Bewachtes Spiel", "Wächter", "<B>ilde Wächter aus", "b"},
        {"frFR", "Mod de démo", "Mode de démo", "Partie gardée", "Gardien", "Former un <g>ardien", "g"},
        {"enUS", "Demo Mod", "Demo Mode", "Guarded Game", "demo_warden", "Train <W>arden", "W"},
    };
    for (const Case& c : cases) {
        test_support::TestSettingsStore settings;
        test_support::TempFolder        tmp;
        std::string                     error;
        ASSERT_TRUE(fixture::write_mods_folder(tmp / "mods", &error)) << error;
        in_language(c.language, [&] {
            // The settings must name the new folder before the registry is reset, because the next
            // use of the list reads the folder from them.
            settings_set_text("vantrell", "modsFolder", tmp / "mods/");
            reset_mod_registry();
            const int demo = [] {
                for (size_t i = 0; i < mod_list().mods.size(); ++i) {
                    if (mod_list().mods[i].id == "demo-mod") {
                        return static_cast<int>(i);
                    }
                }
                return -1;
            }();
            // Checked before the cast below: -1 turned into a size_t would be a huge index.
            ASSERT_GE(demo, 0);
            EXPECT_EQ(mod_list().mods[static_cast<size_t>(demo)].name, c.mod_name);
            const PortModeManifest* mode = find_mode("demo-mode");
            ASSERT_NE(mode, nullptr);
            EXPECT_EQ(mode->name, c.mode_name);
            EXPECT_EQ(mode->game_type_name, c.game_type);
            // The name and mode above were translated when the lists were built; the records are
            // translated only by the call below, and the order has to be set for it.
            set_translation_load_order({"demo-mod"});
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(plat::read_file(tmp / "mods/demo-mod/data/types.json", bytes));
            PortJson tree = parsed(std::string(bytes.begin(), bytes.end()));
            translate_mod_records("demo-mod", tree);
            const PortJson& warden = json_member(json_member(tree, "units"), "demo_warden");
            // The fallback is the unit's id, so a warden without a name in the tree shows as
            // "demo_warden", which is what the English row expects.
            EXPECT_EQ(json_string_or(json_member(warden, "name"), "demo_warden"), c.warden);
            const PortJson& card =
                json_element(json_member(json_member(tree, "cards"), "velkar_text_107"), 0);
            EXPECT_EQ(json_string_or(json_member(card, "text"), ""), c.hall_card);
            EXPECT_EQ(json_string_or(json_member(card, "hotkey"), ""), c.hotkey);
        });
        // Done in the parent after the copy has ended and before the temporary folder is removed
        // with this round, so no later round or case finds a list that points into it.
        settings_set_text("vantrell", "modsFolder", "");
        reset_mod_registry();
    }
}

}  // namespace
