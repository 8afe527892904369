// The stats popup over a watched game: its layout from the view's size and the snapshot (a header with the
// page tabs, key hint and close cross, one row per player grouped by team, the graph when there is room),
// what a point hits, and its drawing; the small atlas of unit icons the "Units" column shows, cut from the
// command-button icons, and the vector eye the vision switches show. The layout is recomputed for every
// drawing and hit test. Main thread only; measures are design units of the view box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/hud/port_hud_snapshot.h"
#include "port/hud/port_hud_stats_draw.h"

struct GrpHeader;

struct StatsRowLimits {
    double min = 22;
    double max = 34;
};

struct StatsPopupColumn {
    int32_t     kind = 0;
    std::string title;
    int32_t     cellType = 0;  // 0 number, 1 number with a bar, 2 unit mix, 3 vision switch
    double      x        = 0;
    double      width    = 0;
};

struct StatsPopupRow {
    int32_t player = -1;  // snapshot player index, -1 a team header
    int32_t group  = 0;
    double  y      = 0;  // from the row area's top
    double  height = 0;
};

struct StatsPopupLayout {
    double                        rowHeight     = 0;
    double                        rowsTop       = 71;
    double                        rowsHeight    = 0;
    double                        contentHeight = 0;
    double                        graphTop      = 0;
    double                        graphHeight   = 0;
    double                        nameX         = 14;
    double                        nameWidth     = 0;
    double                        tabX[4]       = {};
    double                        tabWidth[4]   = {};
    double                        closeX        = 0;
    double                        summaryX      = 0;
    double                        hintX         = 0;
    bool                          showHint      = false;
    std::vector<StatsPopupColumn> columns;
    std::vector<std::vector<int>> groups;
    bool                          teamMode  = false;
    int32_t                       teamCount = 0;
    std::vector<StatsPopupRow>    rows;
};

enum StatsHitKind : int32_t {
    kStatsHitOutside   = 0,
    kStatsHitOpenPopup = 1,
    kStatsHitPage      = 2,
    kStatsHitClose     = 3,
    kStatsHitEye       = 4,
    kStatsHitEyeLocked = 5,
    kStatsHitInside    = 6,
};

struct StatsHit {
    int32_t kind  = 0;
    int32_t value = 0;
    double  x = 0, y = 0, w = 0, h = 0;
};

std::vector<std::vector<int>> group_players_by_team(const PortHudSnapshot& snapshot);
std::string stats_players_summary(const PortHudSnapshot& snapshot, const StatsPopupLayout& layout);
// stats_column_value: the figure of a column kind for a player (0 for kinds without one).
double           stats_column_value(const PortHudPlayerRow& player, int kind);
StatsPopupLayout layout_stats_popup(double width, double height, const StatsRowLimits& limits,
                                    const PortHudSnapshot& snapshot, int page);
StatsHit hit_test_stats_popup(double width, double height, const StatsRowLimits& limits, double x, double y,
                              const PortHudSnapshot& snapshot);
// draw_stats_popup: the whole popup for the view state's page and scroll (the scroll is clamped and kept).
void draw_stats_popup(const StatsViewBox& view, const StatsColours& colours, const StatsRowLimits& limits,
                      const PortHudSnapshot& snapshot);

// --- unit icons and the eye
inline constexpr int32_t kUnitIconSlot  = 40;  // the picture atlas slot of the icons
inline constexpr int32_t kUnitIconSide  = 384;
inline constexpr int32_t kUnitIconCell  = 36;
inline constexpr int32_t kUnitIconCells = 100;

struct UnitIconAtlas {
    std::vector<uint8_t> pixels;  // 384 x 384 RGBA
    int16_t              cell[228]   = {};
    uint8_t              width[228]  = {};
    uint8_t              height[228] = {};
    int32_t              used        = 0;
    bool                 dirty       = false;
    bool                 loaded      = false;  // the icon file was tried
    void*                file        = nullptr;
    uint32_t             size        = 0;
    GrpHeader*           grp         = nullptr;  // the file widened
};

const UnitIconAtlas& unit_icon_atlas();
// command_icon_cell: the atlas cell 0..99 of a unit type, -1 (type above 227 or no icon file) or -2 (no
// usable icon).
int command_icon_cell(int type);
// upload_unit_icons: copies the atlas into its picture slot when a cell was added since the last upload.
void upload_unit_icons();
// reset_unit_icons: forgets the icons and the file (the next call loads it again).
void reset_unit_icons();
// type_name_initials: up to two letters for a type without an icon.
std::string type_name_initials(int type);
// decode_grp_frame: a frame's palette indexes, width x height, -1 transparent; false when the frame is
// past the count or its rows run past the loaded picture.
bool decode_grp_frame(const GrpHeader* grp, int frame, std::vector<int32_t>* out);
// draw_eye_icon: the eye outline and pupil in a square of `size` pixels at (x, y).
void draw_eye_icon(float x, float y, float size, const PortColour& colour);
