// Translations of mods and modes: the "lang/" files a mod carries beside its mod.json, one per language
// (lang/deDE.json), and the texts they replace.
//
// A mod writes its texts in its own language (mod.json "language", English when it names none). When the
// player's chosen language differs, the names and texts of the mod's records are replaced as its types.json
// is read, its name and line as the mod list is built, and a mode's texts as the list of modes is built.
// Texts a mode's scripts show are looked up at each call. All of it is presentation: the simulation reads
// ids, and a race looked up by name is also found by its untranslated one (source_text_of_key).
//
// A translation file is UTF-8 JSON, at most 64 MiB, whose "strings" object maps a key to its translation (a
// text, or an object whose "text" is one). Files are untrusted: only regular files are read, a bad one
// counts as absent. Parsed files are kept by path, size and write time (nanoseconds), looked at again at most
// every tenth of a second: a HUD text shown each frame neither parses the file nor asks the file system each
// frame, while a file changed on disk is read afresh.
//
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "port/base/port_json.h"

struct PortModeManifest;

// A key map: translation key to translation, sorted by key in byte order.
using PortLangStrings = std::map<std::string, std::string, std::less<>>;
// The (translation key, source text) pairs of a mod, in the order they are listed.
using PortSourceTexts = std::vector<std::pair<std::string, std::string>>;

// The 13 locale codes a translation file may be named after, in their usual spelling and order.
inline constexpr const char* kModLocaleCodes[] = {"enUS", "deDE", "esES", "esMX", "frFR", "itIT", "jaJP",
                                                  "koKR", "plPL", "ptBR", "ruRU", "zhCN", "zhTW"};

// normalize_locale_code
// The code the text names in its usual spelling ("de-de" gives "deDE", "PT_br" gives "ptBR"): every "-" and
// "_" dropped, the rest exactly four letters matched without case. Empty for anything else ("deDEx").
std::string normalize_locale_code(std::string_view text);

// mod_text_language
// The player's chosen language (one of the 13 codes), fixed for the run.
std::string mod_text_language();

// mod_source_language
// The language a mod's texts are written in: its mod.json "language" as a code; "enUS" when absent or
// naming no code.
std::string mod_source_language(const PortJson& mod_json);

// mod_folder_by_id
// The folder of the installed mod with exactly this id, with its trailing separator; empty for an unknown id
// and for the two built-in entries.
std::string mod_folder_by_id(std::string_view id);

// read_json_object_file
// Reads a regular file of at most 64 MiB and parses it; true only for an object. On failure `error` holds
// the parser's text, or "it is no JSON object", and stays empty when the file did not read at all.
bool read_json_object_file(const std::string& path, PortJson& out, std::string& error);

// read_mod_json / read_mod_lang_file
// The folder's mod.json, and the mod's lang/<locale>.json; the absent value when there is no folder or the
// file does not read.
PortJson read_mod_json(const std::string& folder);
PortJson read_mod_lang_file(std::string_view mod_id, std::string_view locale);

// read_lang_strings
// The key map of a translation file's value: each member of "strings" whose value is a non-empty text, or an
// object with a non-empty text "text"; a later member replaces an earlier one of the same key.
PortLangStrings read_lang_strings(const PortJson& file);

// set_translation_load_order
// The ids of the mods whose data loads, active mod last; forgets every source text and applied source.
void set_translation_load_order(const std::vector<std::string>& ids);

// source_text_of_key
// The text a translation put into a record replaced; empty when the key replaced none.
std::string source_text_of_key(std::string_view key);

// mod_source_texts
// The source texts last listed for the mod (empty for one whose data was not read since the load order was
// set).
const PortSourceTexts& mod_source_texts(std::string_view mod_id);

// translate_script_text
// A text a mode's script shows: its translation in the mode's file of the chosen language, else in its file
// of its own language (so a script may show a text by a key), else the text itself. An empty id (no mode
// played) gives the text as it is.
std::string translate_script_text(std::string_view mod_id, std::string_view text);

// card_key_value_text / card_translation_key
// The text form of a card's action value (a text as written, a number truncated and held in range, true as
// "first", else empty), and the key of a card of a set: "card/<set>/<position>/<kind>/<value>".
std::string card_key_value_text(const PortJson& value);
std::string card_translation_key(std::string_view set_name, const PortJson& card);

// json_set_string_member
// Gives the object's first member of this name the text; appends such a member when there is none.
void json_set_string_member(PortJson& object, std::string_view name, std::string_view text);

// collect_mod_source_texts / collect_mode_source_texts
// Append the mod's pairs: "mod/name", "mod/line" and the mode block's (when mod.json is an object), then the
// records of its types tree, in the order the records are translated.
void collect_mod_source_texts(std::string_view mod_id, const PortJson& types, const PortJson& mod_json,
                              PortSourceTexts& out);
void collect_mode_source_texts(std::string_view mod_id, const PortJson& mod_json, PortSourceTexts& out);

// translate_mod_records
// Called right after a mod's types.json was parsed into an object: stores the mod's source texts and, when
// the chosen language is not the mod's own, puts the translations into the tree (the files of the mod and
// of the mods loaded after it, the later winning). A card's translated text may mark its hotkey: "<b>uild".
void translate_mod_records(std::string_view mod_id, PortJson& types);

// translate_mod_name
// The mod list's reader, for each folder: the name and (when it has one) the line from the mod's own file
// of the chosen language.
void translate_mod_name(const std::string& folder, const PortJson& mod_json, std::string& name,
                        std::string& line);

// translate_mode_texts
// The mode list's reader, on each finished manifest: the mode's texts from its mod's own file.
void translate_mode_texts(std::string_view mode_id, PortModeManifest& manifest);

// mod_lang_file_parses
// How many translation and manifest files were parsed since the start: tests hold the kept files to it.
uint64_t mod_lang_file_parses();
