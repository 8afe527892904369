/*
 * Builds the score table's rows from the shared record and lays them out, as one list or as two
 * side by side. A pass starts in score_table, which clears rows_shown, asks score_build_rows for
 * the ordered entries, picks a density and gives each part to list_column, which draws a header,
 * sizes the rows, settles the scroll offset and calls score_row. The order comes from the
 * comparators score_player_before and score_team_before, which read the clicked column and
 * direction from the shared state. Header clicks are taken during layout, after the rows were
 * built, so a new order shows from the next pass.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_score_state.h"

namespace {

constexpr uint32_t kGold = 0xFFE490;

// Column labels by tab, the long form (Rows and Compact) and the short one (Columns).
constexpr const char* kLongLabels[4][4] = {
    {"Units", "Structures", "Resources", "Total Score"},
    {"Produced", "Killed", "Lost", "Units Score"},
    {"Constructed", "Razed", "Lost", "Structures Score"},
    {"Gas Mined", "Minerals Mined", "Total Spent", "Resources Score"},
};
// Both tables are indexed as the record's figures are, tab first and column second, so moving an
// entry puts a label over another figure.
constexpr const char* kShortLabels[4][4] = {
    {"Units", "Built", "Resources", "Total"},
    {"Produced", "Killed", "Lost", "Score"},
    {"Built", "Razed", "Lost", "Score"},
    {"Gas", "Minerals", "Spent", "Score"},
};

ScoreState& s() {
    return score_state();
}
int32_t player_count() {
    return static_cast<int32_t>(s().record.players.size());
}
int32_t team_count() {
    return static_cast<int32_t>(s().record.forces.size());
}
const PortRecordPlayer& player(int32_t i) {
    return s().record.players[static_cast<size_t>(i)];
}
// A force outside the record's list counts as no team; score_build_rows puts such players after
// the teams.
bool in_team(const PortRecordPlayer& p) {
    return p.force >= 0 && p.force < team_count();
}
float units(float v) {
    return ui_px(ui_scale(v));
}

// A team's class as the default order hands it to the rows' rule, as a player's result.
int32_t class_as_result(int32_t team_class) {
    // A mixed or empty team, class 1, passes as still playing, which lets score_row_before order
    // teams and players by one rule.
    return team_class == 2 ? kRecordVictory : team_class == 0 ? kRecordDefeat : kRecordPlaying;
}

// Returns player indices, not slots. The team is only handed on to keep, and a filter that needs
// none ignores it; use_column false gives the default order even while a column is clicked.
std::vector<int32_t> sorted_players(bool    use_column, bool (*keep)(const PortRecordPlayer&, int32_t),
                                    int32_t team) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < player_count(); ++i) {
        if (keep(player(i), team)) {
            order.push_back(i);
        }
    }
    const int32_t tab = s().tab;
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return score_player_before(a, b, use_column, tab); });
    return order;
}
bool any_player(const PortRecordPlayer&, int32_t) {
    return true;
}
bool of_team(const PortRecordPlayer& p, int32_t team) {
    return p.force == team;
}
bool without_team(const PortRecordPlayer& p, int32_t) {
    return !in_team(p);
}

// Every force is listed, also one without players; its figures are 0 and its class is 1.
std::vector<int32_t> sorted_teams(bool use_column) {
    std::vector<int32_t> order(static_cast<size_t>(team_count()));
    std::iota(order.begin(), order.end(), 0);
    const int32_t tab = s().tab;
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return score_team_before(a, b, use_column, tab); });
    return order;
}

// --- the header ----------------------------------------------------------------------------------------

void header_cell(int32_t list_column, int32_t column, const char* label, float width, bool right,
                 int32_t density) {
    ScoreState&    st     = s();
    // Eight ids are set aside for each list column, so two headers on screen never share one: the
    // name cell (column -1) is 0 in the first list and 8 in the second, the score cell 4 and 12.
    const uint32_t index  = static_cast<uint32_t>(list_column * 8 + column + 1);
    const PortUiId id     = ui_id("sctitle", index);
    const bool     sorted = column >= 0 && st.sort == column;
    PortUiElement  cell   = ui_decl("sctitle", index);
    // A width of 0 means the cell grows; the three middle figure columns use this to share what
    // the fixed cells leave.
    cell.layout.width     = width > 0 ? ui_fixed(units(width)) : ui_grow();
    cell.layout.height    = ui_grow();
    cell.layout.alignX    = right ? kUiAlignEnd : kUiAlignStart;
    cell.layout.alignY    = kUiAlignCentre;
    cell.layout.childGap  = static_cast<uint16_t>(units(4));
    // The first click on a column sorts larger first, further clicks flip the direction, and the
    // name cell goes back to the default order. The direction left over from another column does
    // not matter, as a newly chosen one resets it to 1.
    if (ui_clicked(id)) {
        if (column < 0) {
            st.sort = -1;
        } else if (sorted) {
            st.direction = -st.direction;
        } else {
            st.sort      = column;
            st.direction = 1;
        }
    }
    ui_open(cell);
    const PortColour colour = sorted                ? theme_palette_colour(kGold, 1)
                              : ui_pointer_over(id) ? theme_palette_colour(0xFFFFFF, 1)
                                                    : theme_palette().homeKicker;
    const bool       narrow = density == 3;
    ui_text(ui_frame_string(ui_upper(label)), kFontWide, narrow ? 12 : 14, narrow ? 0.02f : 0.04f, colour, -1,
            0, kUiWrapNever);
    // The state is read again here, after the click, so a newly chosen column has its chevron in
    // the same pass. Without the test on column, the name cell's -1 would match the -1 of the
    // default order.
    if (st.sort == column && column >= 0) {
        PortUiElement chevron = ui_decl(nullptr, 0);
        chevron.layout.width  = ui_fixed(units(12));
        chevron.layout.height = ui_fixed(units(12));
        PortUiStyle look;
        look.faceTop       = colour;
        chevron.customData = ui_custom_paint(&score_paint_chevron, look, 0,
                                             st.direction > 0 ? kScoreChevronDown : kScoreChevronUp);
        ui_open(chevron);
        ui_close();
    }
    ui_close();
}

void header(int32_t list_column, int32_t density, bool teams_list) {
    // The widths come from the same layout function as the rows', so that labels and figures line
    // up; a change belongs there and not here.
    const ScoreRowLayout look = score_row_layout(teams_list ? 2 : 0, density);
    PortUiElement        row  = ui_decl("schdr", static_cast<uint32_t>(list_column));
    row.layout.width          = ui_grow();
    row.layout.height         = ui_fixed(units(40));
    row.layout.childGap       = static_cast<uint16_t>(units(look.gap));
    row.layout.padding        = ui_padding(ui_scale(look.left), ui_scale(look.right), 0, 0);
    row.border                = ui_border(theme_palette().lineDim, 0, 0, 0, 2);
    ui_open(row);
    // The empty cell keeps the name label over the names when the rows have a rank cell.
    if (look.rank > 0) {
        PortUiElement rank = ui_decl(nullptr, 0);
        rank.layout.width  = ui_fixed(units(look.rank));
        ui_open(rank);
        ui_close();
    }
    const auto&   labels = density == 3 ? kShortLabels : kLongLabels;
    const int32_t tab    = s().tab;
    header_cell(list_column, -1, translate(teams_list ? "Team" : "Player"), look.name, false, density);
    for (int32_t c = 0; c < 3; ++c) {
        header_cell(list_column, c, translate(labels[tab][c]), 0, false, density);
    }
    header_cell(list_column, 3, translate(labels[tab][3]), look.score, true, density);
    ui_close();
}

// --- one list column -----------------------------------------------------------------------------------

bool local_player_row(const ScoreRowEntry& e) {
    // The kind has to be tested first: in kinds 1 and 2 the index is a team's and must not be used
    // to look up a player.
    return (e.kind == 0 || e.kind == 3) && player(e.index).local != 0;
}

// The available height is in kit units, and rank_base is the number of rows already shown in the
// list to the left.
void list_column(int32_t column, const std::vector<ScoreRowEntry>& rows, int32_t density, float available,
                 int32_t rank_base) {
    ScoreState&   st         = s();
    const bool    teams_list = score_list_mode() == 2;
    PortUiElement holder     = ui_decl(nullptr, 0);
    holder.layout.width      = ui_grow();
    holder.layout.height     = ui_grow();
    holder.layout.direction  = kUiTopToBottom;
    ui_open(holder);
    header(column, density, teams_list);
    PortUiElement spacer = ui_decl(nullptr, 0);
    spacer.layout.height = ui_fixed(units(8));
    ui_open(spacer);
    ui_close();

    // Kind 3 rows have a fixed height of 38, so they are taken out before the others share the
    // space.
    int32_t subs = 0;
    for (const ScoreRowEntry& e : rows) {
        subs += e.kind == 3 ? 1 : 0;
    }
    // At least 1, since the list can be empty or hold only kind 3 rows, and the height is divided
    // by this.
    const int32_t n              = std::max<int32_t>(1, static_cast<int32_t>(rows.size()) - subs);
    const float   available_rows = teams_list ? available - 38.0f * static_cast<float>(subs) : available;
    const float   share          = std::floor(available_rows / static_cast<float>(n));
    // At density 2 with 500 units, 20 rows get 25 each, 10 rows stop at 44, and 30 rows are held
    // at 24 and overflow. With 4 teams and 3 member rows, 386 units are left, a share of 96, cut
    // to 90. The lower bound also covers a share that went negative.
    const float   row_height     = teams_list || density == 1 ? std::clamp(share, 64.0f, 90.0f)
                                   : density == 2             ? std::clamp(share, 24.0f, 44.0f)
                                                              : std::clamp(share, 24.0f, 42.0f);
    // The offset is kept in pixels, summed over the rows' own rounded heights, so that a long list centres
    // the local row where the layout puts it.
    float total        = 0;
    float local_middle = -1;
    for (const ScoreRowEntry& e : rows) {
        const float h = units(e.kind == 3 ? 38.0f : row_height);
        if (local_player_row(e) && local_middle < 0) {
            local_middle = total + h / 2;
        }
        total += h;
    }
    const float    room     = units(std::max(0.0f, available));
    const float    overflow = total - room;
    const PortUiId list_id  = ui_id("sclist", static_cast<uint32_t>(column));
    // A reference into the shared state, so the offset lasts from one pass to the next.
    float&         offset   = st.scroll[std::clamp(column, 0, 1)];
    if (overflow > 0) {
        // The list opens centred on the local player's row, but only if it overflows. With a total
        // of 900, a room of 500 and the row's middle at 700, the offset is 450, which the clamp
        // below brings to 400.
        if (st.first_frame && local_middle >= 0) {
            offset = local_middle - room / 2;
        }
        offset -= ui_wheel_scroll(ui_pointer_over(list_id), units(3 * row_height));
    }
    // Runs without overflow too, so that a list that became short enough, after a team was closed
    // for instance, returns to 0.
    offset = std::clamp(offset, 0.0f, std::max(0.0f, overflow));

    PortUiElement list     = ui_decl("sclist", static_cast<uint32_t>(column));
    list.layout.width      = ui_grow();
    list.layout.height     = ui_fixed(room);
    list.layout.direction  = kUiTopToBottom;
    list.clip.vertical     = true;
    list.clip.childOffsetY = -offset;
    ui_open(list);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ScoreRowEntry& e    = rows[i];
        const bool           sub  = e.kind == 3;
        const float          h    = sub ? 38.0f : row_height;
        // The gap is not added to the total above, so the scroll range counts it as part of the
        // row's height.
        const float          gap  = !sub && (density == 1 || e.kind == 2) ? 6.0f : 0.0f;
        int32_t              rank = 0;
        if (e.kind == 0 || e.kind == 3) {
            // In mode 0 the rank is the position in the order shown, going on from the left list:
            // with a base of 13, the first row on the right is 14. In the other modes the list
            // also holds team rows, so the place among all players is used. Team rows pass 0.
            rank = score_list_mode() == 0 ? rank_base + static_cast<int32_t>(i) + 1
                                          : score_player_place(e.index, st.tab);
        }
        // score_row is not told its list column, so the entries it appends are stamped afterwards.
        const size_t before = st.rows_shown.size();
        score_row(e, density, static_cast<int32_t>(i), h, gap, h < 32, rank);
        for (size_t k = before; k < st.rows_shown.size(); ++k) {
            st.rows_shown[k].list_column = column;
        }
    }
    ui_close();
    ui_close();
}

}  // namespace

int64_t score_player_figure(int32_t p, int32_t tab, int32_t column) {
    // Figures lie flat, four to a tab: tab 2, column 3 is entry 11. The arguments are not checked,
    // so the caller must keep them in range.
    return player(p).figures[tab * 4 + column];
}

int64_t score_team_figure(int32_t team, int32_t tab, int32_t column) {
    int64_t sum = 0;
    for (int32_t i = 0; i < player_count(); ++i) {
        if (player(i).force == team) {
            // With shared figures the first player found speaks for the team, as adding them up
            // would count the same figure once for each player.
            if (s().record.shared_team_figures != 0) {
                return score_player_figure(i, tab, column);
            }
            sum += score_player_figure(i, tab, column);
        }
    }
    return sum;
}

int32_t score_team_class(int32_t team) {
    bool any = false, all_defeated = true;
    for (const PortRecordPlayer& p : s().record.players) {
        if (p.force != team) {
            continue;
        }
        if (p.result == kRecordVictory) {
            return 2;
        }
        any          = true;
        all_defeated = all_defeated && p.result == kRecordDefeat;
    }
    // Without any, a team with no players would count as defeated, because all_defeated starts out
    // true.
    return any && all_defeated ? 0 : 1;
}

bool score_player_before(int32_t a, int32_t b, bool use_column, int32_t tab) {
    const PortRecordPlayer& pa   = player(a);
    const PortRecordPlayer& pb   = player(b);
    const int32_t           sort = s().sort;
    if (use_column && sort >= 0) {
        const int64_t fa = score_player_figure(a, tab, sort), fb = score_player_figure(b, tab, sort);
        // The direction turns the sign of the difference: 300 against 500 gives -200, so a comes
        // later at direction 1 and first at -1. Ties go by slot in both directions, which keeps
        // equal rows from swapping places when the direction flips.
        return fa == fb ? pa.slot < pb.slot : (fa - fb) * s().direction > 0;
    }
    return score_row_before(pa.result, score_player_figure(a, tab, 3), pa.slot, pb.result,
                            score_player_figure(b, tab, 3), pb.slot);
}

bool score_team_before(int32_t a, int32_t b, bool use_column, int32_t tab) {
    const int32_t sort = s().sort;
    if (use_column && sort >= 0) {
        const int64_t fa = score_team_figure(a, tab, sort), fb = score_team_figure(b, tab, sort);
        return fa == fb ? a < b : (fa - fb) * s().direction > 0;
    }
    // Column 3 is the score column of each tab, so the default order changes with the tab. The
    // team's index stands in for a player's slot.
    return score_row_before(class_as_result(score_team_class(a)), score_team_figure(a, tab, 3), a,
                            class_as_result(score_team_class(b)), score_team_figure(b, tab, 3), b);
}

// The place counts from 1 in the default order over all players, whatever column is clicked. Each
// call sorts the whole list again; an index that is not in the record gives the player count plus
// 1.
int32_t score_player_place(int32_t p, int32_t tab) {
    std::vector<int32_t> order(static_cast<size_t>(player_count()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [tab](int32_t a, int32_t b) { return score_player_before(a, b, false, tab); });
    return static_cast<int32_t>(std::find(order.begin(), order.end(), p) - order.begin()) + 1;
}

// Entries carry a kind and an index: kind 0 a player, 1 a team's band with its players after it, 2
// a team row, 3 a player in the team list. The index is a team's for kinds 1 and 2 and a player's
// otherwise.
std::vector<ScoreRowEntry> score_build_rows() {
    std::vector<ScoreRowEntry> rows;
    const int32_t              mode = score_list_mode();
    if (mode == 0) {
        for (int32_t p : sorted_players(true, &any_player, 0)) {
            rows.push_back({0, p});
        }
        return rows;
    }
    ScoreState& st = s();
    // In mode 1 a clicked column reorders the players inside each band while the bands keep the
    // default order. In mode 2 it is the other way round: the teams follow the click and their
    // members do not.
    for (int32_t t : sorted_teams(mode == 2)) {
        if (mode == 1) {
            rows.push_back({1, t});
            for (int32_t p : sorted_players(true, &of_team, t)) {
                rows.push_back({0, p});
            }
        } else {
            rows.push_back({2, t});
            // open_teams may be shorter than the list of teams; a team beyond its end counts as
            // closed.
            if (static_cast<size_t>(t) < st.open_teams.size() && st.open_teams[static_cast<size_t>(t)] != 0) {
                for (int32_t p : sorted_players(false, &of_team, t)) {
                    rows.push_back({3, p});
                }
            }
        }
    }
    // Players without a team come last and are listed even when no team is open.
    for (int32_t p : sorted_players(true, &without_team, 0)) {
        rows.push_back({mode == 1 ? 0 : 3, p});
    }
    return rows;
}

int32_t score_table_density() {
    if (score_list_mode() == 2) {
        return 1;
    }
    if (s().density != 0) {
        return s().density;
    }
    // Density 0 means automatic: up to 8 players give 1, up to 24 give 2, and from 25 on 3, which
    // score_table splits into two lists.
    return player_count() <= 8 ? 1 : player_count() <= 24 ? 2 : 3;
}

int32_t score_left_rows(const std::vector<ScoreRowEntry>& rows) {
    const int32_t total = static_cast<int32_t>(rows.size());
    if (score_list_mode() != 1) {
        // An odd row goes left: 25 rows split into 13 and 12.
        return (total + 1) / 2;
    }
    // Groups: a band and its members up to the next band; the players without a team join the last group.
    std::vector<int32_t> starts;
    for (int32_t i = 0; i < total; ++i) {
        // Row 0 always starts a group, so a list without bands still forms one.
        if (rows[static_cast<size_t>(i)].kind == 1 || i == 0) {
            starts.push_back(i);
        }
    }
    int32_t left = 0;
    for (size_t g = 0; g < starts.size(); ++g) {
        const int32_t start = starts[g];
        const int32_t count = (g + 1 < starts.size() ? starts[g + 1] : total) - start;
        // A group goes left while its middle is not past half of all rows, so a band is never
        // parted from its players. Groups of 5, 4 and 3 rows make 12: the second has its middle at
        // 5 + 2 = 7, past 6, so 5 rows go left and 7 right. The first group always goes left, even
        // if that leaves the right list empty.
        if (g > 0 && start + (count + 1) / 2 > total / 2) {
            break;
        }
        left = start + count;
    }
    return left;
}

ScoreRowLayout score_row_layout(int32_t kind, int32_t density) {
    if (kind == 2) {
        return {16, 12, 20, 40, 410, 232};
    }
    if (kind == 3) {
        return {16 + 28, 12, 20, 40, 400, 200};
    }
    return density == 3   ? ScoreRowLayout{12, 8, 12, 30, 262, 100}
           : density == 1 ? ScoreRowLayout{16, 12, 24, 0, 470, 232}
                          : ScoreRowLayout{16, 12, 20, 40, 400, 200};
}

void score_table(float width, float height) {
    ScoreState& st = s();
    // Cleared before any row is laid out, since list_column only appends and restamps what is new.
    st.rows_shown.clear();
    PortUiElement box     = ui_floating_decl("scbox", 0, units(13), units(112), 21, 0, 0);
    box.floating.attachTo = kUiAttachParent;
    box.layout.width      = ui_fixed(units(width));
    box.layout.height     = ui_fixed(units(std::max(0.0f, height)));
    box.layout.padding    = ui_padding(ui_scale(16), ui_scale(16), ui_scale(14), ui_scale(14));
    box.layout.childGap   = static_cast<uint16_t>(units(28));
    box.clip.vertical     = true;
    ui_panel_look(box, 2);
    ui_open(box);
    const std::vector<ScoreRowEntry> rows      = score_build_rows();
    // What the box leaves for rows: 28 is its top and bottom padding, 40 the header and 8 the
    // spacer under it. A height of 600 leaves 520.
    const float                      available = std::max(0.0f, height - 28 - 4 - 40 - 8);
    const int32_t                    density   = score_table_density();
    if (density == 3) {
        const int32_t left = score_left_rows(rows);
        const auto    cut  = rows.begin() + left;
        // The left count is also the right list's rank base, so the numbering runs on across the
        // two.
        list_column(0, std::vector<ScoreRowEntry>(rows.begin(), cut), density, available, 0);
        list_column(1, std::vector<ScoreRowEntry>(cut, rows.end()), density, available, left);
    } else {
        list_column(0, rows, density, available, 0);
    }
    ui_close();
}

int32_t score_sort_column() {
    return score_state().sort;
}
int32_t score_sort_direction() {
    return score_state().direction;
}
float score_scroll(int32_t list_column) {
    // In pixels, not kit units; a column out of range reads the nearest list's offset.
    return score_state().scroll[std::clamp(list_column, 0, 1)];
}
const std::vector<ScoreRowShown>& score_rows_shown() {
    // This refers to the live list, which the next score_table call clears, so a caller that needs
    // the rows for longer has to copy them.
    return score_state().rows_shown;
}
