-- lua51
do
  local x = 1
  do local y = x end
end
