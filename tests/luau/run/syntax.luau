-- continue, if-expressions, interpolated strings and compound assignment.
for i = 1, 6 do
    if i % 2 == 0 then
        continue
    end
    print(i)
end
local n = 0
repeat
    n += 1
    if n == 2 then
        continue
    end
until n >= 3
print(n)
local x = 5
print(if x > 3 then "big" elseif x > 1 then "mid" else "small")
print(if x > 9 then "big" elseif x > 1 then "mid" else "small")
print(if false then 1 else nil)
local name = "world"
print(`hello {name}! {1 + 2} {nil} {true} {x // 2}`)
print(`{x}{x}`, `plain`, `{"a" .. "b"}`)
local obj = setmetatable({}, {__tostring = function() return "OBJ" end})
print(`<{obj}>`, tostring(obj))
local s = "a"
s ..= "b"
s ..= 1
print(s)
local t = {v = 1}
t.v += 10
t["v"] *= 2
print(t.v)
local i = 0
while true do
    i += 1
    if i > 3 then break end
end
print(i)
for k = 10, 1, -3 do
    io = k
end
print(io)
for k = 1, 0 do
    print("never")
end
for k = 1, 3, 0.5 do
    i = k
end
print(i)
local a, b, c = 1, 2
print(a, b, c)
a, b = b, a
print(a, b)
local function f() return 1, 2, 3 end
local p, q, r, u = f()
print(p, q, r, u)
local list = {f(), f()}
print(#list)
