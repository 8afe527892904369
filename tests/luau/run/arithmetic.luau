-- Edge values of the number operators, and the number texts.
print(1 / 0, -1 / 0, 0 / 0 ~= 0 / 0)
print(-0, 0 * -1, 1 / -0)
print(7 % 3, -7 % 3, 7 % -3, -7 % -3, 5.5 % 2)
print(7 // 2, -7 // 2, 7 // -2, 7.5 // 2, -0.5 // 1)
print(2 ^ 10, 2 ^ -2, 2 ^ 0.5 > 1.414 and 2 ^ 0.5 < 1.4143, (-8) ^ (1 / 3) ~= (-8) ^ (1 / 3))
print(1e15, 1e16, 123456789012, 0.1, 1 / 3, -2.5e-7)
print(5 % 0 ~= 5 % 0, 5 // 0, -5 // 0)
print("10" + 1, "0x10" * 2, 10 / 4, 3 - 5.5)
print(9 ^ 0.5, 100 ^ 1.5, 16 ^ 0.25, 8 ^ (1 / 3), 1e10 ^ 0.5, 1 ^ (1 / 0), 1.5 ^ 1e300, 0.5 ^ -1.5 > 2.828)
print(2 ^ 53 + 1 == 2 ^ 53, math.huge == 1 / 0, -math.huge)
local x = 3
x += 2; x -= 1; x *= 3; x /= 2; x //= 1; x %= 4; x ^= 2
print(x)
print(tonumber("  12  "), tonumber("1e2"), tonumber("abc"), tonumber("ff", 16), tonumber(""), tonumber("inf"))
print(math.floor(-3.5), math.ceil(-3.5), math.abs(-2), math.max(3, 9, 1), math.min(3, 9, 1))
