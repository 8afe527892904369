-- Frozen tables refuse every write, through the operators and the raw functions.
local t = table.freeze({a = 1, inner = {}})
print(table.isfrozen(t), pcall(function() t.a = 2 end))
print(pcall(function() t.b = 2 end))
print(pcall(rawset, t, "c", 3))
print(pcall(table.insert, t, 1))
print(pcall(setmetatable, t, {}))
t.inner.x = 1
print(t.a, t.inner.x, t.b)
local locked = setmetatable({}, {__metatable = "locked"})
print(getmetatable(locked), pcall(setmetatable, locked, {}))
