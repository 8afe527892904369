#include "port/svc/svc_readout.h"

#include "engine/svc/svc_missing.h"

namespace {

ReadoutSource source;

}  // namespace

void set_readout_source(const ReadoutSource& given) {
    source = given;
}

bool readout_fx_apply(const CUnit*, const char*, const PortJson*, std::string* error) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout effects");
    *error = "the unit readout is not built yet";  // NOT_BUILT(18)
    return false;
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

bool readout_area_box(int area, ReadoutBox* box) {
    if (source.active) {
        return source.area_box != nullptr && box != nullptr && source.area_box(area, box);
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout areas");
    return false;
}

bool readout_area_tooltip_text(const CUnit* unit, int area, std::string* text) {
    if (source.active) {
        return source.area_text != nullptr && text != nullptr && source.area_text(unit, area, text);
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout area tooltips");
    return false;
}

int32_t readout_area_tooltip_id(int area) {
    if (source.active) {
        return source.area_id != nullptr ? source.area_id(area) : -1;
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout area tooltip ids");
    return -1;
}

bool readout_line_tooltip_text(const CUnit* unit, int line, std::string* text, bool* replace) {
    if (source.active) {
        return source.line_text != nullptr && text != nullptr && replace != nullptr &&
               source.line_text(unit, line, text, replace);
    }
    SVC_NOT_BUILT_ONCE(NOT_BUILT(18), "the mods' readout line tooltips");
    return false;
}
