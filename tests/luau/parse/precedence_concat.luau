-- lua51
a = a .. b .. c
b = 1 + 2 .. 3 + 4
c = "x" .. y == z
