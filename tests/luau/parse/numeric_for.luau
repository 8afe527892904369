-- lua51
for i = 1, 10 do f(i) end
for j = 10, 1, -1 do f(j) end
