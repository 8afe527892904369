for i = 1, 3 do
  if i == 2 then continue end
  f(i)
end
while x do
  continue
end
repeat continue until true
