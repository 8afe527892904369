// The campaign screen's frame: the episode cards, the episode panel and the ask box.
#include <algorithm>
#include <cmath>

#include "engine/net/game_settings.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_front_campaign_movies.h"
#include "port/front/port_layout.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/front/port_world.h"

namespace {

// Components run from 0 to 1 with alpha last, so kLine at 0.7 lets some of what lies behind a
// border show through.
const PortColour kWhite  = {1, 1, 1, 1};
const PortColour kAccent = {0.36f, 0.72f, 1, 1};
const PortColour kAlert  = {1, 0.42f, 0.36f, 1};
const PortColour kLine   = {0.3f, 0.45f, 0.6f, 0.7f};
const PortColour kDim    = {0.62f, 0.68f, 0.76f, 1};

// A colour part way from one to another.
PortColour mix(const PortColour& from, const PortColour& to, float t) {
    // At t = 0 the result is from, at 1 it is to, and alpha is blended like the rest: a card
    // background's alpha goes from 0.6 to 0.55, so half way it is 0.575. t is not clamped here;
    // cards() passes a fade already held within 0 to 1.
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// This frame's step of the cards' hover fades: the time since the last frame over a whole fade's time; the
// first frame of a visit steps nothing.
float fade_step(CampaignScreen& s) {
    const uint64_t now  = ui_clock_ms();
    // The times are unsigned, so a clock that went back has to be caught before the subtraction,
    // which would otherwise wrap to a huge step. A frame that took a quarter of kCampaignFadeMs
    // gives 0.25; a very long one gives more than 1, which the clamp in cards() absorbs.
    const float    step = s.fade_clock_ms == 0 || now < s.fade_clock_ms
                              ? 0.0f
                              : static_cast<float>(now - s.fade_clock_ms) / kCampaignFadeMs;
    // Stored even when the step is 0, so that the next call has a time to measure from. A second
    // call in the same frame would measure next to nothing, so one call has to serve all the
    // cards.
    s.fade_clock_ms     = now;
    return step;
}

uint16_t gap(float units) {
    // Child gaps are whole unsigned pixels: the scaled value is rounded to the nearest one, and
    // units must not be negative or the cast would wrap.
    return static_cast<uint16_t>(std::lround(ui_px(units)));
}

// The callers here that set height do so for text that can run over several lines: 1.3 for the
// progress lines, 1.4 for the paragraphs of the panel and the ask box.
void line(const std::string& text, int32_t font, float size, const PortColour& colour, float spacing = 0,
          float height = 0, uint8_t wrap = kUiWrapWords) {
    ui_text(ui_frame_string(text), font, size, spacing, colour, -1, height, wrap);
}

PortUiElement column(const char* name, uint32_t index, float between) {
    PortUiElement e    = ui_decl(name, index);
    e.layout.direction = kUiTopToBottom;
    e.layout.childGap  = gap(between);
    return e;
}

// A bar button of the screen's size: 52 high, 260 wide for the one that plays, 240 for the others.
bool bar_button(const char* name, const char* label, int32_t key, bool primary, bool enabled = true) {
    // The index is fixed at 0, so the name alone tells one button from another. That is why the
    // panel's buttons are cpload2 and cpback2 beside the cards' cpload and cpback.
    PortUiElement e = ui_decl(name, 0);
    e.layout.width  = ui_fixed(ui_px(primary ? 260 : 240));
    e.layout.height = ui_fixed(ui_px(52));
    return ui_button(e, translate(label), key, primary, enabled);
}

const char* state_text(CampaignEntryState s) {
    switch (s) {
        case kCampaignNext:
            return "Next";
        case kCampaignDone:
            return "Done";
        case kCampaignSeen:
            return "Seen";
        // An unseen cinematic and a mission not reached yet both end here, so their rows carry no
        // state word; the detail beside the list explains them instead.
        default:
            return "";
    }
}

std::string progress_line(int32_t row) {
    const CampaignScreen& s     = campaign_screen();
    int32_t               done  = 0;
    int32_t               total = 0;
    for (const CampaignScreenEntry& e : s.lists[row]) {
        // Cinematics are left out of both counts, because they are watched and not completed;
        // counting them would keep a finished episode from ever reading as complete.
        if (!e.cinematic) {
            ++total;
            done += campaign_entry_state(row, e) == kCampaignDone ? 1 : 0;
        }
    }
    std::string text;
    // Without the test of total an episode with no missions would count as complete, since 0 == 0.
    if (total > 0 && done == total) {
        text = translate("Complete \xc2\xb7 every mission replays");
    } else if (done > 0) {
        // campaign_default_entry gives an index into the whole list, cinematics included, so it
        // must not be mixed up with done, which counts missions only. With 4 of 10 missions done
        // the line reads "4 of 10", then the title of that entry.
        const int32_t d = campaign_default_entry(row);
        text            = translate_format("{0} of {1} \xc2\xb7 next: {2}",
                                           {std::to_string(done), std::to_string(total), s.lists[row][d].title});
    } else {
        text = translate_format("{0} missions \xc2\xb7 not started", {std::to_string(total)});
    }
    // Only the names are needed here, so no count is asked for; ask_box() passes a pointer to get
    // the number for its plural. The line added below makes this card's text taller than others,
    // which cards() evens out.
    const std::string story = campaign_story_prerequisites(row, nullptr);
    if (!story.empty()) {
        text += "\n" + translate_format("Story follows {0}", {story});
    }
    return text;
}

void cards() {
    CampaignScreen& s      = campaign_screen();
    // Six episodes bring the expansion's heading, any other count the base one. card_movie_name
    // draws the same border: rows 3 to 5 take their art from the Expcampaign folder.
    const bool      exp    = campaign_count() == 6;
    const float     w      = static_cast<float>(ui_screen_width());
    const float     h      = static_cast<float>(ui_screen_height());
    PortUiElement   head   = column("cphead", 0, 10);
    head                   = ui_floating_decl("cphead", 0, ui_px(58), ui_px(132), 1, 0, 0);
    head.floating.attachTo = kUiAttachRoot;
    head.layout.direction  = kUiTopToBottom;
    head.layout.childGap   = gap(10);
    ui_open(head);
    line(exp ? "ASHEN RIM: CAMPAIGN" : "DUNMARROW: CAMPAIGN", kFontBold, 34, kWhite, 0.04f);
    PortUiElement who   = ui_decl(nullptr, 0);
    who.layout.childGap = gap(12);
    who.layout.alignY   = kUiAlignCentre;
    ui_open(who);
    const char* name = static_cast<const char*>(local_player_name);
    line(translate("Playing as"), kFontText, 17, kDim);
    line(name != nullptr ? name : "", kFontBold, 17, kWhite);
    line(translate("\xc2\xb7 progress is kept in the profile, as the original kept it in the ID"), kFontText,
         17, kDim);
    PortUiElement change = ui_decl("cpprofile", 0);
    change.layout.width  = ui_fixed(ui_px(220));
    change.layout.height = ui_fixed(ui_px(40));
    // The button comes first in the condition because the call also lays it out: with s.ask tested
    // first it would vanish from the screen while the ask box is up. As it stands it stays visible
    // and its hit is dropped.
    if (ui_small_button(change, translate("Change Profile"), 'Y', true) && s.ask < 0) {
        profile_manager_open();
    }
    ui_close();
    ui_close();

    // Taken once before the loop, so that all cards fade by the same step; asked per card, the
    // first would get the whole frame's time and the rest almost none.
    const float   step   = fade_step(s);
    const int32_t count  = campaign_count();
    const float   margin = ui_px(58);
    const float   space  = ui_px(18);
    // The width left after margins and spaces is shared out, but no card grows past 400. At a
    // scale of 1 and a 1920 wide screen, three cards could have 589 each and get 400, while six
    // get about 285.
    const float   card_w = std::min(ui_px(400), (w - 2 * margin - (count - 1) * space) / count);
    const float   card_h = std::max(ui_px(200), h - ui_px(242) - ui_px(150));
    const float   row_w  = count * card_w + (count - 1) * space;
    // Where the cards are capped the row is narrower than the space between the margins and is
    // centred in it: three cards of 400 take 1236 of 1804, so the row starts at 58 + 284 = 342.
    PortUiElement row =
        ui_floating_decl("cprow_cards", 0, margin + (w - 2 * margin - row_w) / 2, ui_px(242), 1, 0, 0);
    row.floating.attachTo = kUiAttachRoot;
    row.layout.childGap   = static_cast<uint16_t>(space);
    ui_open(row);
    for (int32_t r = 0; r < count; ++r) {
        const CampaignEpisode& e       = campaign_episode(r);
        const uint32_t         index   = static_cast<uint32_t>(r);
        // Asked before the card is declared, because its colours and its art depend on the answer.
        // While the ask box is up no card counts as hovered or clicked, so highlights fade out
        // behind it.
        const bool             hovered = ui_pointer_over(ui_id("cpcard", index)) && s.ask < 0;
        if (ui_clicked(ui_id("cpcard", index)) && s.ask < 0) {
            // The loop goes on after a click and the rest of the frame is laid out as usual, so
            // every ui_open still meets its ui_close.
            campaign_choose_episode(r);
        }
        if (hovered) {
            front_world_planet(e.planet, false);
        }
        // The highlight fades in while the pointer is on the card and out after it left; a hover that begins
        // (hovered now, not in the last frame) is where the card's highlight starts over.
        const bool entered = hovered && !s.hovered[r];
        // Has to follow the line above: stored first, the old value would be lost and entered
        // could never be true.
        s.hovered[r]       = hovered;
        float& fade        = s.hover_fade[r];
        // With a step of 0.25 a card lights up fully in four frames, and one left at 0.5 is dark
        // again after two. The fade turns round from where it stands, so brushing over a card
        // causes no jump.
        fade               = std::clamp(fade + (hovered ? step : -step), 0.0f, 1.0f);
        // Called with the fade just updated, so a highlight still fading out goes on playing, and
        // one entered at fade 0 is stepped because hovered is true.
        card_frame(r, hovered, entered, fade);
        PortUiElement card  = column("cpcard", index, 8);
        card.layout.width   = ui_fixed(card_w);
        card.layout.height  = ui_fixed(card_h);
        card.layout.padding = ui_padding(24, 24, 22, 24);
        card.backgroundColour =
            ui_colour(mix(PortColour{0, 0.03f, 0.08f, 0.6f}, PortColour{0, 0.12f, 0.25f, 0.55f}, fade));
        card.border = ui_border(mix(kLine, kAccent, fade), 2, 2, 2, 2);
        ui_open(card);
        line(std::to_string(r + 1), kFontBold, 20, kAccent);
        PortUiElement art = ui_decl("cpart", index);
        // The art grows both ways and so takes whatever height the text below leaves; taller text
        // on one card therefore makes the art smaller on all of them.
        art.layout.width  = ui_grow();
        art.layout.height = ui_grow();
        art.border        = ui_border(kLine, 1, 1, 1, 1);
        art.customData    = ui_custom_paint(&draw_card_art, {}, fade, index);
        ui_open(art);
        ui_close();
        // Every card's text is as tall as the tallest of the last frame, so that the art boxes above them
        // are of one size; the body inside is measured for the next frame.
        PortUiElement text = column("cptext", index, 0);
        text.layout.width  = ui_grow();
        text.layout.height = PortUiSizing{s.text_height, 0, kUiSizeFit};
        ui_open(text);
        // Two columns are needed: the outer one has the shared minimum height, the inner one keeps
        // its natural height. If the outer one were measured, its minimum would feed back into the
        // measure and the texts could grow but never shrink again.
        PortUiElement body = column("cptextbody", index, 6);
        body.layout.width  = ui_grow();
        ui_open(body);
        line(ui_upper(translate(e.name)), kFontBold, 17, kDim, 0.08f);
        line(translate(e.title), kFontBold, 30, kWhite);
        line(std::string(translate(e.race_name)) + " \xc2\xb7 " + translate(e.place), kFontText, 17, kDim);
        std::string marks;
        for (const CampaignScreenEntry& entry : s.lists[r]) {
            if (!entry.cinematic) {
                const CampaignEntryState st = campaign_entry_state(r, entry);
                // One mark per mission in list order, with one kind for done, one for the next and
                // one for all other states. Five missions with two done and the third next give
                // two done marks, one next mark and two plain ones.
                marks += st == kCampaignDone   ? "\xe2\x97\x8f"
                         : st == kCampaignNext ? "\xe2\x97\x89"
                                               : "\xe2\x97\x8b";
            }
        }
        line(marks, kFontText, 15, kAccent, 0, 0, kUiWrapWords);
        line(progress_line(r), kFontText, 15, kDim, 0, 1.3f);
        ui_close();
        ui_close();
        ui_close();
    }
    ui_close();
    float tallest = 0;
    for (int32_t r = 0; r < count; ++r) {
        const PortLayoutElementData d = ui_element_box(ui_id("cptextbody", static_cast<uint32_t>(r)));
        // A card whose box is not found adds nothing, and if none is found the height becomes 0,
        // so each text just fits itself. Bodies of 120, 140 and 120 give every card a minimum of
        // 140 in the next frame.
        tallest                       = d.found ? std::max(tallest, d.box.h) : tallest;
    }
    s.text_height = tallest;

    PortUiElement bar     = ui_floating_decl("cpbar", 0, margin, h - ui_px(112), 1, 0, 0);
    bar.floating.attachTo = kUiAttachRoot;
    bar.layout.childGap   = gap(18);
    bar.layout.alignY     = kUiAlignCentre;
    ui_open(bar);
    const bool load_hit = bar_button("cpload", "Load Game", 'L', false);
    const bool back_hit = bar_button("cpback", "Back", 'B', false);
    line(translate("Play Custom and Load Replay, which the original kept on this screen, are Skirmish and "
                   "Replays in the bar."),
         kFontText, 15, kDim);
    ui_close();
    // The bar is laid out as usual under the ask box, but its hits go no further than this. The
    // hits were kept in variables so that nothing is acted on before the layout is closed.
    if (s.ask >= 0) {
        return;
    }
    if (load_hit) {
        campaign_open_load_dialog();
    } else if (back_hit) {
        s.result = 18;
        s.next   = 0;
    }
}

void list_row(int32_t row, int32_t i) {
    CampaignScreen&            s       = campaign_screen();
    const CampaignScreenEntry& entry   = s.lists[row][static_cast<size_t>(i)];
    const uint32_t             index   = static_cast<uint32_t>(i);
    const bool                 chosen  = i == s.chosen;
    const bool                 hovered = ui_pointer_over(ui_id("cprow", index));
    if (ui_clicked(ui_id("cprow", index)) && s.ask < 0) {
        s.chosen = i;
        // The message belonged to an attempt with the row chosen before. A click on a row only
        // selects it; starting is left to the play button in the footer.
        s.error.clear();
    }
    const CampaignEntryState st = campaign_entry_state(row, entry);
    PortUiElement            r  = ui_decl("cprow", index);
    r.layout.width              = ui_grow();
    // panel() works out its scroll offset from the same height of 50, so both must change together
    // or the chosen row drifts out of sight.
    r.layout.height             = ui_fixed(ui_px(50));
    r.layout.padding            = ui_padding(18, 18, 0, 0);
    r.layout.childGap           = gap(14);
    r.layout.alignY             = kUiAlignCentre;
    r.border                    = ui_border(chosen ? kAccent : kLine, chosen ? 3 : 0, 0, 0, 1);
    if (chosen) {
        r.backgroundColour = ui_colour({0, 0.27f, 0.55f, 0.35f});
    } else if (hovered) {
        r.backgroundColour = ui_colour({0, 0.2f, 0.4f, 0.2f});
    }
    ui_open(r);
    PortUiElement cell = ui_decl(nullptr, 0);
    cell.layout.width  = ui_fixed(ui_px(34));
    ui_open(cell);
    line(entry.label.empty() ? "\xc2\xb7" : entry.label, kFontBold, 17, kDim, 0, 0, kUiWrapNever);
    ui_close();
    PortUiElement title = ui_decl(nullptr, 0);
    title.layout.width  = ui_grow();
    ui_open(title);
    // The title may not wrap, because the row's height is fixed and a second line would not fit. A
    // mission not reached yet is dimmed, but reads in full white while it is chosen or hovered.
    line(entry.title, kFontText, 18, st == kCampaignBeyond && !chosen && !hovered ? kDim : kWhite, 0, 0,
         kUiWrapNever);
    ui_close();
    if (entry.tutorial || entry.cinematic) {
        line(translate(entry.tutorial ? "Tutorial" : "Cinematic"), kFontText, 14, kDim, 0, 0, kUiWrapNever);
    }
    line(translate(state_text(st)), kFontBold, 15, st == kCampaignNext ? kAccent : kDim, 0, 0, kUiWrapNever);
    ui_close();
}

void panel() {
    CampaignScreen&        s   = campaign_screen();
    // campaign_layout() comes here only with an episode of 0 or more, so row is used as an index
    // without a test.
    const int32_t          row = s.episode;
    const CampaignEpisode& e   = campaign_episode(row);
    const float            w   = static_cast<float>(ui_screen_width());
    const float            h   = static_cast<float>(ui_screen_height());
    PortUiElement          p   = ui_floating_decl("cppanel", 0, ui_px(58), ui_px(132), 1, 0, 0);
    p.floating.attachTo        = kUiAttachRoot;
    p.layout.direction         = kUiTopToBottom;
    p.layout.width             = ui_fixed(w - 2 * ui_px(58));
    p.layout.height            = ui_fixed(std::max(ui_px(300), h - ui_px(132) - ui_px(78)));
    p.layout.padding           = ui_padding(40, 40, 26, 30);
    p.layout.childGap          = gap(18);
    ui_open(p);
    // the head
    PortUiElement head = ui_decl(nullptr, 0);
    head.layout.width  = ui_grow();
    ui_open(head);
    PortUiElement names = column(nullptr, 0, 6);
    names.layout.width  = ui_grow();
    ui_open(names);
    line(ui_upper(translate(e.name)) + " \xc2\xb7 " + translate(e.race_name), kFontBold, 16, kDim, 0.08f);
    line(translate(e.title), kFontBold, 32, kWhite);
    ui_close();
    // The episode to switch to, or -1 for none. The switch waits until the end, because row, e and
    // the list of this episode are read all the way down.
    int32_t go = -1;
    if (row > 0) {
        PortUiElement prev = ui_decl("cpprev", 0);
        prev.layout.width  = ui_fixed(ui_px(200));
        prev.layout.height = ui_fixed(ui_px(40));
        if (ui_small_button(
                prev,
                ui_frame_string(std::string("\xe2\x80\xb9 ") + translate(campaign_episode(row - 1).name)), 0,
                true)) {
            go = row - 1;
        }
    }
    if (row + 1 < campaign_count()) {
        PortUiElement next = ui_decl("cpnext", 0);
        next.layout.width  = ui_fixed(ui_px(200));
        next.layout.height = ui_fixed(ui_px(40));
        if (ui_small_button(
                next,
                ui_frame_string(std::string(translate(campaign_episode(row + 1).name)) + " \xe2\x80\xba"), 0,
                true)) {
            go = row + 1;
        }
    }
    ui_close();
    // the body
    PortUiElement body   = ui_decl(nullptr, 0);
    body.layout.width    = ui_grow();
    body.layout.height   = ui_grow();
    body.layout.childGap = gap(24);
    ui_open(body);
    PortUiElement list    = column("cplist", 0, 0);
    list.layout.width     = ui_fixed(ui_px(700));
    list.layout.height    = ui_grow();
    list.backgroundColour = ui_colour({0, 0.05f, 0.1f, 0.7f});
    list.border           = ui_border(kLine, 2, 2, 2, 2);
    ui_open(list);
    int32_t done = 0, total = 0;
    // Counted the same way as in progress_line, without cinematics, so the panel and the card
    // agree on the numbers.
    for (const CampaignScreenEntry& entry : s.lists[row]) {
        if (!entry.cinematic) {
            ++total;
            done += campaign_entry_state(row, entry) == kCampaignDone ? 1 : 0;
        }
    }
    PortUiElement lhead   = ui_decl(nullptr, 0);
    lhead.layout.width    = ui_grow();
    lhead.layout.padding  = ui_padding(18, 18, 14, 10);
    lhead.layout.childGap = gap(14);
    ui_open(lhead);
    line(translate("MISSIONS"), kFontBold, 18, kWhite, 0.05f);
    line(translate_format("{0} of {1} done", {std::to_string(done), std::to_string(total)}), kFontText, 16,
         kDim);
    ui_close();
    // The rows scroll so that the chosen one stays in sight: a long episode's list is taller than the panel
    // of a small window.
    const float   panel_h  = std::max(ui_px(300), h - ui_px(132) - ui_px(78));
    const float   room     = panel_h - ui_px(26 + 30 + 18 + 80 + 50);
    const float   row_h    = ui_px(50);
    PortUiElement rows     = column("cprows", 0, 0);
    rows.layout.width      = ui_grow();
    rows.layout.height     = ui_grow();
    rows.clip.vertical     = true;
    // The list moves up just far enough to put the chosen row at the bottom of the room. At a
    // scale of 1 and a height of 1080 the room is 870 - 204 = 666: row 12 ends at 650 and needs no
    // offset, row 13 ends at 700 and moves the list up by 34. With nothing chosen (-1) the offset
    // is 0.
    rows.clip.childOffsetY = -std::max(0.0f, (s.chosen + 1) * row_h - std::max(row_h, room));
    ui_open(rows);
    for (int32_t i = 0; i < static_cast<int32_t>(s.lists[row].size()); ++i) {
        list_row(row, i);
    }
    ui_close();
    ui_close();
    // the detail
    PortUiElement detail    = column("cpdetail", 0, 12);
    detail.layout.width     = ui_grow();
    detail.layout.height    = ui_grow();
    detail.layout.padding   = ui_padding(30, 30, 28, 28);
    detail.backgroundColour = ui_colour({0, 0.05f, 0.1f, 0.7f});
    detail.border           = ui_border(kLine, 2, 2, 2, 2);
    ui_open(detail);
    const bool         has = s.chosen >= 0 && s.chosen < static_cast<int32_t>(s.lists[row].size());
    // Also the state when no valid row is chosen: the detail stays empty, and the footer shows
    // "Play Mission" switched off.
    CampaignEntryState st  = kCampaignBeyond;
    if (has) {
        const CampaignScreenEntry& entry = s.lists[row][static_cast<size_t>(s.chosen)];
        st                               = campaign_entry_state(row, entry);
        line(entry.cinematic  ? translate("CINEMATIC")
             : entry.tutorial ? translate("TUTORIAL")
                              : translate_format("MISSION {0}", {entry.label}),
             kFontBold, 17, kDim, 0.08f);
        line(entry.title, kFontBold, 34, kWhite);
        line(std::string(translate(e.race_name)) + " \xc2\xb7 " + translate(e.place), kFontText, 17, kDim);
        const char* name = static_cast<const char*>(local_player_name);
        if (st == kCampaignUnseen) {
            line(translate("Not seen yet: it plays on the way into the mission after it."), kFontText, 17,
                 kWhite, 0, 1.4f);
        } else if (st == kCampaignSeen) {
            line(translate("Seen on the way into the mission after it. Watch it again, then come back here."),
                 kFontText, 17, kWhite, 0, 1.4f);
        } else if (st == kCampaignNext) {
            line(translate_format("Next in {0}'s campaign.", {name != nullptr ? name : ""}), kFontText, 17,
                 kAccent, 0, 1.4f);
        } else if (st == kCampaignBeyond) {
            line(translate(
                     "Not reached yet. The original lists only the missions up to the furthest reached."),
                 kFontText, 17, kWhite, 0, 1.4f);
        } else {
            line(translate("Done. Playing it again keeps your place in the campaign."), kFontText, 17, kWhite,
                 0, 1.4f);
        }
        ui_spacer();
        line(translate(entry.cinematic ? "Escape ends it."
                                       : "The briefing, the mission and the score screen after it are the "
                                         "original's."),
             kFontText, 15, kDim);
    }
    ui_close();
    ui_close();
    ui_close();
    // the footer
    PortUiElement foot     = ui_floating_decl("cpfoot", 0, ui_px(58), h - ui_px(70), 1, 0, 0);
    foot.floating.attachTo = kUiAttachRoot;
    foot.layout.childGap   = gap(18);
    foot.layout.alignY     = kUiAlignCentre;
    ui_open(foot);
    const char* play_label = st == kCampaignUnseen ? "Watch"
                             : st == kCampaignSeen ? "Watch Again"
                             : st == kCampaignDone ? "Play Again"
                                                   : "Play Mission";
    const bool  play_hit =
        bar_button("cpplay", play_label, 'P', true, has && st != kCampaignUnseen && st != kCampaignBeyond);
    const bool load_hit = bar_button("cpload2", "Load Game", 'L', false);
    const bool back_hit = bar_button("cpback2", "Back", 'B', false);
    if (!s.error.empty()) {
        line(s.error, kFontText, 15, kAlert);
    }
    ui_close();
    // Like the cards' bar, the panel drops its hits while the ask box is up. Both have a play
    // button on 'P', and without this return one press could count for both.
    if (s.ask >= 0) {
        return;
    }
    if (go >= 0) {
        campaign_choose_episode(go);
    } else if (play_hit) {
        campaign_start_mission();
    } else if (load_hit) {
        campaign_open_load_dialog();
    } else if (back_hit) {
        // Goes back one level only: with no episode open the next campaign_layout() shows the
        // cards. The screen's result is left alone, unlike Back on the cards, which sets it.
        s.episode = -1;
        s.error.clear();
    }
}

void ask_box() {
    CampaignScreen& s       = campaign_screen();
    const int32_t   row     = s.ask;
    // Covers the whole screen at layer 50, above the 1 given to the cards, the panel and the bars,
    // and centres the box inside it.
    PortUiElement   shade   = ui_floating_decl("cpshade", 0, 0, 0, 50, 0, 0);
    shade.floating.attachTo = kUiAttachRoot;
    shade.layout.width      = ui_fixed(static_cast<float>(ui_screen_width()));
    shade.layout.height     = ui_fixed(static_cast<float>(ui_screen_height()));
    shade.layout.alignX     = kUiAlignCentre;
    shade.layout.alignY     = kUiAlignCentre;
    shade.backgroundColour  = ui_colour({0, 0, 0, 0.55f});
    ui_open(shade);
    PortUiElement box    = column("cpask", 0, 18);
    box.layout.width     = ui_fixed(ui_px(820));
    box.layout.padding   = ui_padding(48, 48, 40, 40);
    box.backgroundColour = ui_colour({0.02f, 0.06f, 0.12f, 0.97f});
    box.border           = ui_border(kLine, 2, 2, 2, 2);
    ui_open(box);
    int32_t           count = 0;
    // Has to run before the text below is built, since it also fills count: 1 picks the "is not
    // finished" sentence, 2 or more the one with "are".
    const std::string story = campaign_story_prerequisites(row, &count);
    const char*       name  = static_cast<const char*>(local_player_name);
    line(ui_upper(translate_format("{0} comes later in the story", {translate(campaign_episode(row).name)})),
         kFontBold, 22, kWhite, 0.04f);
    line(translate_plural(
             "Its story follows {0}, which is not finished in {1}'s campaign. You can play it now "
             "anyway, as the original lets you.",
             "Its story follows {0}, which are not finished in {1}'s campaign. You can play it now "
             "anyway, as the original lets you.",
             count, {story, name != nullptr ? name : ""}),
         kFontText, 18, kDim, 0, 1.4f);
    PortUiElement buttons   = ui_decl(nullptr, 0);
    buttons.layout.childGap = gap(18);
    ui_open(buttons);
    const bool play_hit = bar_button("cpaskplay", "Play It Now", 'P', true);
    const bool no_hit   = bar_button("cpaskcancel", "Cancel", 'C', false);
    ui_close();
    ui_close();
    ui_close();
    if (play_hit) {
        // Opens the episode directly and not through campaign_choose_episode, which the cards and
        // the panel use. Cancel drops just the question, so the screen underneath stays as it was.
        campaign_open_episode(row);
    } else if (no_hit) {
        s.ask = -1;
    }
}

}  // namespace

void campaign_layout() {
    // Read before the layout runs, so an episode opened or left by a click in this frame is shown
    // from the next call on.
    if (campaign_screen().episode >= 0) {
        panel();
    } else {
        cards();
    }
    // Read again after the layout and drawn last, so a question raised by a click just now appears
    // in the same frame, on top of what was laid out.
    if (campaign_screen().ask >= 0) {
        ask_box();
    }
}
