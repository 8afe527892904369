// The classic counterparts of a mod's new unit types, read from the type table and the mod's lookups alone:
// the creep and gas buildings they count as, so that the map's creep and the units treat them as their
// classic counterparts.
#pragma once

// is_mod_unit_type: a mod's new type (from 256) below the run's type count and the table's room.
bool is_mod_unit_type(int type);

// mod_creep_building: the classic creep building a new mod type counts as (131 for a depot, 143 else);
// the type unchanged for one that makes no creep.
int mod_creep_building(int type);
// mod_gas_building_type: the classic gas building a new mod type counts as.
int mod_gas_building_type(int type);
