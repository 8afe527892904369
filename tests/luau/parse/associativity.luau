-- lua51
a = x < y < z
b = p and q and r
c = p or q or r
d = 2 ^ 3 ^ 4 ^ 5
e = s .. t .. u .. v
f = 1 - 2 + 3
g = 8 % 3 * 2
h = a == b ~= c
i = not - # x
