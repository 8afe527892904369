// A mod's read through its stages, and what the mod tables take of the engine
// (port/data/port_moddata_calls.h): the engine's column lists of the ten classic dat files, in the mod
// tables' order, and its classic unit requirements, written into their record at start; and the listener that
// drops a forgotten image's art.
#include "shell/mod_read.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "motion/CFlingy.h"
#include "port/data/port_moddata.h"
#include "port/data/port_moddata_calls.h"
#include "port/formats/port_modimage.h"
#include "port/formats/port_modsheet.h"
#include "sound/snd.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/iscript.h"
#include "sprites/iscript_text.h"
#include "units/core/CUnitRequirements.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"

namespace {

// Each classic dat file's columns as the engine keeps them, and the engine's classic unit requirements.
bool write_engine_layouts() {
    using ColumnList                  = const WideDatColumn* (*)(size_t*);
    // Entry N here fills dat_columns[N] in the loop below, which runs to the size of dat_columns
    // and not of this list. Reordering an entry would describe one table with another's columns,
    // and a further table needs its entry here as well.
    static const ColumnList lists[10] = {
        &units_dat_columns,   &weapons_dat_columns,  &flingy_dat_columns,   &sprites_dat_columns,
        &images_dat_columns,  &orders_dat_columns,   &techdata_dat_columns, &upgrades_dat_columns,
        &sfxdata_dat_columns, &portdata_dat_columns,
    };
    ModEngineLayouts& layouts = mod_engine_layouts();
    for (size_t table = 0; table < layouts.dat_columns.size(); ++table) {
        size_t               count   = 0;
        const WideDatColumn* columns = lists[table](&count);
        layouts.dat_columns[table].clear();
        for (size_t i = 0; i < count; ++i) {
            layouts.dat_columns[table].push_back(
                {columns[i].file_size, columns[i].stored_size, columns[i].count});
        }
    }
    const RequirementList list = builtin_requirement_table(RequirementKind::units);
    layouts.unit_requirements.assign(list.words, list.words + list.size);
    return true;
}

// Nothing reads this constant; initialising it is what runs write_engine_layouts at program start.
[[maybe_unused]] const bool kEngineLayoutsWritten = write_engine_layouts();

// An id outside 0 to INT32_MAX becomes -1 before the narrowing, so 2147483648 counts as not found
// and does not wrap to a negative int.
int resolve_script_name(void*, const char* kind, const std::string& name) {
    const int64_t id = resolve_script_kind(kind, name);
    return id >= 0 && id <= INT32_MAX ? static_cast<int>(id) : -1;
}

// The base is read once and given to both the compile and add_mod_scripts, so the code is placed
// at the offset it was compiled for. Nothing may lengthen the program in between. `error` must not
// be null, since the second failure writes through it.
bool engine_compile_scripts(const std::string& text, std::string* error) {
    std::vector<uint8_t>           code;
    std::vector<IscriptTextHeader> headers;
    const uint32_t                 base = iscript_program_length();
    if (!compile_iscript_txt(text, base, IscriptNameResolver{&resolve_script_name, nullptr}, &code, &headers,
                             error)) {
        return false;
    }
    std::vector<int> ids;
    if (!add_mod_scripts(code, headers, base, &ids)) {
        *error = "iscript.txt does not fit behind the animation scripts";
        return false;
    }
    // Header i and id i belong to the same script. Names are entered only after the code was
    // added, and a name that occurs twice keeps the later id.
    for (size_t i = 0; i < headers.size() && i < ids.size(); ++i) {
        mod_tables().script_ids[headers[i].name] = ids[i];
    }
    return true;
}

// The comma expression makes the constant true whatever listen returns; the registration is the
// point. The listener clears the image's job by setting it to null.
[[maybe_unused]] const bool kForgottenImagesHeard =
    (mod_image_forgotten.listen(
         ModImageForgottenPlace::art,
         [](const ModImageForgotten& e, void*) { mod_art_calls.set_mod_image_job(e.image_id, nullptr); }),
     true);

}  // namespace

bool read_mod_types(const std::string& mod_id, const std::string& data_folder, const std::string* types_text,
                    const std::string* iscript_text, PortModHash* hash) {
    PortModRead read;
    if (!begin_mod_read(read, mod_id, data_folder, types_text, iscript_text, hash)) {
        return false;
    }
    // Scripts go in before the rows are built, so script_ids already holds this mod's names at
    // that stage.
    if (read.has_scripts) {
        std::string error;
        if (!engine_compile_scripts(read.scripts, &error)) {
            return refuse_mod_read(error);
        }
    }
    if (!build_mod_read_rows(read)) {
        return false;
    }
    // The rows are taken by reference, so the reader works on the row itself and not on a copy.
    // The first image that fails ends the read, and finish_mod_read runs only once every image was
    // read.
    for (PortModRow& image : mod_read_new_images(read)) {
        if (!read_mod_image(data_folder, image, hash)) {
            return false;
        }
    }
    return finish_mod_read(read);
}
