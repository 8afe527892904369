-- lua51
local a, b, c = nil, true, false
local d = {nil, true, false}
if not nil then end
