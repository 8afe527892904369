-- lua51
local f = function(a, b) return a end
local g = function(...) return ... end
local h = function() end
call(function(x) return x end)
