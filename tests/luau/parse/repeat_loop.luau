-- lua51
repeat
  local done = step()
until done
