-- oracle: lua5.1
-- Closures share their upvalues; a loop's locals are fresh at each pass.
local function counter()
    local n = 0
    return function()
        n = n + 1
        return n
    end
end
local a, b = counter(), counter()
print(a(), a(), b(), a())
local fns = {}
for i = 1, 3 do
    fns[i] = function() return i end
end
print(fns[1](), fns[2](), fns[3]())
local shared = {}
do
    local x = 10
    shared.get = function() return x end
    shared.set = function(v) x = v end
end
shared.set(42)
print(shared.get())
local function fib(n)
    if n < 2 then return n end
    return fib(n - 1) + fib(n - 2)
end
print(fib(20))
local ws = {}
local j = 0
while j < 3 do
    j = j + 1
    local k = j * 10
    ws[j] = function() return k end
end
print(ws[1](), ws[2](), ws[3]())
local function outer()
    local v = "outer"
    local function middle()
        local function inner() return v end
        return inner
    end
    return middle()
end
print(outer()())
local t = {}
function t.method(self, y) return self.base + y end
t.base = 5
print(t:method(2), t.method(t, 3))
local obj = {name = "box"}
function obj:greet(greeting) return greeting .. ", " .. self.name end
print(obj:greet("hi"))
