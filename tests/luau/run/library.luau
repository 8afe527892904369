-- The libraries' functions of Luau's own, and the errors the classic library words differently.
print(typeof(1), typeof("s"), typeof({}), typeof(print), typeof(nil))
local parts = ("a,b,,c"):split(",")
print(#parts, parts[1], parts[3] == "", parts[4])
print(#("x y z"):split(" "), #(""):split(","), #("abc"):split(""), ("one--two"):split("--")[2], #("plain"):split())
local t = table.create(3, "v")
print(#t, t[1], t[3], table.find(t, "v"), table.find({1, 2, 3}, 3), table.find({1, 2, 3}, 9), table.find({5, 5}, 5, 2))
local src = {1, 2, x = "y"}
local copy = table.clone(src)
copy[1] = 10
print(src[1], copy[1], copy[2], copy.x, rawequal(src, copy))
table.clear(copy)
print(#copy, copy.x)
local f = table.freeze({1})
print(table.isfrozen(f), table.isfrozen({}), pcall(function() f[1] = 2 end))
print(table.concat(table.move({1, 2, 3, 4, 5}, 2, 4, 1), " "), table.concat(table.move({1, 2, 3}, 1, 3, 3), " "), table.maxn({1, 2, [10] = 3}))
print(math.clamp(5, 1, 3), math.clamp(-1, 0, 2), math.sign(-2), math.sign(0), math.sign(3), math.round(2.5), math.round(-2.5), math.round(0.49))
print(pcall(math.clamp, 1, 3, 2))
print(bit32.countlz(0x00800000), bit32.countrz(0), bit32.byteswap(0xff000000), bit32.band(2 ^ 32), bit32.bor(2 ^ 32 - 1), bit32.bnot(-1), bit32.band(-2))
print(utf8.char(72, 228, 8364, 128512), #utf8.char(128512), utf8.len("häl€"), utf8.len("\xff"), utf8.codepoint("€", 1))
print(utf8.offset("a€b", 3), utf8.offset("a€b", -1), utf8.offset("a€b", 0, 3), utf8.codepoint("a€b", 1, -1))
for at, code in utf8.codes("aé€") do print(at, code) end
print(#utf8.charpattern, string.match("€x", utf8.charpattern) == "€")
print(pcall(utf8.codepoint, "\xff"), pcall(utf8.char, -1))
print(pcall(utf8.offset, "€", 1, 2))
print(pcall(string.format, "%d", "x"))
print(pcall(string.format, "%y", 1))
print(pcall(table.sort, {3, 1, "x"}))
print(pcall(string.gsub, "a", "(a)", "%2"))
print(pcall(string.gsub, "a", "a", "%x"))
print(pcall(string.gsub, "a", "a", function() return {} end))
print(pcall(string.find, "a", "%b"))
print(pcall(string.find, "a", "%fx"))
print(pcall(string.rep, "x", -1), ("ab"):rep(3, ","), math.random(1, 1), math.random(5) <= 5)
print(pcall(string.match, string.rep("a", 300), string.rep("(a)", 33)))
print(pcall(string.match, string.rep("a", 300), string.rep("a?", 300) .. string.rep("a", 300)))
-- Ties keep the one order of the fixed algorithm.
local people = {}
local ages = {31, 25, 31, 40, 25, 25, 31, 18, 40, 25, 31, 18, 50, 25}
for i = 1, #ages do people[i] = {name = "p" .. i, age = ages[i]} end
table.sort(people, function(a, b) return a.age < b.age end)
local names = {}
for i = 1, #people do names[i] = people[i].name end
print(table.concat(names, " "))
print(pcall(string.byte, string.rep("x", 9000), 1, -1))
print(pcall(table.move, {}, -2147483647, 2147483647, 1))
print(pcall(table.move, {1, 2}, 1, 2, 2147483647))
-- One text for every NaN, whatever its sign bit; bases read ASCII's letters.
print(string.format("%f %g %.1f %5.1f", 0 / 0, -(0 / 0), math.huge, -math.huge), tostring(0 / 0), tostring(-(0 / 0)))
print(tonumber("  ff  ", 16), tonumber("Z", 36), tonumber("8", 8), tonumber("-101", 2), tonumber("", 10), string.format("%X", 48879))
