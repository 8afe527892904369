// A layer of the menu-over-game kind that a test switches on and off, registered once for the whole test
// program: while it is on, the layers below it (the stats view, the replay bar's seek keys) leave the keys to
// the menu, as they do under a real menu over the game.
#pragma once

#include "port/base/port_layer_record.h"

namespace test_support {

inline bool menu_over_game_on = false;

inline bool menu_over_game_active() {
    return menu_over_game_on;
}

inline const LayerDescriptor       kMenuOverGameLayer      = {"test-menu-over-game",
                                                              10,
                                                              kLayerMenuOverGame,
                                                              &menu_over_game_active,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr,
                                                              nullptr};
[[maybe_unused]] inline const bool kMenuOverGameRegistered = register_layer(&kMenuOverGameLayer);

}  // namespace test_support
