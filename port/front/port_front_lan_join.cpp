/*
 * Lays out the host console's join card in one pass: lan_join_card builds the address from the
 * room state, hands it to take_address, then draws the code, the written address and the password
 * row under it. The symbol is kept in the one card state of this file. The code row only reserves
 * a box and names lan_paint_join_qr as its painter, which takes no symbol as an argument and reads
 * that state when it runs, so the address has to be taken before the box is painted.
 */
#include "port/front/port_front_lan_join.h"

#include <algorithm>
#include <cmath>

#include "port/base/port_translation.h"
#include "port/formats/port_qr.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_widgets.h"
#include "port/lan/port_link.h"

namespace {

constexpr uint32_t kText       = 0xCCE7FF;
constexpr uint32_t kMuted      = 0x8DBFEA;
constexpr uint32_t kBright     = 0xFFFFFF;
constexpr uint32_t kAccent     = 0x66D5FE;
constexpr uint32_t kRule       = 0x0F2A45;
constexpr uint32_t kAddressBox = 0x3980BC;
constexpr float    kCardHeight = 430;
constexpr int64_t  kPagePort   = 7117;
constexpr size_t   kScheme     = 7;  // "http://"

LanJoinCardState card;

// The web port as the address writes it: a whole number, the page's usual port when the member is absent.
int64_t web_port(const PortJson& state) {
    // Absent and unusable are kept apart: with no "web" member the port is 7117, while a member
    // that is there but holds no number gives 0, which lan_join_code_allowed then turns down.
    const PortJson& web = json_member(state, "web");
    if (web.kind == kJsonAbsent) {
        return kPagePort;
    }
    const double port = json_number_or(web, 0);
    // The clamp comes before the cast because converting a double beyond the range of int64_t is
    // undefined, and infinities and NaN are sorted out first. A fraction is cut off, so 7117.9
    // becomes 7117.
    return std::isfinite(port) ? static_cast<int64_t>(std::clamp(port, -1e15, 1e15)) : 0;
}
bool asks_password(const PortJson& state) {
    const PortJson& value = json_member(state, "password");
    // Only a JSON true counts. A number or a string such as "true" reads as a room without a
    // password.
    return value.kind == kJsonBool && value.flag;
}
void rule_border(PortUiElement& element) {
    element.border = ui_border(rgb_colour(kRule, 1), 0, 0, 2, 2);
}

// Step 2 of the card: a new symbol only for a new address, and none for one the card cannot stand behind.
void take_address(const std::string& address) {
    if (address == card.encodedAddress) {
        return;
    }
    // The address is remembered and the old rows dropped before the check below. A refused address
    // is therefore not tried again until it changes, and the symbol of an earlier address cannot
    // stay beside the new text.
    card.encodedAddress = address;
    card.rows.clear();
    if (lan_join_code_allowed(lan_room_state())) {
        card.rows = qr_encode(address).rows;
        ++card.encodes;
    }
}

void code_row() {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(16);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    PortUiElement box = ui_decl("lnjoinqr", 0);
    box.layout.width  = ui_fixed(ui_font_size(170));
    box.layout.height = ui_fixed(ui_font_size(170));
    // The box has no children; its whole content comes from the painter.
    box.customData    = ui_custom_paint(&lan_paint_join_qr, PortUiStyle{}, 0, 0);
    ui_open(box);
    ui_close();
    PortUiElement words    = ui_decl(nullptr, 0);
    words.layout.width     = ui_grow();
    words.layout.direction = kUiTopToBottom;
    words.layout.childGap  = ui_gap_px(6);
    ui_open(words);
    lan_paragraph(translate("Point a phone’s camera at the code, or open the address below in any browser "
                            "on this network."),
                  kMuted, 15);
    lan_paragraph(
        translate("A browser plays in its tab, or streamed from this machine; installing on a PC is "
                  "not available yet."),
        kMuted, 15);
    ui_close();
    ui_close();
}

void address_box(const std::string& address) {
    PortUiElement box    = ui_decl("lnjoinaddr", 0);
    box.layout.width     = ui_grow();
    box.layout.padding   = ui_padding(0, 0, 6, 6);
    box.layout.alignX    = kUiAlignCentre;
    box.layout.alignY    = kUiAlignCentre;
    box.backgroundColour = ui_colour(rgb_colour(kAddressBox, 0.14f));
    const float r        = ui_font_size(4);
    box.cornerRadius     = {r, r, r, r};
    ui_open(box);
    lan_words(address.size() > kScheme ? address.substr(kScheme) : std::string(), 2, 30, kBright, 0.01f);
    ui_close();
}

void password_row() {
    const PortJson& state = lan_room_state();
    const bool      asks  = asks_password(state);
    // A reference, so that the button below writes straight into the console's flag. The cell's
    // text is made before the button is handled, so a click shows in the text at the next layout.
    bool&           shown = lan_screen().consoleFlags[kConsolePasswordShown];
    PortUiElement   row   = ui_decl("lnjoinpw", 0);
    row.layout.width      = ui_grow();
    row.layout.padding    = ui_padding(0, 0, 10, 10);
    row.layout.childGap   = ui_gap_px(10);
    row.layout.alignY     = kUiAlignCentre;
    rule_border(row);
    ui_open(row);
    lan_words(translate("Password"), 2, 16, kAccent);
    // A long password is drawn smaller to fit its cell, and only past that cut at the cell's edge, rather
    // than push the buttons out of the card.
    const std::string words = lan_join_password_text(state, shown);
    PortUiElement     cell  = ui_decl("lnjoinpwtext", 0);
    cell.layout.width       = ui_grow();
    cell.clip.horizontal    = true;
    const float size        = ui_fit_text_size(cell, words.c_str(), 0, 16, 0, 0, 0);
    ui_open(cell);
    lan_words(words, 0, size, kText);
    ui_close();
    PortUiElement show = ui_decl("lnpwshow", 0);
    show.layout.height = ui_fixed(ui_font_size(32));
    // The flag flips only while the room asks for a password, hence asks both enables the button
    // and is tested again on its result.
    if (ui_small_button(show, shown ? translate("Hide") : translate("Show"), 0, asks) && asks) {
        shown = !shown;
    }
    const bool    renewable = asks && lan_console_live();
    PortUiElement renew     = ui_decl("lnpwnew", 0);
    renew.layout.height     = ui_fixed(ui_font_size(32));
    if (ui_small_button(renew, translate("New"), 0, renewable) && renewable) {
        // This only puts the question under the name "password"; the row changes nothing by
        // itself.
        lan_ask(
            "password", translate("A New Password?"),
            translate("Everyone already in stays in. Anyone joining from now on needs the new one, and the "
                      "code above does not carry it."),
            {{'N', translate("Make a New Password"),
              translate("Three words and a number, easy to read out across a room.")},
             {'C', translate("Cancel"), ""}});
    }
    ui_close();
}

}  // namespace

LanJoinCardState& lan_join_card_state() {
    return card;
}
void lan_join_card_reset() {
    card = LanJoinCardState{};
}

std::string lan_room_address() {
    const PortJson& state = lan_room_state();
    return "http://" + lan_text_of(state, "address") + ":" + std::to_string(web_port(state));
}

bool lan_join_code_allowed(const PortJson& state) {
    const std::string& address = lan_text_of(state, "address");
    // parse_ipv4 needs somewhere to write the number; only its verdict is used here. A port of 0
    // or 70000 fails the range test below.
    uint32_t           parsed  = 0;
    const int64_t      port    = web_port(state);
    return parse_ipv4(address.c_str(), parsed) && port >= 1 && port <= 65535;
}

std::string lan_join_password_text(const PortJson& state, bool shown) {
    if (!asks_password(state)) {
        return translate("Off: anyone on this network can join");
    }
    // Ten bullets whatever the length, so the row tells nothing of the password.
    return shown ? lan_text_of(state, "passwordText") : std::string("••••••••••");
}

void lan_join_card(float x, float y, float width) {
    lan_open_panel("lnjoincard", x, y, width, kCardHeight, translate("Join This Room"));
    const std::string address = lan_room_address();
    take_address(address);
    code_row();
    address_box(address);
    password_row();
    lan_paragraph(lan_console_live()
                      ? translate("This network only. Everyone playing needs their own copy of Dunmarrow.")
                      : translate("The server is stopped: this address answers again once it starts."),
                  kText, 14);
    ui_close();
}

void lan_paint_join_qr(float x, float y, float w, float h, const PortUiPaint&) {
    draw_fill_rect(x, y, w, h, PortColour{1, 1, 1, 1}, ui_font_size(4));
    const size_t n = card.rows.size();
    // With no symbol the white box stays empty, and the division below is not reached.
    if (n == 0) {
        return;
    }
    // The eight extra modules are the quiet zone, four on each side. A symbol of 21 modules in a
    // box of 170 gets modules of 170 / 29 = 5.86, and its left edge lies (170 - 21 * 5.86) / 2 =
    // 23.4 in, which is four modules.
    const float module = std::min(w, h) / static_cast<float>(n + 8);
    // Squares are drawn at the size rounded up, 6 for a module of 5.86, but placed at the exact
    // pitch. Dark neighbours overlap a little, so no light hairlines open between them.
    const float side   = std::ceil(module);
    const float left   = x + (w - static_cast<float>(n) * module) / 2;
    const float top    = y + (h - static_cast<float>(n) * module) / 2;
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < card.rows[i].size(); ++j) {
            if (card.rows[i][j]) {
                draw_fill_rect(left + static_cast<float>(j) * module, top + static_cast<float>(i) * module,
                               side, side, PortColour{0, 0, 0, 1}, 0);
            }
        }
    }
}
