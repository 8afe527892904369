-- lua51
-- a line comment
local a = 1 -- after code
--[[ a long
comment ]] local b = 2
--[==[ with ]] inside ]==]
local c = 3
