-- oracle: lua5.1
-- Calls: missing parameters and the registers an earlier call left behind start nil, results adjust to the
-- places that take them, calls in return position pass every result on, and an upvalue stays the same
-- variable while recursion grows and moves the stack under it.
local function busy(a, b, c, d, e)
    local x, y, z = a, b, c
    return x, y, z, d, e
end
local function few(a, b, c, d)
    return a, b, c, d
end
local function locals(a)
    local x, y
    return a, x, y
end
busy(1, 2, 3, 4, 5)
print(few(1))
print(few())
busy("a", "b", "c", "d", "e")
print(few(1, 2, 3, 4, 5, 6))
busy(true, true, true, true, true)
print(locals(7))
local function none() end
local function three() return 1, 2, 3 end
local a, b, c, d = three()
print(a, b, c, d)
local e, f = none()
print(e, f)
print((three()))
print(three(), three())
local t = {three(), three()}
print(#t, t[4])
print(select("#", none()), select("#", three()), select("#", (three())), select("#", three(), nil))
local function chain(n, ...)
    if n == 0 then return ... end
    return chain(n - 1, ...)
end
print(chain(100, "x", nil, 3))
print(select("#", chain(50, nil, nil)))
local function down(n)
    if n == 0 then return "done", n end
    return down(n - 1)
end
print(down(5000))
local function sum(n)
    if n == 0 then return 0 end
    return n + sum(n - 1)
end
print(sum(10000), sum(3))
local function keeper()
    local count = 0
    local function bump(k)
        count = count + k
        return count
    end
    local function deep(n)
        if n == 0 then return bump(1) end
        local v = deep(n - 1)
        return v
    end
    local grown = deep(12000)
    count = count + 10
    local seen = bump(5)
    return grown, seen, count
end
print(keeper())
local function spread(n, ...)
    if n == 0 then return select("#", ...), ... end
    return spread(n - 1, n, ...)
end
print(spread(5))
local r = {pcall(spread, 3)}
print(#r, r[1], r[2], r[5])
