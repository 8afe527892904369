#include "port/svc/svc_readout.h"

#include "engine/svc/svc_missing.h"

namespace {

ReadoutSource source;

}  // namespace

void set_readout_source(const ReadoutSource& given) {
    source = given;
}

bool unit_readout_lines(const CUnit* unit, UnitReadout* readout) {
    if (source.active) {
        return source.lines != nullptr && source.lines(unit, readout);
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' unit readouts");
    return false;
}

bool readout_settings(ReadoutSettings* settings) {
    if (source.active) {
        return source.settings != nullptr && source.settings(settings);
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout settings");
    return false;
}

std::vector<int8_t> status_icon_strokes(int icon) {
    if (source.active) {
        return source.strokes != nullptr ? source.strokes(icon) : std::vector<int8_t>{};
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' status icons");
    return {};
}

std::vector<int8_t> mod_icon_strokes(int icon) {
    if (source.active) {
        return source.icons != nullptr && icon >= 0 && icon <= 13 ? source.icons(icon)
                                                                  : std::vector<int8_t>{};
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' icons");
    return {};
}

bool mod_readout_shown() {
    if (source.active) {
        return source.shown != nullptr && source.shown();
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout panel");
    return false;
}
