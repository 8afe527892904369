-- oracle: lua5.1
-- string.format's conversions, the same text on every machine.
print(string.format("%5.2f|%-8.3f|%e|%.3e|%E", 3.14159, 2.5, 12345.678, 0.00012, 1.5))
print(string.format("%g %g %g %g %g %g %.3g", 100000, 1e20, 0.0001, 1/3, 123456789, 1e-5, 2/3))
print(string.format("%d %5d %-5d| %05d %+d %.3d %d", 7, -42, 3, 42, 5, 7, -0))
print(string.format("%x %X %o %5x %-4x|", 255, 3054, 8, 255, 10))
print(string.format("%q", "line\nnext\0zero\t\"q\"\\ \r"))
print(string.format("%s %10s %-10s| %.2s %s", "abc", "right", "left", "truncate", 12))
print(string.format("%c%c%c", 76, 117, 97), string.format("%%"), string.format("%3s|", "a"))
print(string.format("%.0f %.1f %.10f", 2.5, 0.05, 1/3))
print(string.format("%f %f", 1e15, -1e-7))
