// Add-ons: the small buildings that belong to a larger one beside them. An add-on is built by its
// building, joins it when finished, falls to the neutral player when its building lifts off, dies or is
// taken over, and joins again any building that lands beside it.
#pragma once

struct CUnit;

// unit_is_building_addon: the building's secondary order is 37, it stands on the ground and its add-on under
// construction is not finished.
bool unit_is_building_addon(const CUnit* building);
// cancel_addon_construction: an unfinished add-on of the building is cancelled.
void cancel_addon_construction(CUnit* building);
// unit_attach_addon: the add-on becomes the building's, in its owner's colours.
void unit_attach_addon(CUnit* building, CUnit* addon);
// unit_attach_nearby_addon: a free add-on at the building's add-on spot joins it.
void unit_attach_nearby_addon(CUnit* building);
// unit_detach_addon: the building's add-on falls to the neutral player.
void unit_detach_addon(CUnit* building);
// unit_mark_lifted: a building placed in the air: no longer grounded, free to turn, and to move unless a
// turret type.
void unit_mark_lifted(CUnit* unit);
