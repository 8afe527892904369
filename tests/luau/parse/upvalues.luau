-- lua51
local top = 1
local function outer(p)
  local mid = p
  local function inner()
    mid = top + p
    return glob
  end
  return inner
end
