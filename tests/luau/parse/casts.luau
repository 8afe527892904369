local a = x :: number
local b = (x :: any).y
f(x :: T, y :: U)
local c = 1 + x :: number
local d = x :: A :: B
