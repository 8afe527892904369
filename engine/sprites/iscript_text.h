// The animation-script text compiler, and the few operations over the script format that others share.
//
// A mod writes its animation scripts as text ("iscript.txt") in the words of the classic program: header
// blocks between ".headerstart" and ".headerend" naming a script's animations by label, and labelled lines of
// opcodes with their arguments. compile_iscript_txt turns the text into byte code that run_iscript runs once
// it is appended behind the program in memory. The appended form differs from iscript.bin's in three ways:
// jumps use the wide opcodes 69..76 with 32-bit targets in the whole program, header entries are 32-bit, and
// useweapon is opcode 77 with a 16-bit weapon. Names of images, sprites, flingies, weapons and sounds are
// turned into row ids by the caller's resolver, so a script may name the mod's own rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The animations a header of every type may name; a type has the first iscript_animation_count of them.
inline constexpr int kIscriptAnimationNames = 28;

// iscript_animation_count: the number of animation entries of a header type, -1 for a type the classic
// program does not have (every type above 30 among them).
int32_t iscript_animation_count(int type);
// iscript_animation_name: the name of animation n ("Init", "Death", ...), the empty text past the 28.
const char* iscript_animation_name(int n);

// One script header of a compiled text. `labels` holds one label name per animation of the type, empty for an
// animation without an entry; `position` is the header's position in the whole program.
struct IscriptTextHeader {
    std::string              name;
    int32_t                  type = 0;
    std::vector<std::string> labels;
    int32_t                  position = 0;
};

// The row id of a named image, sprite, flingy, weapon or sound (kind words "image", "sprite", "flingy",
// "weapon", "sound"), or -1 when no row has the name. A resolver without a function knows no name.
struct IscriptNameResolver {
    int (*resolve)(void* context, const char* kind, const std::string& name) = nullptr;
    void* context                                                            = nullptr;
};

// compile_iscript_txt
// Compiles the whole text for placing at `base` (the program's length before the append). True with the code
// and the headers in text order; false with "iscript.txt, line N: <message>" in `error` at the first fault,
// and then neither code nor headers are to be used. Keeps nothing between calls.
bool compile_iscript_txt(std::string_view text, uint32_t base, const IscriptNameResolver& resolver,
                         std::vector<uint8_t>* code, std::vector<IscriptTextHeader>* headers,
                         std::string* error);

// find_damage_animation
// For a classic header (16-bit entries and jumps) at `header` of the program: the first animation whose
// reachable code runs domissiledmg or dogrddamage, or -1 when none does or the header is not one. Reads
// nothing outside the program's `length` bytes.
int32_t find_damage_animation(const uint8_t* program, uint32_t length, uint32_t header);
