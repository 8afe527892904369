function f<T, U...>(a: T, ...: U...): (T, U...)
  return a, ...
end
local function g<T>(x: T): T return x end
local h = function<T>(x: T): T return x end
