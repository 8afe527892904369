-- oracle: lua5.1
-- Call results used at once as operands: in arithmetic, comparisons, concatenation, indexes, method calls on
-- a result and the arguments of other calls, with the locals the calls read being the ones assigned.
local function id(...) return ... end
local function twice(v) return v * 2, v * 3 end
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(20), fib(1) + fib(2) * fib(3) - fib(4))
local x = 5
x = x + twice(x)
print(x, twice(x) + twice(x + 1))
local y = 3
y = id(y) * id(y + 1) - id(y - 1)
print(y)
print(id(2) < id(3), id(4) <= id(3), id("a") .. id("b") .. twice(4))
local t = {10, 20, 30, k = "key"}
print(t[id(2)] + t[id(1) + id(2)], t[id("k")], #id(t))
local Obj = {}
Obj.__index = Obj
function Obj:val() return self.v end
local function make(v) return setmetatable({v = v}, Obj) end
print(make(7):val() + make(8):val(), id(make(9)):val())
print(id(id(id(4)) + twice(id(5))), (twice(6)))
local acc = 0
for i = 1, 10 do acc = acc + fib(i) - id(i) end
print(acc)
local function counter()
    local n = 0
    return function() n = n + 1 return n end
end
local c = counter()
print(c() + c() * c(), -c(), not c())
