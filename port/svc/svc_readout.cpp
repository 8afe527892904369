#include "port/svc/svc_readout.h"

#include "engine/svc/svc_missing.h"

namespace {

ReadoutSource source;

}  // namespace

void set_readout_source(const ReadoutSource& given) {
    source = given;
}

void readout_test_source(ReadoutSource* out) {
    *out = source;
}

bool readout_area_box(int area, ReadoutBox* box) {
    if (source.active) {
        return source.area_box != nullptr && box != nullptr && source.area_box(area, box);
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout areas");
    return false;
}

int32_t readout_area_tooltip_id(int area) {
    if (source.active) {
        return source.area_id != nullptr ? source.area_id(area) : -1;
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout area tooltip ids");
    return -1;
}
