-- lua51
x = a.b.c
y = a["b"]
z = a[1][2]
w = a.b[c].d
v = f().x
