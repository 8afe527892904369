// Hallucinations, mind control, feedback, and the area freeze and stun.
//
// A hallucination is a harmless copy of a unit that dies at the first touch of any timed state; mind control
// takes a unit over; feedback turns a caster's energy into damage; the freeze makes units invincible but
// helpless and the stun stops organic units and kills hallucinations where a projectile lands.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr uint16_t kHallucinationButtons = 244;
inline constexpr uint16_t kHallucinationLife    = 1350;
inline constexpr uint8_t  kFreezeSteps          = 131;
inline constexpr uint8_t  kStunSteps            = 22;

CUnit* create_hallucination(CUnit* model, int player);
void   make_hallucination(CUnit* unit);
// make_hallucination_from_map: a map placed the unit as a hallucination: it keeps its completion and hit
// points, dies when its time runs out or a timed state touches it, and so do the children inside a hangar.
void make_hallucination_from_map(CUnit* unit);
// secondary_hallucination_watch: secondary order 149: any timed state on a hallucination kills it.
void secondary_hallucination_watch(CUnit* unit);

void order_hallucinate(CUnit* unit);
void order_mind_control(CUnit* unit);
void order_feedback(CUnit* unit);

void freeze_hit_unit(CUnit* unit, CUnit* source);
void stun_hit_unit(CUnit* unit, CUnit* source);
// reapply_freeze: a frozen unit that changed form or took another's states shows and keeps its freeze.
void reapply_freeze(CUnit* unit);
