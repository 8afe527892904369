-- lua51
if a then
  f()
elseif b then
  g()
elseif c then
else
  h()
end
if x then end
