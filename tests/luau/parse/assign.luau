-- lua51
a = 1
a, b.c, d[1] = 1, 2, 3
x, y = y, x
