-- lua51
local x = 1
local x = x + 1
do
  local x = 3
  print(x)
end
print(x)
local function x() return x end
