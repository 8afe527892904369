-- oracle: lua5.1
-- Varargs: counting, passing on, adjusting to the places that take them.
local function count(...) return select("#", ...) end
print(count(), count(nil), count(1, nil, 3))
local function pass(...) return ... end
print(pass(1, 2, 3))
local function first(a, ...) return a, select(2, ...) end
print(first(1, 2, 3))
local t = {pass(4, 5, 6)}
print(#t, t[3])
local function sum(...)
    local s = 0
    for _, v in ipairs({...}) do s = s + v end
    return s
end
print(sum(1, 2, 3, 4))
print((pass(7, 8)))
local function two(...)
    local a, b = ...
    return a, b
end
print(two(9))
print(select(-1, 1, 2, 3))
print(pass(), "after")
print(pass(1, 2), pass(3, 4))
local packed = {n = select("#", pass(nil, nil)), pass(nil, 5)}
print(packed.n, packed[2])
