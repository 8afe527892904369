// The fixture's game types for a test: their archive written and opened, the templates loaded and the
// melee template made the game's.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/game/game_setup.h"
#include "engine/game/gametype.h"
#include "port/data/port_kovelfile.h"
#include "tools/fixture/fixture_mpq.h"
#include "tools/fixture/fixture_triggers.h"

namespace test_support {

// open_melee_game_type: the archive at `path` (the test's own folder), open in `*archive` for the caller to
// close after free_game_templates.
inline ::testing::AssertionResult open_melee_game_type(const std::string& path, KovelArchive** archive) {
    std::string error;
    if (!fixture::write_mpq(path, fixture::game_type_files(), &error)) {
        return ::testing::AssertionFailure() << error;
    }
    if (kovel_archive_open(path.c_str(), 2000, 0, archive) != 1) {
        return ::testing::AssertionFailure() << "the game types' archive does not open";
    }
    if (!load_game_templates()) {
        return ::testing::AssertionFailure() << "the game templates do not load";
    }
    const TemplateEntry* melee = find_game_template(2, 0, 1);
    if (melee == nullptr || std::strcmp(melee->name, "Melee") != 0) {
        return ::testing::AssertionFailure() << "no melee template";
    }
    std::memcpy(game_settings.game_template, &melee->game_template, sizeof(GameTemplate));
    return ::testing::AssertionSuccess();
}

}  // namespace test_support
