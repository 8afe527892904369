-- lua51
a = x or y and z
b = x and y or z
c = x < y == true
d = a ~= b
e = a <= b, a >= b, a > b
