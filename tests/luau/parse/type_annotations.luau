local a: number = 1
local b: string?, c: {number} = nil, {}
local function f(x: number, y: string?, ...: any): boolean
  return true
end
local function g(): (number, string) return 1, "" end
local function h(): ...number return 1 end
for i: number = 1, 2 do end
for k: string, v: number in t do end
