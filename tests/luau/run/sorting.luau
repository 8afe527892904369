-- oracle: lua5.1
-- table.sort: numbers, strings by their bytes, a comparator, and records whose keys tie.
local t = {5, 3, 8, 1, 9, 2, 7, 4, 6, 0, 11, 10}
table.sort(t)
print(table.concat(t, " "))
table.sort(t, function(a, b) return a > b end)
print(table.concat(t, " "))
local w = {"pear", "Apple", "apple", "banana", "Banana", "", "a\0b", "a"}
table.sort(w)
for i = 1, #w do w[i] = string.format("%q", w[i]) end
print(table.concat(w, " "))
local people = {}
local ages = {31, 25, 31, 40, 25, 25, 31, 18, 40, 25, 31, 18, 50, 25}
for i = 1, #ages do people[i] = {name = "p" .. i, age = ages[i]} end
table.sort(people, function(a, b) return a.age < b.age end)
local seen = {}
for i = 1, #people do seen[i] = people[i].age end
print(table.concat(seen, " "))
local big = {}
for i = 1, 200 do big[i] = (i * 7919) % 211 end
table.sort(big)
local ok = true
for i = 2, #big do if big[i - 1] > big[i] then ok = false end end
print(ok, #big, big[1], big[200])
