-- lua51
local a
local b, c = 1, 2
local d = f()
local e, g = ...
