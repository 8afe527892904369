for k, v in t do
  f(k, v)
end
