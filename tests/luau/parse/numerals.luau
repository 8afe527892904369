local a = 1_000_000
local b = 0x_FF
local c = 0b1010
local d = 0B1_1
local e = 0xffffffffffffffff
local g = 1_0.5_0
