/*
 * Turns the cards object of a mod's types.json into fixed-size card records plus side lists of
 * reworded texts and script call names. read_mod_cards walks the members in order; each is matched
 * to an owner, and each of its buttons is then read either as a change to a classic button's words
 * or as a new button. Names, rows and texts are looked up and stored through PortModCardTables, so
 * rows and scripts must be in place before reading starts. The lists are only appended to, and
 * records refer to them by index. The first failure stops the walk with a message.
 */
#include "port/data/port_modcards.h"

#include <algorithm>
#include <cmath>

namespace {

// The spells the computer player knows how to cast, in the order of its spell codes 1 to 20.
constexpr const char* kAiSpellNames[kModAiSpellCount] = {
    "arc_tempest", "mending_light", "stasis_lock",  "ember_rain",   "veil",
    "spore_cloud", "dread_mark",    "mind_bind",    "warp_shield",  "null_pulse",
    "recall_beam", "frost_snare",   "hollow_gaze",  "swarm_call",   "iron_skin",
    "grave_tide",  "storm_lance",   "ashen_shroud", "sunder_field", "last_rite",
};

// The six build menus of the workers, in the order of their owner numbers from 238.
constexpr const char* kBuildMenus[6] = {
    "skor_basic_structures",    "velkar_basic_structures",    "aurelic_basic_structures",
    "skor_advanced_structures", "velkar_advanced_structures", "aurelic_advanced_structures",
};
// Indexed by the same group number as kBuildMenus, so the two lists must keep the same order:
// velkar_advanced_structures is group 4, which gives owner 242 and build code 1.
constexpr uint8_t  kBuildCodes[6]  = {3, 1, 2, 3, 1, 2};
constexpr uint16_t kFirstBuildMenu = 238;
// Unit numbers from this one up to kFirstModUnit - 1, that is 228 to 255, can own no card;
// read_card refuses them.
constexpr int      kClassicUnits   = 228;
constexpr int      kFirstModUnit   = 256;
constexpr uint16_t kNone           = 0xFFFF;
constexpr int      kFramesASecond  = 24;

enum KindCode : int { kKindMake = 1, kKindUpgrade = 2, kKindCast = 3, kKindResearch = 4 };

// A member of the wrong kind still counts as given, so it picks its branch or is refused there
// rather than passing for a missing one.
bool present(const PortJson& value) {
    return value.kind != kJsonAbsent;
}

// A member that is missing and one that is not a string both come back as null. The result points
// at the parsed value itself, not at a copy.
const PortJson* text_member(const PortJson& button, std::string_view name) {
    const PortJson& value = json_member(button, name);
    return value.kind == kJsonString ? &value : nullptr;
}

// An icon number as its 16-bit frame; values outside those frames (or no number at all) hold at the ends, so
// that a mod's odd number never converts with undefined behaviour.
uint16_t icon_number(double number) {
    // Written as a negated test so that NaN, for which every comparison is false, ends here as 0
    // too.
    if (!(number > 0)) {
        return 0;
    }
    // The fraction is dropped, so 12.9 gives frame 12.
    return number >= 65535 ? 65535 : static_cast<uint16_t>(number);
}

// The state of one read. It holds references to the caller's tables, output and error text, which
// must outlive it, and read_mod_cards fills it in member order. The prefix changes with each card,
// so that a message names the card being read.
struct CardReader {
    PortModCardTables& tables;
    PortModCards&      out;
    std::string&       error;
    std::string        prefix;

    // Returns false so that a caller can report and leave in one statement. Messages start with a
    // colon because they are joined to the prefix, as in "cards velkar_basic_structures: a
    // button's position is 1 to 9".
    bool fail(const char* message) {
        error = prefix + message;
        return false;
    }

    // On failure the error text is the one the tables wrote, without the card's prefix.
    bool add_text(const std::string& text, uint16_t* id) { return tables.add_mod_text(text, id, &error); }

    // The disabled text: a non-empty text becomes a mod text; anything else is none.
    bool read_disabled(const PortJson& button, PortModCard& card) {
        const PortJson* disabled = text_member(button, "disabled");
        // False only when storing a text fails; with no text to store, card.disabled keeps its 0.
        return disabled == nullptr || disabled->text.empty() || add_text(disabled->text, &card.disabled);
    }

    // Reads a button that only rewords a classic one. The string form of "classic" says which
    // button is meant, while true leaves classic_reference at 0xFFFF. The final button string is
    // not made here, since it needs the classic text; only the new words are kept for
    // card_button_text.
    bool read_classic(const PortJson& button, PortModCard& card) {
        const PortJson& classic = json_member(button, "classic");
        card.classic            = 1;
        card.classic_reference  = kNone;
        card.unit               = kNone;
        card.tech               = kNone;
        if (classic.kind == kJsonString) {
            int found = -1;
            // The first table that knows the name wins, so a name shared by a unit and a tech
            // means the unit. The record keeps the number alone, not the table it came from.
            for (std::string_view table : {"units", "techs", "upgrades"}) {
                found = tables.row_id_by_name(table, classic.text);
                if (found >= 0) {
                    break;
                }
            }
            if (found < 0 || found > 0xFFFF) {
                return fail(": classic names the unit, tech or upgrade of the card's own button, or is true");
            }
            card.classic_reference = static_cast<uint16_t>(found);
        } else if (classic.kind != kJsonBool || !classic.flag) {
            return fail(": classic names the unit, tech or upgrade of the card's own button, or is true");
        }
        // These belong to new buttons and are refused whatever their value, so that a mixed button
        // is reported instead of half applied.
        for (std::string_view member :
             {"build", "train", "cast", "research", "upgrade", "icon", "ai", "target"}) {
            if (present(json_member(button, member))) {
                return fail(
                    ": a button that changes a classic one's words has only its text, hotkey and disabled");
            }
        }
        const PortJson* text   = text_member(button, "text");
        const PortJson* hotkey = text_member(button, "hotkey");
        bool            words  = text != nullptr || hotkey != nullptr;
        if (words) {
            // Taken before the push, so it is the index the new entry is about to get. The list
            // may already hold texts of earlier reads: with three there, this one is 3.
            card.card_text = static_cast<uint16_t>(out.texts.size());
            out.texts.push_back(PortModCardText{hotkey != nullptr ? hotkey->text : std::string(),
                                                text != nullptr ? text->text : std::string(), 0});
        }
        if (!read_disabled(button, card)) {
            return false;
        }
        // An empty "text" or "hotkey" string still counts as words, but an empty "disabled" stores
        // nothing and does not satisfy this test by itself.
        if (!words && card.disabled == 0) {
            return fail(": a button that changes a classic one's words gives a text, a hotkey or disabled");
        }
        return true;
    }

    // The icon of a build or train button: its own, else the classic unit's it looks like, which the console
    // later replaces by the unit's own frame when the mod gives the unit an icon.
    void unit_icon(const PortJson& button, int unit, PortModCard& card) {
        const PortJson& icon   = json_member(button, "icon");
        // The classic type goes through icon_number as well, so a negative one becomes frame 0
        // instead of wrapping to a large number.
        card.icon              = icon.kind == kJsonNumber ? icon_number(icon.number)
                                                          : icon_number(tables.mod_unit_classic_type(unit));
        card.icon_follows_unit = present(icon) ? 0 : 1;
    }

    // For buttons whose row carries an icon field: a number on the button wins, and anything else
    // falls back to the row's field.
    void own_icon(const PortJson& button, std::string_view table, int id, PortModCard& card) {
        const PortJson& icon = json_member(button, "icon");
        card.icon =
            icon.kind == kJsonNumber ? icon_number(icon.number) : tables.row_field_u16(table, id, "icon");
    }

    // Takes two forms: an object names a script function to call at an interval, and a string
    // names a built-in spell. An object sets ai_call and ai_interval and leaves ai_spell at 0; a
    // string does the reverse and leaves ai_call at 0xFFFF.
    bool read_ai(const PortJson& ai, PortModCard& card) {
        if (ai.kind == kJsonObject) {
            const PortJson* call = text_member(ai, "call");
            if (call == nullptr || call->text.empty() || !tables.script_function_exists(call->text)) {
                return fail(": a cast's ai call names a function of the mod's scripts");
            }
            const PortJson& every   = json_member(ai, "every");
            // Without a number the interval is one second.
            double          seconds = every.kind == kJsonNumber ? every.number : 1.0;
            // Negated so that NaN is refused. The upper bound also keeps the frame count within 16
            // bits: 600 seconds are 14400 frames.
            if (!(seconds > 0 && seconds <= 600)) {
                return fail(": a cast's ai every is seconds, above 0 and up to 600");
            }
            card.ai_call = static_cast<uint16_t>(out.ai_calls.size());
            // Rounds to the nearest frame but never below one: 0.5 seconds give 12 frames, while
            // 0.01 seconds round to 0 and are raised to 1.
            card.ai_interval =
                static_cast<uint16_t>(std::max(1.0, std::floor(seconds * kFramesASecond + 0.5)));
            out.ai_calls.push_back(call->text);
            return true;
        }
        if (ai.kind == kJsonString) {
            for (int i = 0; i < kModAiSpellCount; ++i) {
                if (ai.text == kAiSpellNames[i]) {
                    // Codes start at 1 because 0 means no spell; "stasis_lock" at index 2 becomes
                    // code 3.
                    card.ai_spell = static_cast<uint8_t>(i + 1);
                    return true;
                }
            }
        }
        return fail(": a cast's ai names one of the original's spells, as \"arc_tempest\"");
    }

    // True does not promise a usable row: an implementation may report an unknown name as id -1,
    // so each caller must still test the id.
    bool read_ref(std::string_view table, const PortJson& value, const char* member, int* id) {
        return tables.read_type_ref(table, value, prefix + "." + member, id, &error);
    }

    // Fills the record of a new button and hands back its kind and default words. The members are
    // tried in the order build, cast, upgrade, research, train, and the first one present decides;
    // a button with both cast and train is a cast.
    bool read_new_button(const PortJson& button, int group, PortModCard& card, int* kind, std::string* text) {
        const bool is_menu = group >= 0;
        // Beyond refusing misplaced buttons, this guarantees that group is 0 to 5 in the build
        // branch, where it indexes kBuildCodes.
        if (present(json_member(button, "build")) != is_menu) {
            return fail(": a build menu's buttons each build, and only a build menu's do");
        }
        int id = -1;
        if (const PortJson& build = json_member(button, "build"); present(build)) {
            if (!read_ref("units", build, "build", &id)) {
                return false;
            }
            if (id < kFirstModUnit || id > 0xFFFF) {
                return fail(": a build button builds one of the mod's units");
            }
            card.unit       = static_cast<uint16_t>(id);
            card.build_code = kBuildCodes[group];
            unit_icon(button, id, card);
            *text = tables.mod_unit_name(id);
            *kind = kKindMake;
            return true;
        }
        if (const PortJson& cast = json_member(button, "cast"); present(cast)) {
            if (!read_ref("orders", cast, "cast", &id)) {
                return false;
            }
            // Also catches an id of -1 from an unresolved reference, before the id is narrowed to
            // 16 bits.
            if (tables.new_row("orders", id) == nullptr) {
                return fail(": a cast names one of the mod's orders");
            }
            // A cast button does not name its tech; it comes from the order's own field, and must
            // again be a row the mod adds.
            const uint16_t tech = tables.row_field_u16("orders", id, "tech");
            if (tables.new_row("techs", tech) == nullptr) {
                return fail(": a cast's order names one of the mod's techs");
            }
            card.order             = static_cast<uint16_t>(id);
            card.tech              = tech;
            card.unit              = kNone;
            const PortJson& target = json_member(button, "target");
            card.target            = target.kind == kJsonBool && target.flag ? 1 : 0;
            if (const PortJson& ai = json_member(button, "ai"); present(ai) && !read_ai(ai, card)) {
                return false;
            }
            // The icon falls back to the tech's, while the default words are the order's name.
            own_icon(button, "techs", tech, card);
            *text = tables.row_name("orders", id);
            *kind = kKindCast;
            return true;
        }
        if (const PortJson& upgrade = json_member(button, "upgrade"); present(upgrade)) {
            if (!read_ref("upgrades", upgrade, "upgrade", &id)) {
                return false;
            }
            if (tables.new_row("upgrades", id) == nullptr) {
                return fail(": an upgrade names one of the mod's upgrades");
            }
            card.upgrade = 1;
            // The tech field holds an upgrade's id here; the upgrade flag tells the two apart.
            card.tech    = static_cast<uint16_t>(id);
            card.unit    = kNone;
            own_icon(button, "upgrades", id, card);
            *text = tables.row_name("upgrades", id);
            *kind = kKindUpgrade;
            return true;
        }
        if (const PortJson& research = json_member(button, "research"); present(research)) {
            if (!read_ref("techs", research, "research", &id)) {
                return false;
            }
            const PortJson* record = tables.new_row("techs", id);
            // Only the presence of "requires" is checked here, not its content.
            if (record == nullptr || !present(json_member(*record, "requires"))) {
                return fail(": a research names one of the mod's techs that has requires");
            }
            card.research = 1;
            card.tech     = static_cast<uint16_t>(id);
            card.unit     = kNone;
            own_icon(button, "techs", id, card);
            *text = tables.row_name("techs", id);
            *kind = kKindResearch;
            return true;
        }
        const PortJson& train = json_member(button, "train");
        if (present(train) && !read_ref("units", train, "train", &id)) {
            return false;
        }
        // A button with none of the five members arrives here with id still -1, which is why the
        // message lists every kind of button.
        if (id < kFirstModUnit || id > 0xFFFF) {
            return fail(
                ": a button trains one of the mod's units, casts one of its orders, or researches or "
                "upgrades one "
                "of its techs or upgrades");
        }
        card.unit = static_cast<uint16_t>(id);
        unit_icon(button, id, card);
        *text = tables.mod_unit_name(id);
        *kind = kKindMake;
        return true;
    }

    bool read_button(const PortJson& button, uint16_t owner, int group) {
        const PortJson& position = json_member(button, "position");
        // Truncated before the range test: 9.7 is position 9, while 0.5 becomes 0 and is refused,
        // as is a missing position.
        const double    place    = position.kind == kJsonNumber ? std::trunc(position.number) : 0;
        if (!(place >= 1 && place <= 9)) {
            return fail(": a button's position is 1 to 9");
        }
        // Starts all zero; card_text and ai_call are then set to 0xFFFF, because 0 is a valid
        // index into their lists.
        PortModCard card{};
        card.owner     = owner;
        card.position  = static_cast<uint16_t>(place);
        card.card_text = kNone;
        card.ai_call   = kNone;
        if (present(json_member(button, "classic"))) {
            if (!read_classic(button, card)) {
                return false;
            }
            out.cards.push_back(card);
            return true;
        }
        int         kind = kKindMake;
        std::string words;
        if (!read_new_button(button, group, card, &kind, &words)) {
            return false;
        }
        const PortJson* hotkey = text_member(button, "hotkey");
        const PortJson* text   = text_member(button, "text");
        // A missing hotkey shows as "?", whereas an empty string given as the hotkey puts no
        // character in front of the kind code.
        std::string shown = format_button_text(hotkey != nullptr ? std::string_view(hotkey->text) : "?", kind,
                                               text != nullptr ? std::string_view(text->text) : words);
        // The record is pushed only once both texts are stored, so a failure here adds no card,
        // though the button text may already be among the mod's texts.
        if (!add_text(shown, &card.text) || !read_disabled(button, card)) {
            return false;
        }
        out.cards.push_back(card);
        return true;
    }

    // Finds the owner number first, then reads the buttons against it. Build menu names are tried
    // before units, so a unit of the same name cannot be reached.
    bool read_card(const PortJsonMember& member) {
        prefix    = "cards " + member.name;
        int group = -1;
        for (int g = 0; g < 6; ++g) {
            if (member.name == kBuildMenus[g]) {
                group = g;
            }
        }
        uint16_t owner = 0;
        if (group >= 0) {
            owner = static_cast<uint16_t>(kFirstBuildMenu + group);
        } else {
            int unit = tables.row_id_by_name("units", member.name);
            // Refuses -1 for an unknown name and anything too large for the 16-bit owner.
            if (!((unit >= 0 && unit < kClassicUnits) || (unit >= kFirstModUnit && unit <= 0xFFFF))) {
                return fail(
                    ": a card is an original unit's, a mod's unit's, or a worker's build menu "
                    "(\"velkar_basic_structures\")");
            }
            owner = static_cast<uint16_t>(unit);
        }
        if (member.value.kind != kJsonArray) {
            return true;
        }
        for (const PortJson& button : member.value.elements) {
            if (!read_button(button, owner, group)) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

// The index is zero-based, one below the spell code, and out of range gives an empty string rather
// than null.
const char* mod_ai_spell_name(int index) {
    return index >= 0 && index < kModAiSpellCount ? kAiSpellNames[index] : "";
}

std::string format_button_text(std::string_view hotkey, int kind_code, std::string_view text) {
    std::string shown;
    if (!hotkey.empty()) {
        shown += hotkey[0];
    }
    shown += static_cast<char>(kind_code);
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs a closing bracket exactly two places on, and the size test keeps that look-ahead
        // inside the text. "<M>arine" becomes code 3, M, code 1, "arine"; "<ab>" is copied as it
        // stands.
        if (text[i] == '<' && i + 2 < text.size() && text[i + 2] == '>') {
            shown += '\x03';
            shown += text[i + 1];
            shown += '\x01';
            // Together with the loop's own step this passes all three characters of the mark.
            i += 2;
            continue;
        }
        shown += text[i];
    }
    return shown;
}

// Expects an object, as only its members are walked; read_cards_of_read tests the kind beforehand.
// Passing the same output again adds to it, and indexes already handed out stay valid.
bool read_mod_cards(const PortJson& cards, PortModCardTables& tables, PortModCards* out, std::string* error) {
    CardReader reader{tables, *out, *error, {}};
    for (const PortJsonMember& member : cards.members) {
        if (!reader.read_card(member)) {
            return false;
        }
    }
    return true;
}
