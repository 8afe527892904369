// The builder of classic dialog files (rez\<name>.bin: records of 86 bytes per control, then animation
// entries of 30 bytes, then the texts) from rows of our own, for dialogs the program carries itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BuiltinAnimation {
    uint32_t    flags = 0;
    std::string file;  // empty: no file name
    int16_t     x = 0;
    int16_t     y = 0;
};

struct BuiltinControl {
    int16_t                       id     = 0;
    uint16_t                      type   = 0;  // 0 the dialog itself; 14 carries animation entries
    int16_t                       left   = 0;
    int16_t                       top    = 0;
    int16_t                       right  = 0;
    int16_t                       bottom = 0;
    uint16_t                      width  = 0;
    uint16_t                      height = 0;
    uint32_t                      flags  = 0;
    uint16_t                      further[4]{};  // record bytes 54 to 61
    bool                          has_text = false;
    std::string                   text;        // may hold colour and hotkey bytes
    uint16_t                      more[4]{};   // type 14 only: record bytes 70 to 77
    std::vector<BuiltinAnimation> animations;  // type 14 only
};

struct BuiltinDialog {
    std::string                 name;  // "rez\\ok.bin"
    std::vector<BuiltinControl> controls;
    std::vector<uint8_t>        trailing;
};

/*
 build_builtin_dialog: the dialog file of a row, in a buffer of SDL's allocator (release with casc_free,
 like every file the storage "archive" answers); none when the row has no controls.
*/
void* build_builtin_dialog(const BuiltinDialog& row, uint32_t* out_size);

// The same bytes in a vector, for callers that keep them.
std::vector<uint8_t> builtin_dialog_bytes(const BuiltinDialog& row);
