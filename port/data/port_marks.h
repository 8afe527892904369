// The marks of a mod's types.json: named looks for the map areas that scripts mark (vq.area). A look says
// how an area's fill, edge, standing parts, crossing effects, the units outside it and its minimap square are
// drawn; the areas copy the look they name when they are made. The reader checks every key against its range
// and fails the types.json read on the first fault, with the line of the value at fault.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/base/port_json.h"

enum PortMarkCurve : int32_t { kMarkCurveSmooth = 0, kMarkCurveEven = 1, kMarkCurveSharp = 2 };
enum PortMarkCrossing : int32_t {
    kMarkCrossingNone   = 0,
    kMarkCrossingRipple = 1,
    kMarkCrossingFlash  = 2,
    kMarkCrossingStamp  = 3,
    kMarkCrossingArc    = 4,
};
enum PortMarkOutsideStyle : int32_t {
    kMarkOutsideNone   = 0,
    kMarkOutsideTint   = 1,
    kMarkOutsideRing   = 2,
    kMarkOutsideTether = 3,
};
enum PortMarkLayer : int32_t { kMarkLayerGround = 0, kMarkLayerOver = 1 };

struct PortMarkField {
    bool    on      = false;
    double  height  = 26;
    int32_t bands   = 6;
    double  alpha   = 0.42;
    double  fade    = 1;
    bool    add     = true;
    double  lean    = 0.35;
    double  edge_on = 1.2;
};

struct PortMarkCells {
    bool                on      = false;
    int32_t             sides   = 6;  // the file does not set it
    double              spacing = 13;
    double              stagger = 0.5;
    double              radius  = 4.2;
    double              squash  = 0.8;
    double              width   = 1;
    double              alpha   = 0.7;
    double              least   = 0.12;
    double              base    = 0.55;
    double              swing   = 0.45;
    double              rate    = 3.1;
    double              along   = 0.37;
    double              row     = 1.7;
    double              warm    = 0.2;
    std::vector<double> rows    = {0.3, 0.72};
};

struct PortMarkFoot {
    bool   on    = false;
    double glow  = 4;
    double alpha = 0.22;
};

struct PortMarkTear {
    bool   on     = false;
    double life   = 0.9;
    double width  = 10;
    double grow   = 30;
    double height = 1.6;
    double alpha  = 0.9;
    double lean   = 0.5;
};

struct PortMarkRipple {
    double speed      = 384;
    double width      = 46;
    double life       = 1.6;
    double flash      = 50;
    double flash_life = 0.5;
    double side       = 0.5;
};

struct PortMarkOutside {
    int32_t  style      = kMarkOutsideNone;
    int32_t  layer      = kMarkLayerGround;
    double   band       = 0;
    double   radius     = 26;
    double   alpha      = 0.55;
    double   base       = 0.65;
    double   swing      = 0.35;
    double   beat       = 4;
    double   past       = 9;
    uint32_t colour     = 0xFFB347;
    uint32_t far_colour = 0xE0453A;
};

struct PortMarkMinimap {
    bool     on           = false;
    double   fill         = 0;
    double   edge         = 1;
    double   width        = 1;
    double   dash         = 0;
    int32_t  player       = -1;
    uint32_t colour       = 0xFFFFFF;
    bool     colour_given = false;
};

// PortMark: one look, its defaults those of a mark that sets nothing.
struct PortMark {
    uint32_t        warn        = 0xFFB347;
    double          fill        = 0;
    double          edge        = 1;
    double          edge_width  = 2;
    double          dash        = 0;
    double          soft        = 0;
    double          pulse       = 0;
    double          pulse_depth = 0.3;
    int32_t         curve       = kMarkCurveSmooth;
    int32_t         crossing    = kMarkCrossingNone;
    PortMarkField   field;
    PortMarkCells   cells;
    PortMarkFoot    foot;
    PortMarkTear    tear;
    PortMarkRipple  ripple;
    PortMarkOutside outside;
    PortMarkMinimap minimap;
};

// The marks of every read so far, in name order, and their names joined by ", ".
struct PortMarks {
    std::map<std::string, PortMark> by_name;
    std::string                     names;
};

// read_marks: the value of types.json's "marks" (absent: nothing) into the store's marks; false with
// mod_error_text set on the first fault, the marks read before it staying until the caller's snapshot is
// restored. `source` is types.json's text, whose lines the messages name.
bool read_marks(const PortJson& marks, const std::string& source);
// read_mark: one mark's object under its context ("marks.<name>") into `mark`; false with mod_error_text set.
bool read_mark(const std::string& source, const PortJson& object, const std::string& context, PortMark& mark);

// find_mark: the mark of that name among the loaded mods; null when none.
const PortMark* find_mark(const std::string& name);
// mark_names_text: the marks' names joined by ", " in name order; empty when the mods have none.
const std::string& mark_names_text();
