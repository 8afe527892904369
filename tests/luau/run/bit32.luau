-- The bit32 library over 32-bit unsigned values.
print(bit32.band(0xff, 0x0f), bit32.bor(0xf0, 0x0f), bit32.bxor(0xff, 0x0f), bit32.bnot(0))
print(bit32.lshift(1, 31), bit32.lshift(1, 32), bit32.rshift(0x80000000, 31), bit32.rshift(1, -3))
print(bit32.arshift(0x80000000, 4), bit32.arshift(0x80000000, 40), bit32.arshift(0x40000000, 4))
print(bit32.lrotate(0x80000001, 1), bit32.rrotate(1, 1), bit32.lrotate(0x12345678, 36) == bit32.lrotate(0x12345678, 4))
print(bit32.extract(0xabcd, 4, 8), bit32.replace(0, 0xff, 8, 4), bit32.btest(1, 2), bit32.btest(3, 2))
print(bit32.countlz(1), bit32.countrz(8), bit32.countlz(0), bit32.byteswap(0x01020304))
print(bit32.band(-1), bit32.bor(2 ^ 32 + 5), bit32.band(1.9), bit32.band(0 / 0))
print(pcall(bit32.extract, 1, 30, 4))
