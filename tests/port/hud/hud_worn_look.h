// A look made of the default look and a layout's values, as a design's item wears it; the values' JSON
// outlives the look, as a layout's does, since a path points into it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "port/base/port_json.h"
#include "port/hud/port_hud_look.h"

namespace hud_test {

struct Worn {
    PortJson    values;
    PortHudLook look = default_hud_look();
};

inline std::unique_ptr<Worn> wear(const std::string& json) {
    auto worn = std::make_unique<Worn>();
    EXPECT_TRUE(json_parse(json, worn->values)) << json;
    for (const PortJsonMember& m : worn->values.members) {
        const int property = hud_property_index(m.name);
        EXPECT_GE(property, 0) << m.name;
        set_hud_look_property(worn->look, property, m.value);
    }
    return worn;
}

}  // namespace hud_test
