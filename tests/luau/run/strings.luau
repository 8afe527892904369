-- oracle: lua5.1
-- Strings compare by their bytes; the string functions and concatenation.
print("a" < "b", "abc" < "abd", "Z" < "a", "" < "a", "a\0b" < "a\0c", "ab" < "a", "a" <= "a")
print(#"hello", string.rep("x", 3), string.sub("hello", 2, -2), string.upper("abc"), string.lower("ABC"))
print(("x"):rep(2), ("abc"):sub(-1), ("abc"):len())
print("con" .. "cat" .. 1 .. 2)
print(string.byte("A"), string.char(72, 105), string.reverse("abc"))
print(string.format("%5d|%-5s|%x|%q|%s", 42, "ab", 255, 'a"b', tostring(true)))
print(#"\0\0\0", "a\tb", "line1\nline2")
