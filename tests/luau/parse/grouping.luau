-- lua51
local a = (f())
local b = (x)
local c = ((1))
