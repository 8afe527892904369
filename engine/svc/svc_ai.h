// What the sprite code uses of the computer AI subsystem.
#pragma once

struct CUnit;
// ai_take_placed_unit: a unit the map placed joins its computer player's unit lists when the owner is one.
void ai_take_placed_unit(CUnit* unit);
