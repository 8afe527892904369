// What the game asks of the countdown that holds a skirmish before its first frame. The countdown is the
// front end's (port/front/port_intro.h), which the game never names: it calls this table, which the
// program's start defines with the countdown's routines (each entry carries the routine's own name), so a
// missing entry fails the link.
//
// The game only asks: whether a pass of its loop is held (no simulation step, no scrolling, while the
// window's messages are still pumped and the screen still drawn and presented). The countdown itself never
// changes the game: its clock is the motion clock's, and the seconds it held come off only the results'
// clock of real seconds.
#pragma once

struct GameIntroCalls {
    // Once per game, after its set-up and before the wait for every player's first turn.
    void (*intro_arm)();
    // Early in every pass of the game loop; true while the game is held.
    bool (*intro_frame)();
};
extern const GameIntroCalls game_intro_calls;
