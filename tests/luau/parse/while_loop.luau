-- lua51
while i < 10 do
  i = i + 1
  if i == 5 then break end
end
