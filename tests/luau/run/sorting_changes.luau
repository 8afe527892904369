-- table.sort when the entries live in the hash part, and when the comparator changes, grows, freezes the
-- table or fails part way; the comparisons' count pins the order they are made in.
local function show(t, n)
    local parts = {}
    for i = 1, n do parts[i] = tostring(t[i]) end
    return table.concat(parts, " ")
end
local h = {}
for i = 20, 1, -1 do h[i] = (i * 37) % 23 end
table.sort(h)
print(show(h, 20))
local m = {}
for i = 1, 12 do m[i] = (i * 5) % 13 end
for i = 30, 13, -1 do m[i] = (i * 11) % 31 end
table.sort(m, function(a, b) return a > b end)
print(show(m, 30))
local count = 0
local c = {}
for i = 1, 40 do c[i] = (i * 17) % 41 end
table.sort(c, function(a, b) count = count + 1 return a < b end)
print(count, show(c, 40))
local g = {}
for i = 1, 30 do g[i] = (i * 7) % 31 end
local grown = 0
table.sort(g, function(a, b)
    if grown < 40 then
        grown = grown + 1
        g[30 + grown] = 1000 + grown
    end
    return a < b
end)
print(show(g, 30), g[31], g[70], #g)
local w = {}
for i = 1, 30 do w[i] = (i * 13) % 31 end
local writes = 0
table.sort(w, function(a, b)
    writes = writes + 1
    if writes == 25 then w[30] = -1 end
    return a < b
end)
print(show(w, 30))
local f = {}
for i = 1, 30 do f[i] = (i * 3) % 31 end
local calls = 0
print(pcall(table.sort, f, function(a, b)
    calls = calls + 1
    if calls == 50 then table.freeze(f) end
    return a < b
end))
print(calls, table.isfrozen(f), show(f, 30))
local e = {}
for i = 1, 30 do e[i] = i end
print(pcall(table.sort, e, function(a, b) if a == 17 or b == 17 then error("seventeen") end return a > b end))
print(pcall(table.sort, {5, 1, 4, 2, 3, 9, 8, 7, 6, 0}, function(a, b) return true end))
