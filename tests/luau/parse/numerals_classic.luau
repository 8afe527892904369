-- lua51
local a = 1
local b = 1.5
local c = .5
local d = 3.
local e = 1e10
local f = 1E-3
local g = 2e+2
local h = 0x1F
local i = 0XfF
local j = 0x10
