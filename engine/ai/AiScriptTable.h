// The encoding of the computer players' byte code: the name and operand widths of each of the 113 opcodes.
//
// This table is the single description of the encoding: the script step decodes every opcode's operands from
// it, checked against the file's end, before the opcode's routine runs, and the fixture tool's assembler
// writes byte code from the same rows, so the two never disagree about a width. Header-only, so that the
// fixture tool uses it without linking the engine.
#pragma once

#include <cstdint>
#include <cstring>

// Ties each opcode byte to a row of a constant table, so that decoding and assembling both work by
// looking rows up. An assembler goes from a name to an id with find_ai_opcode, and a decoder from
// the byte to its row with ai_opcode_info. Either then takes the number of operands from
// ai_opcode_operand_count and the size of each from ai_operand_width. The row's position is the
// opcode id, so a row inserted in the middle would renumber all rows after it and change the
// meaning of existing byte code. Nothing here is written at run time, so the lookups need no
// set-up and no order of calls.
inline constexpr int kAiScriptOpcodes = 113;  // 0..112; a byte above 112 ends the thread

// The kind of one operand, which settles how many bytes it takes in the byte code. The kinds say
// nothing about which values are valid: that check belongs to the opcode's routine. Opcode 6, for
// example, can carry a count of 255 in its first byte, and ai_op_town_needs_units then ignores any
// count above 30.
enum class AiOperand : uint8_t {
    // Must keep the value 0. The rows leave out their unused operands, the language fills those
    // with zero, and ai_opcode_operand_count takes that zero as the end of the list. With another
    // kind in first place, the empty row of opcode 3 would count three operands.
    none,
    u8,
    u16,
    // Row 105 alone uses this width. Its routine casts the value to a signed 32-bit seed, so the
    // bytes of 0xFFFFFFFF arrive as -1.
    u32,
    // Has no fixed width, so ai_operand_width gives 0 for it and a decoder has to find the closing
    // zero byte itself. It is the last operand of its row, so no later operand's position depends
    // on the text's length.
    text,  // zero-ended, opcode 39 only
};

// One row of the table, a plain aggregate so that the whole table can be a compile-time constant.
// The id isn't stored in it; only the row's index gives it.
struct AiOpcodeInfo {
    // Points to a string literal, so it lives as long as the program and is never freed.
    // find_ai_opcode reads it in every row it passes, so no row may leave it null. The array's
    // fixed size rejects a row too many, but a row too few would compile and leave a null name at
    // the end.
    const char* name;
    // Filled from the left without gaps, since counting stops at the first none. The order is also
    // what the routines index by: row 8 is u16 then u8, and ai_op_town_needs_tech reads the tech
    // from operands[0] and the next value from operands[1]. Swapping two entries here therefore
    // means changing the routine as well. Row 6 holds u8, u16, u8, which is 1 + 2 + 1 = 4 bytes
    // after the opcode byte.
    AiOperand   operands[3];
};

// By opcode id; each row's operands in the order they follow the opcode byte.
inline constexpr AiOpcodeInfo kAiOpcodeTable[kAiScriptOpcodes] = {
    {"jump", {AiOperand::u16}},                                                 // 0
    {"jump_if_no_units", {AiOperand::u16, AiOperand::u16}},                     // 1
    {"pause", {AiOperand::u16}},                                                // 2
    {"found_town", {}},                                                         // 3
    {"found_town_in_area", {}},                                                 // 4
    {"seek_expansion", {AiOperand::u8, AiOperand::u16}},                        // 5
    {"town_needs_units", {AiOperand::u8, AiOperand::u16, AiOperand::u8}},       // 6
    {"town_needs_upgrade", {AiOperand::u8, AiOperand::u16, AiOperand::u8}},     // 7
    {"town_needs_tech", {AiOperand::u16, AiOperand::u8}},                       // 8
    {"hold_until_town_has", {AiOperand::u8, AiOperand::u16}},                   // 9
    {"hold_until_town_started", {AiOperand::u8, AiOperand::u16}},               // 10
    {"clear_attack_force", {}},                                                 // 11
    {"add_attack_units", {AiOperand::u8, AiOperand::u16}},                      // 12
    {"stage_attack", {}},                                                       // 13
    {"stage_attack_retrying", {}},                                              // 14
    {"hold_until_captains_content", {}},                                        // 15
    {"defend_base_neighbours", {}},                                             // 16
    {"want_type125_buildings", {}},                                             // 17
    {"hold_until_type125_built", {}},                                           // 18
    {"build_vs_ground", {AiOperand::u8, AiOperand::u16}},                       // 19
    {"build_vs_air", {AiOperand::u8, AiOperand::u16}},                          // 20
    {"build_vs_ground_inaccessible", {AiOperand::u8, AiOperand::u16}},          // 21
    {"build_vs_air_inaccessible", {AiOperand::u8, AiOperand::u16}},             // 22
    {"use_vs_ground", {AiOperand::u8, AiOperand::u16}},                         // 23
    {"use_vs_air", {AiOperand::u8, AiOperand::u16}},                            // 24
    {"use_vs_ground_inaccessible", {AiOperand::u8, AiOperand::u16}},            // 25
    {"use_vs_air_inaccessible", {AiOperand::u8, AiOperand::u16}},               // 26
    {"clear_vs_ground", {}},                                                    // 27
    {"clear_vs_air", {}},                                                       // 28
    {"clear_vs_ground_inaccessible", {}},                                       // 29
    {"clear_vs_air_inaccessible", {}},                                          // 30
    {"launch_army", {AiOperand::u8}},                                           // 31
    {"turn_hostile_in_area", {}},                                               // 32
    {"turn_friendly_in_area", {}},                                              // 33
    {"set_default_need", {AiOperand::u8}},                                      // 34
    {"surplus_production_off", {}},                                             // 35
    {"end_thread", {}},                                                         // 36
    {"become_rescuable", {}},                                                   // 37
    {"muster_types_74_61", {}},                                                 // 38
    {"chat_and_jump", {AiOperand::u16, AiOperand::text}},                       // 39
    {"illegal", {}},                                                            // 40
    {"board_shelters", {}},                                                     // 41
    {"raise_alert_here", {}},                                                   // 42
    {"closing_requests_off", {}},                                               // 43
    {"closing_requests_on", {}},                                                // 44
    {"set_missile_delay", {AiOperand::u8}},                                     // 45
    {"set_need_cap", {AiOperand::u16}},                                         // 46
    {"stand_down_in_area", {}},                                                 // 47
    {"jump_at_random", {AiOperand::u8, AiOperand::u16}},                        // 48
    {"jump_after_minutes", {AiOperand::u8, AiOperand::u16}},                    // 49
    {"supply_when_out", {}},                                                    // 50
    {"supply_in_advance", {}},                                                  // 51
    {"want_type124_buildings", {}},                                             // 52
    {"hold_until_type124_built", {}},                                           // 53
    {"surplus_production_on", {}},                                              // 54
    {"repeat_attack_force", {AiOperand::u16}},                                  // 55
    {"set_script_flag", {}},                                                    // 56
    {"jump_by_enemy_race", {AiOperand::u16, AiOperand::u16, AiOperand::u16}},   // 57
    {"jump_if_small_ground", {AiOperand::u8, AiOperand::u16}},                  // 58
    {"pull_workers", {AiOperand::u8}},                                          // 59
    {"jump_if_enemy_can_reach", {AiOperand::u16}},                              // 60
    {"post_guard_at_town", {AiOperand::u16, AiOperand::u8}},                    // 61
    {"hold_until_player_has", {AiOperand::u8, AiOperand::u16}},                 // 62
    {"post_guards_at_free_areas", {AiOperand::u16}},                            // 63
    {"enter_subscript", {AiOperand::u16}},                                      // 64
    {"leave_subscript", {}},                                                    // 65
    {"jump_unless_force_stronger", {AiOperand::u16}},                           // 66
    {"set_type143_placement", {AiOperand::u8}},                                 // 67
    {"set_expansion_script", {AiOperand::u16}},                                 // 68
    {"town_needs_player_units", {AiOperand::u8, AiOperand::u16}},               // 69
    {"want_units", {AiOperand::u8, AiOperand::u16}},                            // 70
    {"hold_until_research_done", {}},                                           // 71
    {"spawn_thread", {AiOperand::u16}},                                         // 72
    {"jump_unless_rush", {AiOperand::u8, AiOperand::u16}},                      // 73
    {"skip_word", {AiOperand::u16}},                                            // 74
    {"set_type_limit", {AiOperand::u8, AiOperand::u16}},                        // 75
    {"hold_until_player_started", {AiOperand::u8, AiOperand::u16}},             // 76
    {"arm_attack_counter", {}},                                                 // 77
    {"hold_until_player_has_all", {AiOperand::u8, AiOperand::u16}},             // 78
    {"set_attack_counter", {AiOperand::u8}},                                    // 79
    {"remember_area", {}},                                                      // 80
    {"send_to_remembered_area", {}},                                            // 81
    {"top_up_resources", {}},                                                   // 82
    {"add_attack_from_count", {AiOperand::u8, AiOperand::u8, AiOperand::u16}},  // 83
    {"jump_if_rich", {AiOperand::u16, AiOperand::u16, AiOperand::u16}},         // 84
    {"board_transports", {}},                                                   // 85
    {"unload_in_area", {}},                                                     // 86
    {"share_vision", {AiOperand::u8}},                                          // 87
    {"unshare_vision", {AiOperand::u8}},                                        // 88
    {"missile_at_area", {}},                                                    // 89
    {"no_operation", {}},                                                       // 90
    {"settle_lone_captains", {}},                                               // 91
    {"alert_unit_regions", {}},                                                 // 92
    {"jump_if_enemy_owns", {AiOperand::u16, AiOperand::u16}},                   // 93
    {"jump_if_enemy_rich", {AiOperand::u16, AiOperand::u16, AiOperand::u16}},   // 94
    {"jump_by_level_byte", {AiOperand::u8, AiOperand::u8, AiOperand::u16}},     // 95
    {"add_attack_units_at_level_0", {AiOperand::u8, AiOperand::u16}},           // 96
    {"stop_marked_threads", {}},                                                // 97
    {"mark_thread", {}},                                                        // 98
    {"hold_while_attacking", {}},                                               // 99
    {"stage_attack_and_arm", {}},                                               // 100
    {"order_187_in_area", {}},                                                  // 101
    {"restart_missile_delay", {}},                                              // 102
    {"cast_type60_at_area", {}},                                                // 103
    {"cast_type71_at_area", {}},                                                // 104
    {"reseed_random", {AiOperand::u32}},                                        // 105
    {"jump_if_units", {AiOperand::u16, AiOperand::u16}},                        // 106
    {"arm_missile_building", {}},                                               // 107
    {"place_unit", {AiOperand::u16, AiOperand::u16, AiOperand::u16}},           // 108
    {"missile_at_point", {AiOperand::u16, AiOperand::u16}},                     // 109
    {"allies_defend_bases", {}},                                                // 110
    {"claim_area_and_run", {AiOperand::u8, AiOperand::u16}},                    // 111
    {"jump_if_town_count", {AiOperand::u8, AiOperand::u16}},                    // 112
};

// ai_opcode_info: the row of an opcode 0..112, null for any other number.
inline const AiOpcodeInfo* ai_opcode_info(int opcode) {
    // Both ends are tested because the parameter is signed: 112 gives the last row, while 113 and
    // -1 give null. The -1 of a failed find_ai_opcode can thus be passed straight in and comes out
    // as null. The pointer leads into the constant table, so the caller doesn't own it.
    return opcode >= 0 && opcode < kAiScriptOpcodes ? &kAiOpcodeTable[opcode] : nullptr;
}

// ai_operand_width: the bytes of a fixed-width operand; 0 for none and for a text.
constexpr int ai_operand_width(AiOperand operand) {
    // Has no default case, so a compiler that warns about unhandled enumerators can point here
    // when a new kind is added.
    switch (operand) {
        case AiOperand::u8:
            return 1;
        case AiOperand::u16:
            return 2;
        case AiOperand::u32:
            return 4;
        // Both kinds share the result 0, so a caller can't tell a missing operand from a text by
        // width alone and must look at the kind. For opcode 39 the widths add up to 2 + 0, which
        // leaves out the text's bytes and its closing zero.
        case AiOperand::none:
        case AiOperand::text:
            break;
    }
    return 0;
}

// ai_opcode_operand_count: the operands an opcode takes.
inline int ai_opcode_operand_count(const AiOpcodeInfo& info) {
    int count = 0;
    // The bound is tested before the element is read, because a full row has no none to stop at:
    // row 57 has three u16 operands, and without the bound the loop would read past the array. Row
    // 5 stops at index 2 and gives 2, and an empty row gives 0. A text counts as one operand like
    // the others, so row 39 gives 2.
    while (count < 3 && info.operands[count] != AiOperand::none) {
        ++count;
    }
    return count;
}

// find_ai_opcode: the id of a name, -1 when no opcode has it.
inline int find_ai_opcode(const char* name) {
    // A linear search from id 0 upwards, up to 113 comparisons for an unknown name. If two rows
    // had the same name, the lower id would win and the higher one could not be reached by name.
    for (int op = 0; op < kAiScriptOpcodes; ++op) {
        // The match is exact and depends on case: "Jump" and "jump_if" both miss the row "jump".
        // The name passed in must be a zero-ended string and not null, as strcmp reads it without
        // a check.
        if (std::strcmp(kAiOpcodeTable[op].name, name) == 0) {
            return op;
        }
    }
    // 0 can't stand for a miss, because it is the id of "jump". Callers must test for a negative
    // result before they write it out as an opcode byte, where -1 would become 255.
    return -1;
}
