-- __iter and __len, iterating tables directly, and the insertion order of pairs.
local list = setmetatable({items = {"a", "b", "c"}}, {
    __iter = function(self)
        local i = 0
        return function()
            i += 1
            if self.items[i] then
                return i, self.items[i]
            end
            return nil
        end
    end,
    __len = function(self) return #self.items end,
})
for i, v in list do
    print(i, v)
end
print(#list)
local s = 0
for _, v in {10, 20, 30} do
    s += v
end
print(s)
local keys = {}
local d = {x = 1, y = 2, z = 3}
d.w = 4
d.y = nil
d.v = 5
for k in pairs(d) do
    keys[#keys + 1] = k
end
print(table.concat(keys, ","))
local mixed = {"one", "two", [10] = "ten", name = "n", [true] = "yes"}
for k, v in mixed do
    print(k, v)
end
local seen = 0
for k, v in next, {5, 6, 7} do
    seen += v
end
print(seen)
local holes = {1, 2, nil, 4}
print(#holes == 4 or #holes == 2)
for i, v in ipairs({1, 2, nil, 4}) do
    print("ipairs", i, v)
end
