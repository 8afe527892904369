-- Method calls and field writes on objects with metatables: a class table, a class with a base class, an
-- __index function, a field that shadows a method, a missing method, and __newindex only for missing fields.
local Base = {}
Base.__index = Base
function Base:name() return "base " .. self.tag end
function Base:kind() return "base kind" end
local Derived = setmetatable({}, Base)
Derived.__index = Derived
function Derived:kind() return "derived kind" end
local d = setmetatable({tag = "d"}, Derived)
print(d:kind(), d:name())
local shadow = setmetatable({tag = "s"}, Derived)
shadow.kind = function(self) return "own kind " .. self.tag end
print(shadow:kind(), shadow:name())
local asked = {}
local lazy = setmetatable({}, {__index = function(t, key)
    asked[#asked + 1] = key
    return function(self, v) return key .. ":" .. tostring(v) end
end})
print(lazy:first(1), lazy:second(2), table.concat(asked, " "))
local noindex = setmetatable({}, {__add = function() return 0 end})
print(pcall(function() return noindex:missing() end))
print(pcall(function() return d:missing() end))
local stringIndex = setmetatable({}, {__index = "not a table"})
print(pcall(function() return stringIndex:len() end))
local writes = {}
local Guarded = {}
Guarded.__index = Guarded
Guarded.__newindex = function(t, key, value)
    writes[#writes + 1] = key
    rawset(t, key, value * 10)
end
local g = setmetatable({}, Guarded)
g.count = 1
g.count = g.count + 1
g.other = 5
g.other = g.other + 1
print(g.count, g.other, table.concat(writes, " "))
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({n = 0}, Counter) end
function Counter:add(v) self.n = self.n + v end
local c = Counter.new()
for i = 1, 100 do c:add(i) end
print(c.n, rawget(c, "add") == nil)
local frozen = table.freeze(setmetatable({n = 1}, Counter))
print(pcall(function() frozen.n = 2 end))
print(pcall(function() frozen:add(1) end))
print(frozen.n)
