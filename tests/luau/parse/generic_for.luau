-- lua51
for k, v in pairs(t) do f(k, v) end
for k, v in next, t, nil do f(k) end
for line in lines do f(line) end
