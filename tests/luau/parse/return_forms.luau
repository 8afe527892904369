-- lua51
local function a() return end
local function b() return 1, 2 end
local function c() return; end
return a, b, c
