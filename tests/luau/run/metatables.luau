-- Metamethods: indexing, calling, arithmetic, concatenation, comparison and length.
local Vec = {}
Vec.__index = Vec
local function vec(x, y) return setmetatable({x = x, y = y}, Vec) end
function Vec.__add(a, b) return vec(a.x + b.x, a.y + b.y) end
function Vec.__sub(a, b) return vec(a.x - b.x, a.y - b.y) end
function Vec.__mul(a, k) return vec(a.x * k, a.y * k) end
function Vec.__div(a, k) return vec(a.x / k, a.y / k) end
function Vec.__idiv(a, k) return vec(a.x // k, a.y // k) end
function Vec.__mod(a, k) return vec(a.x % k, a.y % k) end
function Vec.__pow(a, k) return vec(a.x ^ k, a.y ^ k) end
function Vec.__unm(a) return vec(-a.x, -a.y) end
function Vec.__eq(a, b) return a.x == b.x and a.y == b.y end
function Vec.__lt(a, b) return a.x < b.x end
function Vec.__le(a, b) return a.x <= b.x end
function Vec.__len(a) return 2 end
function Vec.__concat(a, b)
    local function text(v) return type(v) == "table" and ("(" .. v.x .. "," .. v.y .. ")") or tostring(v) end
    return text(a) .. text(b)
end
function Vec.__tostring(a) return "vec" .. a.x .. ":" .. a.y end
function Vec:length2() return self.x * self.x + self.y * self.y end
local a, b = vec(1, 2), vec(3, 4)
print(tostring(a + b), tostring(b - a), tostring(a * 3), tostring(b / 2), tostring(b // 2))
print(tostring(b % 2), tostring(a ^ 2), tostring(-a), #a, a:length2())
print(a == vec(1, 2), a ~= b, a < b, b <= a, a > b, a >= vec(1, 0))
print(a .. "!", "v=" .. a, a .. b)
local defaults = setmetatable({}, {__index = function(t, k) return k .. "?" end})
print(defaults.anything, defaults[1])
local log = {}
local proxy = setmetatable({}, {__newindex = function(t, k, v) rawset(t, k, v * 2); log[#log + 1] = k end})
proxy.a = 1
proxy.a = 5
print(proxy.a, #log)
local callable = setmetatable({}, {__call = function(self, x, y) return x + y end})
print(callable(2, 3), pcall(callable, 4, 5))
local chain = setmetatable({}, {__index = setmetatable({mid = "m"}, {__index = {deep = "d"}})})
print(chain.mid, chain.deep, chain.none)
print(rawget(chain, "mid"), rawequal(a, a), rawequal(a, vec(1, 2)), rawlen({1, 2}))
local mt = {}
local t = setmetatable({}, mt)
print(getmetatable(t) == mt, getmetatable("x").__index == string)
