/*
 * One cached table serves both lookups: it loads when a text is first asked for and stays until
 * free_glue_texts drops it. The lookups differ in how they load it; glue_string_if_present accepts
 * a missing file, and otherwise hands over to glue_string.
 */
#include "base/front_texts.h"

#include "base/exit_callbacks.h"
#include "base/gamedata.h"
#include "base/tbl.h"

namespace {

constexpr const char* kTag           = "front_texts.cpp";
constexpr const char* kGlueTextsFile = "rez\\gluAll.tbl";
StringTable*          glue_texts     = nullptr;

void note_texts_loaded() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        add_exit_callback(&free_glue_texts);
    }
}

}  // namespace

void free_glue_texts(uint8_t) {
    if (glue_texts != nullptr) {
        tbl_free(glue_texts, kTag);
        glue_texts = nullptr;
    }
}

const char* glue_string(int index) {
    if (glue_texts == nullptr) {
        glue_texts = tbl_load(kGlueTextsFile, &load_file_whole, kTag, __LINE__);
        note_texts_loaded();
    }
    // A negative index turns into a huge unsigned one, -1 into 4,294,967,295.
    const char* text = tbl_string(glue_texts, static_cast<uint32_t>(index));
    return text != nullptr ? text : "";
}

const char* glue_string_if_present(int index) {
    if (glue_texts == nullptr) {
        uint32_t size  = 0;
        void*    bytes = load_file_whole_opt(kGlueTextsFile, nullptr, &size, true, 0, kTag, __LINE__);
        // Nothing is cached on this path, so the next call tries the file again.
        if (bytes == nullptr) {
            return "";
        }
        glue_texts = tbl_from_bytes(bytes, size, kTag);
        free_block(bytes, kTag, __LINE__);
        note_texts_loaded();
    }
    return glue_string(index);
}
