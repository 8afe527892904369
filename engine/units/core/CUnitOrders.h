// The order queue: a unit does its current order (`order_id` with its target) and keeps the orders that
// follow in a queue of records from the engine-wide order pool (motion/COrder.h).
//
// Status bits 0x1000 (the current order cannot be interrupted) and 0x2000 (an animation holds the unit)
// together lock the queue: while either is set only a Die order at the head may start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "motion/COrder.h"

struct CUnit;

inline constexpr uint16_t kOrderDie          = 0;
inline constexpr uint16_t kOrderNothing      = 23;
inline constexpr uint16_t kOrderComputerIdle = 156;
inline constexpr uint16_t kNoTargetType      = 228;

// set_unit_order...: makes an order current at once (target fields, state 0), touching nothing else.
void set_unit_order(CUnit* unit, int order);
void set_unit_order_at_unit(CUnit* unit, int order, CUnit* target);
void set_unit_order_at_point(CUnit* unit, int order, int32_t x, int32_t y);
void set_unit_order_with_type_at_point(CUnit* unit, int order, int type, int32_t x, int32_t y);

// order_target_of: the 16-byte target of an order at a unit (its sprite position) or at a point.
OrderTarget order_target_at_unit(CUnit* target);
OrderTarget order_target_at_point(int32_t x, int32_t y);

void order_unit(CUnit* unit, int order);
void order_unit_at_unit(CUnit* unit, int order, CUnit* target);
void order_unit_at_point(CUnit* unit, int order, int32_t x, int32_t y);
void order_unit_with_target(CUnit* unit, int order, const OrderTarget& target);
void order_unit_with_type_at_point(CUnit* unit, int order, int type, int32_t x, int32_t y);

void queue_unit_order(CUnit* unit, int order, const OrderTarget& target, int target_type, bool drop);
void queue_unit_order_plain(CUnit* unit, int order, bool drop);
void queue_unit_order_at_point(CUnit* unit, int order, int32_t x, int32_t y, bool drop);
void queue_unit_order_at_unit(CUnit* unit, int order, CUnit* target, bool drop);
void queue_unit_order_with_target(CUnit* unit, int order, const OrderTarget& target, bool drop);

void order_unit_at_point_queued(CUnit* unit, bool queued, int order, int type, int32_t x, int32_t y);
void order_unit_at_unit_queued(CUnit* unit, bool queued, int order, CUnit* target);
void order_unit_by_kind_queued(CUnit* unit, int kind, bool queued, int order, CUnit* target, int type,
                               int32_t x, int32_t y, const OrderTarget& value);
void append_order_by_kind(CUnit* unit, int kind, int order, CUnit* target, int type, int32_t x, int32_t y,
                          const OrderTarget& value);

// Placing entries; null `entry` places at the end (after) or does nothing (before).
void queue_order_after_entry(CUnit* unit, int order, const OrderTarget& target, int type, COrder* entry);
void queue_order_before(CUnit* unit, int order, const OrderTarget& target, int type, COrder* entry);
void push_order_front(CUnit* unit, int order);
void push_order_front_at_unit(CUnit* unit, int order, CUnit* target);
void push_order_front_with_target(CUnit* unit, int order, const OrderTarget& target, int type);
void push_order_front_at_point(CUnit* unit, int order, int32_t x, int32_t y);

// order_queue_append: links a taken record at the end of the unit's queue and counts it.
void order_queue_append(CUnit* unit, COrder* entry);
void clear_order_queue(CUnit* unit);
void remove_queued_order(CUnit* unit, int order);
void remove_first_queued_order(CUnit* unit);
void remove_queue_entry(CUnit* unit, COrder* entry);

void start_next_order(CUnit* unit);
// unit_idle_order: the order a unit goes back to with nothing left to do: the computer's idle order for a
// unit its computer player has taken up (a town's worker or building, a soldier), which steps it on in
// the computer's plans; else its type's own.
int  unit_idle_order(const CUnit* unit);
void unit_return_to_idle(CUnit* unit);
void unit_return_to_idle_at(CUnit* unit, int32_t x, int32_t y);
void end_uninterruptible_order(CUnit* unit);
void release_order_lock(CUnit* unit);
void unit_script_resume(CUnit* unit);

int  first_queued_order(const CUnit* unit);
bool unit_can_take_orders(const CUnit* unit);
bool unit_order_locked(const CUnit* unit);
bool building_constructing_unfinished(const CUnit* unit);

void unit_set_secondary_order(CUnit* unit, int order);
void unit_force_secondary_order(CUnit* unit, int order);
void play_subunit_animation(CUnit* unit, int animation);

// check_order_target_type, check_order_target_unit: whether an order may be given at a type or a unit;
// false with the status text to show (0 for none) in *text.
bool check_order_target_type(const CUnit* unit, int order, int type, int* text);
bool check_order_target_unit(const CUnit* unit, int order, const CUnit* target, int* text);

// order_is_interruptible, order_has_icon: the orders.dat columns, false for an order outside the table.
bool order_is_interruptible(int order);

bool order_has_icon(int order);

// An order's handler, as the unit step's order table holds it (units/orders/CUnitStep.cpp).
using UnitOrderHandler = void (*)(CUnit* unit);
