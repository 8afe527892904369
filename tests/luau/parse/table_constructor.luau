-- lua51
local t = {}
local u = {1, 2, 3,}
local v = {a = 1; b = 2}
local w = {[1] = "x", ["k"] = y, z}
local n = {{}, {{}}, f()}
local m = {...}
