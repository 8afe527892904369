-- lua51
a = not a == b
b = not not a
c = #t + 1
d = -a * b
