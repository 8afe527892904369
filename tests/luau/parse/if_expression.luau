local a = if x then 1 else 2
local b = if x then 1 elseif y then 2 else 3
local c = 1 + if x then 1 else 2 + 3
local d = if a then b else if c then d else e
local e = (if x then f else g)(1)
