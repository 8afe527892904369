/*
 * Turns a question about a mode, such as a setting's effect text or its preview shapes, into one
 * script run and keeps the answer in memory. The public functions pick the script function and its
 * arguments and go through answer_of, which searches the store, builds the arguments, runs the
 * script and stores the result, a failure included. mode_preview_shapes parses the kept text again
 * on each call and reads it shape by shape. References into the store hold only until it is
 * emptied, so callers copy or use them up at once.
 */
#include "port/data/port_mode_functions.h"

#include <cmath>
#include <map>

#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/data/port_mode_scripts.h"
#include "port/data/port_modemap.h"
#include "port/data/port_modlist.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

struct Answer {
    std::string text;
    // Starts true, so an empty function name, answered by the default Answer, counts as true.
    bool        flag = true;
};
// By the question's key: the mode id, the function, the settings text and the map path, "\n" between them.
std::map<std::string, Answer> answers;

// The index is tested at both ends before it is used: with 3 mods listed, 0 to 2 give a folder,
// while -1 or 3 gives "".
std::string data_folder_of(const PortModeManifest& mode) {
    const PortModList& list = mod_list();
    if (mode.mod_index < 0 || static_cast<size_t>(mode.mod_index) >= list.mods.size()) {
        return std::string();
    }
    return mod_data_folder(list.mods[static_cast<size_t>(mode.mod_index)]);
}

// The answer, and whether this call ran the function (a remembered answer did not).
const Answer& answer_of(const PortModeManifest& mode, const std::string& function,
                        const PortModeSetting* setting, const std::string& settings, const std::string* map,
                        bool read_map, bool* ran) {
    // Static because the function returns a reference, which must outlive the call.
    static const Answer kNothing;
    *ran = false;
    // 1.
    if (function.empty()) {
        return kNothing;
    }
    // 2.
    const std::string key = mode.id + "\n" + function + "\n" + settings + "\n" + (map != nullptr ? *map : "");
    // `ran` stays false on this path, which tells mode_preview_shapes that the shapes' faults were
    // already logged.
    if (const auto found = answers.find(key); found != answers.end()) {
        return found->second;
    }
    // 3.
    if (answers.size() > kModeAnswersMax) {
        answers.clear();
    }
    // 4.
    PortJson given;
    // Empty text, broken JSON and JSON such as "[1]" all become an empty object, so the settings
    // argument is an object in each case. Replacing `given` whole drops anything the parse put
    // there.
    if (settings.empty() || !json_parse(std::string_view(settings), given) || given.kind != kJsonObject) {
        given      = PortJson{};
        given.kind = kJsonObject;
    }
    // 5. A value the settings lack is nil, so that the arguments after it keep their places.
    const bool has_setting = setting != nullptr && !setting->id.empty();
    PortJson   value;
    value.kind = kJsonNull;
    if (has_setting) {
        const PortJson& member = json_member(given, setting->id);
        if (member.kind != kJsonAbsent) {
            value = member;
        }
    }
    // An effect call passes (value, settings), a read call the value and then the map, and calls
    // without a setting pass the settings first. Both pointers refer to locals of this call.
    const PortJson* first  = has_setting ? &value : &given;
    const PortJson* second = has_setting && !read_map ? &given : nullptr;
    GenerateMap     description;
    bool            analysed = false;
    if (read_map) {
        // The description and the walk grid are taken only after an analysis that succeeded. When
        // it fails the function still runs, without either.
        analysed = analyse_map_for_mode(map) != nullptr;
        if (analysed) {
            description = mode_map_description();
        }
    }
    // 6.
    Answer      made;
    std::string reason;
    const bool  ok =
        run_mode_script(data_folder_of(mode), function, first, second, analysed ? &description : nullptr,
                        &made.text, &made.flag, &reason, analysed ? mode_map_walk_grid() : nullptr);
    // 7.
    if (!ok) {
        log_printf(kModsLog, "modes: %s's %s does not run: %s", mode.id.c_str(), function.c_str(),
                   reason.c_str());
        // Any text a failed run left is dropped. The empty answer is then stored like another, so
        // asking again neither reruns the script nor repeats the log line.
        made.text.clear();
    }
    // 8.
    *ran = true;
    // std::map does not move its elements, so this reference survives later insertions.
    return answers.emplace(key, std::move(made)).first->second;
}

// Text is not converted: the string "5" gives `otherwise`, not 5.
double number_or(const PortJson& value, double otherwise) {
    return value.kind == kJsonNumber ? value.number : otherwise;
}

// A colour number truncated to a whole number and masked to 24 bits; the cast is taken within range.
uint32_t colour_of(const PortJson& value) {
    if (value.kind != kJsonNumber) {
        return 0xFFFFFF;
    }
    double number = std::trunc(value.number);
    // Only NaN is unequal to itself; it becomes 0, which is black.
    if (!(number == number)) {
        number = 0;
    }
    // The upper bound as a double is 2^63, one more than int64_t can hold, so the next line tests
    // for it before casting.
    number              = std::fmin(std::fmax(number, -9223372036854775808.0), 9223372036854775807.0);
    const int64_t whole = number >= 9223372036854775807.0 ? INT64_MAX : static_cast<int64_t>(number);
    // 16711680.9 gives 0xFF0000, and -1 wraps to 0xFFFFFF.
    return static_cast<uint32_t>(static_cast<uint64_t>(whole) & 0xFFFFFFu);
}

bool known_kind(const std::string& kind) {
    return kind == "circle" || kind == "ring" || kind == "rect" || kind == "polygon" || kind == "line";
}

// Keep this list the same as kNames in read_shape; a name found only there would be read and still
// logged as passed over.
bool known_field(const std::string& name) {
    static const char* const kFields[] = {"shape",  "x",      "y",     "w",    "h",    "r",     "x2",  "y2",
                                          "points", "colour", "color", "fill", "edge", "width", "dash"};
    for (const char* field : kFields) {
        if (name == field) {
            return true;
        }
    }
    return false;
}

// One element as a shape; false (with the log line when `tell`) for a kind that is none of the five.
bool read_shape(const PortModeManifest& mode, const std::string& function, const PortJson& element, bool tell,
                PortModeShape* shape) {
    // The first member of each name counts, as a lookup by name finds it.
    const PortJson*          fields[15] = {};
    // The positions are the numbers passed to field() below, so a name added or moved here shifts
    // those calls too.
    static const char* const kNames[15] = {"shape",  "x",      "y",     "w",    "h",    "r",     "x2",  "y2",
                                           "points", "colour", "color", "fill", "edge", "width", "dash"};
    for (const PortJsonMember& member : element.members) {
        for (size_t i = 0; i < 15; ++i) {
            if (fields[i] == nullptr && member.name == kNames[i]) {
                fields[i] = &member.value;
            }
        }
    }
    static const PortJson kAbsent;
    auto field = [&](size_t i) -> const PortJson& { return fields[i] != nullptr ? *fields[i] : kAbsent; };
    const PortJson& kind = field(0);
    // Set before the kind is tested, so that the log line can show what was given; a number or an
    // object appears as its JSON text.
    shape->kind = kind.kind == kJsonString ? kind.text : (kind.kind == kJsonAbsent ? "" : json_write(kind));
    if (!known_kind(kind.kind == kJsonString ? kind.text : std::string())) {
        if (tell) {
            log_printf(
                kModsLog,
                "modes: %s's %s gives a shape \"%s\", which is none of circle, ring, rect, polygon or line, "
                "so it is left out",
                mode.id.c_str(), function.c_str(), shape->kind.c_str());
        }
        return false;
    }
    if (tell) {
        for (const PortJsonMember& member : element.members) {
            if (!known_field(member.name)) {
                log_printf(
                    kModsLog,
                    "modes: %s's %s gives a \"%s\" shape a field \"%s\", which there is none of, so it is "
                    "passed over",
                    mode.id.c_str(), function.c_str(), shape->kind.c_str(), member.name.c_str());
            }
        }
    }
    shape->x  = number_or(field(1), 0);
    shape->y  = number_or(field(2), 0);
    shape->w  = number_or(field(3), 0);
    shape->h  = number_or(field(4), 0);
    shape->r  = number_or(field(5), 0);
    shape->x2 = number_or(field(6), 0);
    shape->y2 = number_or(field(7), 0);
    shape->points.clear();
    // A point entry that is no number counts as 0 instead of being skipped, so the entries after
    // it keep their x or y place.
    if (field(8).kind == kJsonArray) {
        for (const PortJson& point : field(8).elements) {
            shape->points.push_back(number_or(point, 0));
        }
        // A last x without its y is dropped: 5 numbers leave 2 points.
        if (shape->points.size() % 2 != 0) {
            shape->points.pop_back();
        }
    }
    // "colour" wins over "color" whenever it is present, even when it is no number and so reads as
    // white.
    shape->colour = colour_of(field(9).kind != kJsonAbsent ? field(9) : field(10));
    shape->fill   = number_or(field(11), 0);
    shape->edge   = number_or(field(12), 1);
    shape->width  = number_or(field(13), 1);
    shape->dash   = number_or(field(14), 0);
    return true;
}

}  // namespace

std::string run_mode_function(std::string* answer, const PortModeManifest& mode, const std::string& function,
                              const PortModeSetting* setting, const std::string& settings,
                              const std::string* map, bool read_map, bool* flag) {
    bool          ran   = false;
    // The text is copied out before returning, so callers are not affected when the store is
    // emptied later.
    const Answer& given = answer_of(mode, function, setting, settings, map, read_map, &ran);
    if (flag != nullptr) {
        *flag = given.flag;
    }
    if (answer != nullptr) {
        *answer = given.text;
    }
    return given.text;
}

std::string mode_setting_effect(const PortModeManifest& mode, const PortModeSetting& setting,
                                const std::string& settings) {
    return run_mode_function(nullptr, mode, setting.effect, &setting, settings, nullptr, false, nullptr);
}

std::string mode_setting_read_map(const PortModeManifest& mode, const PortModeSetting& setting,
                                  const std::string& settings, const std::string& map) {
    // Returns before the store is asked, so no map is analysed and no answer is remembered for an
    // empty path.
    if (map.empty()) {
        return std::string();
    }
    return run_mode_function(nullptr, mode, setting.read, &setting, settings, &map, true, nullptr);
}

bool mode_setting_shown(const PortModeManifest& mode, const PortModeSetting& setting,
                        const std::string& settings) {
    if (setting.shown.empty()) {
        return true;
    }
    bool shown = true;
    // The setting itself is not passed, so the function gets the whole settings as its first
    // argument. Only the flag is used; the text is ignored.
    run_mode_function(nullptr, mode, setting.shown, nullptr, settings, nullptr, false, &shown);
    return shown;
}

bool mode_preview_shapes(const PortModeManifest& mode, const std::string& settings, const std::string& map,
                         std::vector<PortModeShape>* shapes) {
    // 1.
    shapes->clear();
    if (mode.preview.empty() || map.empty()) {
        return false;
    }
    // 2. The shapes' faults are told when the function ran, not again each time the screen asks.
    bool          ran   = false;
    const Answer& given = answer_of(mode, mode.preview, nullptr, settings, &map, true, &ran);
    PortJson      list;
    // A failed run's "" ends here as well, leaving `shapes` empty from the clear above.
    if (!json_parse(std::string_view(given.text), list) || list.kind != kJsonArray) {
        return false;
    }
    // 3. to 5.
    for (const PortJson& element : list.elements) {
        // The limit counts shapes kept, not elements seen: 10 unreadable elements followed by 64
        // good ones still give 64 shapes.
        if (shapes->size() >= kModeShapesMax) {
            break;
        }
        if (element.kind != kJsonObject) {
            continue;
        }
        PortModeShape shape;
        if (read_shape(mode, mode.preview, element, ran, &shape)) {
            shapes->push_back(std::move(shape));
        }
    }
    return !shapes->empty();
}

size_t mode_answer_count() {
    return answers.size();
}

// The next question of each kind runs its script again, and faults in its shapes are logged again.
void clear_mode_answers() {
    answers.clear();
}
