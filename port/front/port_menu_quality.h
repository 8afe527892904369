// The menus' background quality: the stored `menuQuality` the planet's resolution follows, read once and
// kept until the Settings row changes it. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

// menu_quality_from: `menuQuality` as 0 automatic, 1 high, 2 low; none or a value outside 0..2 is 0.
int32_t menu_quality_from(std::optional<double> stored);
// menu_quality: the stored `menuQuality`, read once.
int32_t menu_quality();
// set_menu_quality: the kept quality (0..2, else 0) the Settings row sets; the row stores it.
void set_menu_quality(int32_t quality);
// forget_menu_quality: the next menu_quality reads the store again (the front end's reset).
void forget_menu_quality();
