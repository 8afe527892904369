// Our Luau against the language and library reference: small programs grouped by area, each beside the
// output Luau gives it. Every program runs in a fresh state with the six libraries, so the rows are
// independent of one another and of their order.
#include <string>

#include <gtest/gtest.h>

#include "tests/luau/vm_support.h"

namespace {

struct Program {
    const char* area;
    const char* name;
    const char* source;
    const char* expected;  // what it prints; an error that ends it would be its last line
};

const Program kPrograms[] = {
    {"assignment", "a target's key is read before the stores",
     R"~(local a, b = 1, {}
a, b[a] = 43, -1
print(b[1], b[43], a)
)~",
     R"~(-1	nil	43
)~"},
    {"assignment", "a swap through an index that is itself assigned",
     R"~(local t = {10, 20, 30}
local i = 1
i, t[i] = 2, 99
print(i, t[1], t[2])
local j = 1
t[j], j = 5, 3
print(t[1], j)
)~",
     R"~(2	99	20
5	3
)~"},
    {"assignment", "a target's table is read before the stores",
     R"~(local a = {name = 'old'}
local old = a
a, a.name = {name = 'new'}, 'changed'
print(old.name, a.name)
)~",
     R"~(changed	new
)~"},
    {"assignment", "values are all evaluated first, extra values dropped and missing ones nil",
     R"~(local x, y = 1, 2
x, y = y, x
print(x, y)
local p, q, r = 1
print(p, q, r)
local m, n = (function() return 1, 2, 3 end)()
print(m, n)
)~",
     R"~(2	1
1	nil	nil
1	2
)~"},
    {"loops", "numeric texts in a numeric for",
     R"~(for i = '10', '1', '-4' do io = i print(i, type(i)) end
for i = ' 0x10 ', 17 do print(i) end
for i = 1, '2.5', '0.5' do print(i) end
)~",
     R"~(10	number
6	number
2	number
16
17
1
1.5
2
2.5
)~"},
    {"loops", "a numeric for refuses what is no number",
     R"~(print(pcall(function() for i = 'x', 2 do end end))
print(pcall(function() for i = 1, {} do end end))
print(pcall(function() for i = 1, 2, '1e' do end end))
)~",
     R"~(false	case:1: invalid 'for' initial value (number expected, got string)
false	case:2: invalid 'for' limit (number expected, got table)
false	case:3: invalid 'for' step (number expected, got string)
)~"},
    {"loops", "the loop's variable is a copy and the limits are read once",
     R"~(local n = 3
for i = 1, n do n = 10 i = i * 100 io = i end
print(n)
local c = 0 for i = 3, 1 do c += 1 end print(c)
for i = 1, 0, -1 do print('down', i) end
)~",
     R"~(10
0
down	1
down	0
)~"},
    {"number text", "shortest round-trip digits, fixed or exponent form",
     R"~(for _, x in ipairs({3.0517578125e-05, 1e15, 1e16, 2^53, 2^53 + 2, 1e20, 1e21, 0.1, 0.1 + 0.2, 1/3, -1.5e-10, 1e-5, 1e-6, 1e-7, 1e100, 5e-324, 1.7976931348623157e308, 123456.789, -2^63, 12.5}) do print(tostring(x)) end
)~",
     R"~(0.000030517578125
1000000000000000
10000000000000000
9007199254740992
9007199254740994
100000000000000000000
1e+21
0.1
0.30000000000000004
0.3333333333333333
-1.5e-10
0.00001
0.000001
1e-07
1e+100
5e-324
1.7976931348623157e+308
123456.789
-9223372036854776000
12.5
)~"},
    {"number text", "zero's sign, infinities, nan, and the same text from format, concatenation and print",
     R"~(print(0, -0, 1/0, -1/0, 0/0 ~= 0/0)
print(string.format('%s|%s|%s', 2^53, 3.0517578125e-05, -0))
print(1e15 .. '', `{1e21}`, tostring(-0.0))
print(tonumber(tostring(0.1 + 0.2)) == 0.1 + 0.2, tonumber('1e21') == 1e21)
)~",
     R"~(0	-0	inf	-inf	true
9007199254740992|0.000030517578125|-0
1000000000000000	1e+21	-0
true	true
)~"},
    {"number text", "reading numbers: out of range, hexadecimal fractions and exponents, names",
     R"~(print(tonumber('1e400'), tonumber('-1e400'), tonumber('1e-400'), '1e400' + 0, tonumber(('9'):rep(400)), tonumber('0.' .. ('0'):rep(400) .. '1'))
print(tonumber('0x1p4'), tonumber('0x1.8'), tonumber('-0x10'), tonumber('0xA.8p1'), tonumber('0x1p-2000'), tonumber('0x1p2000'), tonumber('0x.8'))
print(tonumber('0x'), tonumber('0x-1'), tonumber('0x 1'), tonumber('0xg'), tonumber('1e'), tonumber('--1'), tonumber('+5'), tonumber('.5e1'), tonumber('.'), tonumber('5e+2'))
print(tonumber('inf'), tonumber('-Infinity'), tonumber('INF'), tonumber('nan') ~= tonumber('nan'), tonumber('infinit'), tonumber('nanx'), ' inf ' + 1)
print(tonumber(('1'):rep(30) .. 'e-330'), tonumber('123456789e-9999999999'), tonumber('0.0e99999'), tonumber('4e-324'))
)~",
     R"~(inf	-inf	0	inf	inf	0
16	1.5	-16	21	0	inf	0.5
nil	nil	nil	nil	nil	nil	5	5	nil	500
inf	-inf	inf	true	nil	nil	inf
1.1111111111111111e-301	0	0	5e-324
)~"},
    {"base", "collectgarbage, gcinfo, getfenv, setfenv and loadstring",
     R"~(print(collectgarbage(), collectgarbage('collect'), type(collectgarbage('count')), collectgarbage('count') > 0)
print(pcall(collectgarbage, 'step'))
print(math.type == nil, type(gcinfo()), gcinfo() >= 0)
print(getfenv() == _G, getfenv(0) == _G, getfenv(print) == _G, getfenv(1) == _G)
print(pcall(getfenv, -1))
print(pcall(getfenv, 100))
print(setfenv(print, _G) == print, pcall(setfenv, 1, {}))
print(pcall(setfenv, 1))
local f = loadstring('local a, b = ... return a * b, select("#", ...)')
print(f(6, 7))
print(loadstring('return +'))
print(pcall(loadstring('error("inside")', '=chunk')))
print(pcall(loadstring))
)~",
     R"~(0	0	number	true
false	collectgarbage must be called with 'count' or 'collect'
true	number	true
true	true	true	true
false	invalid argument #1 to 'getfenv' (level must be non-negative)
false	invalid argument #1 to 'getfenv' (invalid level)
true	false	'setfenv' cannot change environment of given object
false	missing argument #2 to 'setfenv' (table expected)
42	2
nil	[string "return +"]:1: Expected identifier when parsing expression, got '+'
false	chunk:1: inside
false	missing argument #1 to 'loadstring' (string expected)
)~"},
    {"base", "newproxy's userdata: identity, its own metatable and its errors",
     R"~(local a, b = newproxy(), newproxy(true)
print(type(a), typeof(b), getmetatable(a), type(getmetatable(b)), a == a, a == b, getmetatable(b) ~= getmetatable(newproxy(true)))
local mt = getmetatable(b)
mt.__index = function(_, k) return k .. '!' end
mt.__tostring = function() return 'proxy' end
mt.__type = 'Thing'
mt.__len = function() return 7 end
mt.__call = function(_, x) return x * 2 end
print(b.hello, tostring(b), typeof(b), type(b), #b, b(21))
local c = newproxy(true)
mt.__eq = function() return true end
getmetatable(c).__eq = mt.__eq
print(b == c, b == a, rawequal(b, c))
local t = {[a] = 1, [b] = 2} print(t[a], t[b])
print(tostring(a):match('^userdata: 0x%x+$') ~= nil, tostring(a) ~= tostring(newproxy()))
mt.__metatable = 'locked' print(getmetatable(b))
print(pcall(function() return a.x end))
print(pcall(function() a.x = 1 end))
print(pcall(function() return a + 1 end))
print(pcall(function() return #a end))
print(pcall(newproxy, 1))
print(pcall(setmetatable, a, {}))
local keep = newproxy(true) getmetatable(keep).tag = 'kept'
local held = {} for i = 1, 3000 do local p = newproxy(true) getmetatable(p).v = i if i % 1000 == 0 then held[p] = i end end
collectgarbage('collect')
local sum = 0 for p, i in pairs(held) do sum += getmetatable(p).v - i end
print(getmetatable(keep).tag, type(keep), sum)
)~",
     R"~(userdata	userdata	nil	table	true	false	true
hello!	proxy	Thing	userdata	7	42
true	false	false
1	2
true	true
locked
false	case:17: attempt to index userdata with 'x'
false	case:18: attempt to index userdata with 'x'
false	case:19: attempt to perform arithmetic (add) on userdata and number
false	case:20: attempt to get length of a userdata value
false	invalid argument #1 to 'newproxy' (nil or boolean expected, got number)
false	invalid argument #1 to 'setmetatable' (table expected, got userdata)
kept	userdata	0
)~"},
    {"base", "assert, select, tonumber, tostring, rawlen and type errors",
     R"~(print(pcall(assert))
print(pcall(assert, false))
print(pcall(assert, nil, 'why'))
print(select('#', assert(1, 2, 3)))
print(pcall(select, 0))
print(select(-1, 'a', 'b'))
print(tonumber('z', 36), tonumber('  0x1F  '), tonumber('1e1'), tonumber(''), tonumber('0x'), tonumber('inf'))
print(pcall(tonumber, '10', 1))
print(pcall(tostring))
print(pcall(type))
print(rawlen({1, 2}), rawlen('abc'), pcall(rawlen, 5))
print(pcall(setmetatable, 1, {}))
print(pcall(ipairs))
)~",
     R"~(false	missing argument #1
false	assertion failed!
false	why
3
false	invalid argument #1 to 'select' (index out of range)
b
35	31	10	nil	nil	inf
false	invalid argument #2 to 'tonumber' (base out of range)
false	missing argument #1
false	missing argument #1
2	3	false	invalid argument #1 to 'rawlen' (table or string expected)
false	invalid argument #1 to 'setmetatable' (table expected, got number)
false	missing argument #1 to 'ipairs' (table expected)
)~"},
    {"base", "raw access, next, pairs, xpcall, unpack, error and the metatable guard",
     R"~(print(pcall(rawget, 1, 1))
print(pcall(rawget, {}))
print(pcall(rawset, {}, nil, 1))
print(pcall(rawset, {}, 0/0, 1))
print(pcall(rawset, {}, 1))
print(pcall(rawequal, 1))
print(pcall(next, {}, 'nokey'))
print(pcall(next, 1))
print(pcall(pairs, nil))
print(pcall(xpcall, print))
print(pcall(xpcall, error, 1))
print(xpcall(function(...) return select('#', ...), ... end, print, 1, 2))
print(xpcall(error, function(m) return 'handled ' .. m end, 'x'))
print(pcall(unpack, 1))
print(pcall(tostring, setmetatable({}, {__tostring = function() return 1 end})))
print(rawget(setmetatable({}, {__index = function() return 1 end}), 'x'), rawset({}, 'a', 1).a, rawequal(1, 1.0))
print(pcall(error))
print(pcall(error, 'm', 2))
print(select('#', unpack({1, 2, 3}, 2)), unpack({1, 2, 3}, 2, 3))
print(pcall(select, 'x'))
local t = setmetatable({}, {__metatable = false}) print(getmetatable(t), pcall(setmetatable, t, {}))
print(pcall(setmetatable, {}))
)~",
     R"~(false	invalid argument #1 to 'rawget' (table expected, got number)
false	missing argument #2
false	table index is nil
false	table index is NaN
false	missing argument #3
false	missing argument #2
false	invalid key to 'next'
false	invalid argument #1 to 'next' (table expected, got number)
false	invalid argument #1 to 'pairs' (table expected, got nil)
false	missing argument #2 to 'xpcall' (function expected)
false	invalid argument #2 to 'xpcall' (function expected, got number)
true	2	1	2
false	handled x
false	invalid argument #1 to 'unpack' (table expected, got number)
false	'__tostring' must return a string
nil	1	true
false	nil
false	case:18: m
2	2	3
false	invalid argument #1 to 'select' (number expected, got string)
false	false	cannot change a protected metatable
false	missing argument #2 to 'setmetatable' (nil or table expected)
)~"},
    {"table", "getn, foreach and foreachi",
     R"~(print(table.getn({1, 2, 3}), table.getn({}))
print(table.foreachi({'a', 'b', 'c'}, function(i, v) print(i, v) if v == 'b' then return 'stopped at ' .. i end end))
local keys = {}
print(table.foreach({x = 1, y = 2}, function(k, v) keys[#keys + 1] = k .. '=' .. v end))
table.sort(keys) print(table.concat(keys, ' '))
print(pcall(table.foreach, {}, 1))
print(pcall(table.foreachi, nil, print))
print(pcall(table.getn))
)~",
     R"~(3	0
1	a
2	b
stopped at 2

x=1 y=2
false	invalid argument #2 to 'foreach' (function expected, got number)
false	invalid argument #1 to 'foreachi' (table expected, got nil)
false	missing argument #1 to 'getn' (table expected)
)~"},
    {"table", "sort: a comparator that fails or is no order, collections while it runs, metamethods",
     R"~(local t = {} for i = 1, 50 do t[i] = (i * 37) % 50 end
print(pcall(table.sort, t, function(a, b) return true end))
print(pcall(table.sort, {5, 2, 8, 1}, function(a, b) error('cmp', 0) end))
local s = {} for i = 1, 300 do s[i] = string.rep('k', 50) .. ((i * 7919) % 300) end
table.sort(s, function(a, b) collectgarbage() return a < b end)
local ok = true for i = 2, #s do ok = ok and s[i - 1] <= s[i] end print(ok, #s, s[1], s[300])
local V = {__lt = function(a, b) return a.v < b.v end}
local w = {} for i = 1, 30 do w[i] = setmetatable({v = (i * 13) % 30}, V) end
table.sort(w) print(w[1].v, w[15].v, w[30].v)
print(pcall(table.sort, table.freeze({3, 2, 1})))
print(pcall(table.sort, {1, 2}, 5))
)~",
     R"~(false	invalid order function for sorting
false	cmp
true	300	kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk0	kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk99
0	14	29
false	attempt to modify a readonly table
false	invalid argument #2 to 'sort' (function expected, got number)
)~"},
    {"table", "the rest of the library and its errors",
     R"~(local t = {1, 2, 3}
table.insert(t, 4) table.insert(t, 1, 0)
print(table.concat(t, ','), table.remove(t), table.remove(t, 1), table.concat(t, ','))
print(table.unpack({1, 2, 3}, 2), select('#', table.unpack({}, 1, 3)))
local p = table.pack(1, nil, 3) print(p.n, p[3])
print(table.find({5, 6, 7}, 7), table.find({5, 6, 7}, 6, 3), table.maxn({[1] = 1, [7.5] = 2}))
local c = table.create(3, 'v') print(#c, c[3])
local f = table.freeze({1}) print(table.isfrozen(f), pcall(table.insert, f, 2))
local m = table.move({1, 2, 3}, 1, 3, 2) print(table.concat(m, ','))
local k = table.clone({a = 1}) table.clear(t) print(k.a, #t)
print(pcall(table.insert, {}, 1, 2, 3))
print(pcall(table.insert, {}, 5, 2))
print(pcall(table.concat, {1, {}, 3}))
print(pcall(table.create, -1))
)~",
     R"~(0,1,2,3,4	4	0	1,2,3
2	3
3	3
3	nil	7.5
3	v
true	false	attempt to modify a readonly table
1,1,2,3
1	0
false	wrong number of arguments to 'insert'
false	invalid argument #2 to 'insert' (position out of bounds)
false	invalid value (at index 2) in table for 'concat'
false	invalid argument #1 to 'create' (size out of range)
)~"},
    {"string", "pack, unpack and packsize",
     R"~(local s = string.pack('<i4 >I2 b B h s1 z d f', -2, 258, -1, 255, -300, 'ab', 'cd', 0.5, 0.25)
print(#s, s:byte(1, 6))
print(string.unpack('<i4 >I2 b B h s1 z d f', s))
print(string.packsize('i4i8'), string.packsize('!8i1i8'), string.packsize('<d b x i2'), string.packsize('c10'))
print(string.unpack('>I3', '\1\2\3'), string.unpack('<i3', '\255\255\255'))
print(string.unpack('z', 'hello\0rest'), string.unpack('B', 'AB', 2), string.unpack('c2', 'xyz'))
print(string.pack('>I16', 1):byte(1, -1))
print(string.pack('!4 b i4', 1, 2):byte(1, -1))
)~",
     R"~(28	254	255	255	255	1	2
-2	258	-1	255	-300	ab	cd	0.5	0.25	29
12	16	12	10
66051	-1	4
hello	66	xy	3
0	0	0	0	0	0	0	0	0	0	0	0	0	0	0	1
1	0	0	0	2	0	0	0
)~"},
    {"string", "pack errors",
     R"~(print(pcall(string.pack, 'i17', 1))
print(pcall(string.pack, 'i2', 40000))
print(pcall(string.pack, 'B', -1))
print(pcall(string.pack, 'y', 1))
print(pcall(string.pack, 'c2', 'abc'))
print(pcall(string.pack, 'z', 'a\0b'))
print(pcall(string.pack, 'i4'))
print(pcall(string.unpack, 'i4', 'ab'))
print(pcall(string.unpack, 'z', 'abc'))
print(pcall(string.unpack, 'i4', 'abcd', 9))
print(pcall(string.packsize, 's'))
print(pcall(string.pack, 'Xi4'))
print(pcall(string.pack, '!3 i4', 1))
)~",
     R"~(false	integral size (17) out of limits [1,16]
false	invalid argument #2 to 'pack' (integer overflow)
false	invalid argument #2 to 'pack' (unsigned overflow)
false	invalid format option 'y'
false	invalid argument #2 to 'pack' (string longer than given size)
false	invalid argument #2 to 'pack' (string contains zeros)
false	missing argument #2 to 'pack' (number expected)
false	invalid argument #2 to 'unpack' (data string too short)
false	invalid argument #2 to 'unpack' (unfinished string for format 'z')
false	invalid argument #3 to 'unpack' (initial position out of string)
false	invalid argument #1 to 'packsize' (variable-length format)
true	
false	format asks for alignment not power of 2
)~"},
    {"string", "rep, format's %s and the other functions",
     R"~(print(('ab'):rep(3), ('x'):rep(0), ('x'):rep(-1), ('ab'):rep(2, ','))
print(string.format('%s %s %s %q', 1e15, 0.1, {1} ~= nil, 'a\nb'))
print(string.format('%5.1f|%-3d|%x|%X|%o|%e|%g|%c|%%', 3.14159, 7, 255, 255, 8, 12345.678, 0.0001, 65))
print(('hello'):sub(2, -2), ('abc'):upper(), ('ABC'):lower(), ('abc'):reverse(), ('abc'):len(), ('abc'):byte(-1))
print(string.char(72, 105), ('a,b,,c'):split(',')[3] == '', #('a,b,,c'):split(','))
print(('x=1, y=2'):gsub('(%w+)=(%w+)', '%2=%1'))
print(('key = value'):match('(%w+)%s*=%s*(%w+)'), ('abc'):find('b', 1, true))
for w in ('one two'):gmatch('%a+') do io = w print(w) end
print(pcall(string.char, 256))
print(pcall(string.format, '%d', 'x'))
print(pcall(string.rep))
)~",
     R"~(ababab			abab
1000000000000000 0.1 true "a\
b"
  3.1|7  |ff|FF|10|1.234568e+04|0.0001|A|%
ell	ABC	abc	cba	3	99
Hi	true	4
1=x, 2=y	2
key	2	2
one
two
false	invalid argument #1 to 'char' (value out of range)
false	invalid argument #2 to 'format' (number expected, got string)
false	missing argument #1 to 'rep' (string expected)
)~"},
    {"string", "format's items: flags, width and precision, %*, and the errors of a form",
     R"~(print(string.format('%-5d|%05.1f|%.3s|%5.2s|%%|%-+5d|% d|%08d|%+06.1f', 3, 2.25, 'abcdef', 'xyz', 4, 5, -5, 2.5))
print(string.format('%#x|%#X|%#o|%#x|%.4x|%#8x|%-#8x|%#08x|%x', 255, 255, 8, 0, 10, 255, 255, 255, 4294967295))
print(string.format('%*-%*|%*', 1.5, 'x', nil), string.format('%99d', 1):len(), string.format('%.99f', 0.5):len())
print(pcall(string.format, '%d'))
print(pcall(string.format, '%s'))
print(pcall(string.format, '%0100d', 1))
print(pcall(string.format, '%.100f', 1))
print(pcall(string.format, '%------d', 1))
print(pcall(string.format, '%z', 1))
print(pcall(string.format, '%5*', 1))
print(pcall(string.format, '%*'))
print(pcall(string.format, '%d', 'x'))
)~",
     R"~(3    |002.2|abc|   xy|%|+4   | 5|-0000005|+002.5
0xff|0XFF|010|0|000a|    0xff|0xff    |0x0000ff|ffffffff
1.5-x|nil	99	101
false	missing argument #2
false	missing argument #2
false	invalid format (width or precision too long)
false	invalid format (width or precision too long)
false	invalid format (repeated flags)
false	invalid option '%z' to 'format'
false	'%*' does not take a form
false	missing argument #2
false	invalid argument #2 to 'format' (number expected, got string)
)~"},
    {"bit32", "every function",
     R"~(print(bit32.band(0xF0, 0x3C), bit32.bor(1, 2, 4), bit32.bxor(5, 3), bit32.bnot(0), bit32.btest(2, 3))
print(bit32.lshift(1, 31), bit32.rshift(-1, 28), bit32.arshift(-16, 2), bit32.lrotate(0x80000001, 1), bit32.rrotate(1, 1))
print(bit32.extract(0xABCD, 4, 8), bit32.replace(0, 0xF, 8, 4), bit32.countlz(1), bit32.countrz(8), bit32.byteswap(0x01020304))
print(bit32.band(), bit32.lshift(1, 32), bit32.rshift(1, -1))
print(pcall(bit32.extract, 1, 40))
print(pcall(bit32.extract, 1, 0, 0))
print(pcall(bit32.band, 'x'))
)~",
     R"~(48	7	6	4294967295	true
2147483648	15	4294967292	3	2147483648
188	3840	31	3	67305985
4294967295	0	2
false	trying to access non-existent bits
false	invalid argument #3 to 'extract' (width must be positive)
false	invalid argument #1 to 'band' (number expected, got string)
)~"},
    {"utf8", "every function and its errors",
     R"~(print(utf8.char(72, 0xE9, 0x20AC, 0x1F600):byte(1, -1))
print(utf8.len('h\u{E9}\u{20AC}'), utf8.len('a\xFFb'), utf8.len('abc', 2), utf8.len('', 1))
print(utf8.codepoint('h\u{E9}\u{20AC}', 1, -1))
print(utf8.offset('a\u{20AC}b', 3), utf8.offset('a\u{20AC}b', -1), utf8.offset('abc', 0, 2))
for p, c in utf8.codes('a\u{E9}') do print(p, c) end
print(#utf8.charpattern, ('\u{E9}x'):match(utf8.charpattern))
print(pcall(utf8.codepoint, 'abc', 5))
print(pcall(utf8.codepoint, '\xFF'))
print(pcall(utf8.len, 'abc', 5))
print(pcall(utf8.offset, 'a\u{20AC}b', 1, 3))
print(pcall(function() for p, c in utf8.codes('a\xFFb') do end end))
print(pcall(utf8.char, 0x110000))
print(pcall(utf8.char, 'x'))
)~",
     R"~(72	195	169	226	130	172	240	159	152	128
3	nil	2	0
104	233	8364
5	5	2
1	97
2	233
14	é
false	invalid argument #3 to 'codepoint' (out of range)
false	invalid UTF-8 code
false	invalid argument #2 to 'len' (initial position out of string)
false	initial position is a continuation byte
false	case:11: invalid UTF-8 code
false	invalid argument #1 to 'char' (value out of range)
false	invalid argument #1 to 'char' (number expected, got string)
)~"},
    {"math", "deg, rad, noise, map, lerp and the tests of a number",
     R"~(print(math.deg(math.pi), math.rad(180) == math.pi, math.deg(0), math.rad(-90))
print(math.noise(1, 2, 3), math.noise(0), math.noise(-4, 7))
local a = math.noise(0.5, 0.25, 0.75)
print(a == math.noise(0.5, 0.25, 0.75), a > -1 and a < 1, a ~= 0, math.noise(0.5) ~= math.noise(0.6))
print(math.map(5, 0, 10, 100, 200), math.lerp(1, 3, 0.5), math.lerp(1, 3, 1))
print(math.isnan(0/0), math.isnan(1), math.isinf(-1/0), math.isfinite(1/0), math.isfinite(2))
print(pcall(math.deg))
print(pcall(math.noise, 'x'))
)~",
     R"~(180	true	0	-1.5707963267948966
0	0	0
true	true	true	true
150	2	3
true	false	true	false	true
false	missing argument #1 to 'deg' (number expected)
false	invalid argument #1 to 'noise' (number expected, got string)
)~"},
    {"math", "the rest of the library",
     R"~(print(math.abs(-2), math.floor(-1.5), math.ceil(1.2), math.sqrt(16), math.fmod(7, 3), math.modf(-3.75))
print(math.max(1, 5, 3), math.min(4, -2), math.clamp(5, 1, 3), math.sign(-7), math.round(2.5), math.round(-2.5))
print(math.pow(2, 10), math.exp(0), math.log(1), math.log(8, 2), math.log10(1000), math.ldexp(1, 4), math.frexp(8))
print(math.sin(0), math.cos(0), math.tan(0), math.asin(0), math.acos(1), math.atan(0), math.atan2(0, 1), math.sinh(0), math.cosh(0), math.tanh(0))
print(math.huge, math.pi)
math.randomseed(7) local r = math.random(1, 6) math.randomseed(7) print(r == math.random(1, 6), math.random() < 1)
print(pcall(math.random, 2, 1))
print(pcall(math.clamp, 1, 3, 2))
print(pcall(math.floor, 'x'))
)~",
     R"~(2	-2	2	4	1	-3	-0.75
5	-2	3	-1	3	-3
1024	1	0	3	3	16	0.5	4
0	1	0	0	0	0	0	0	1	0
inf	3.141592653589793
true	true
false	invalid argument #2 to 'random' (interval is empty)
false	invalid argument #3 to 'clamp' (max must be greater than or equal to min)
false	invalid argument #1 to 'floor' (number expected, got string)
)~"},
    {"metatables", "==, < and <= call a metamethod only when both operands share it",
     R"~(local A = {__eq = function() return true end, __lt = function() return true end}
local B = {__eq = function() return true end, __lt = A.__lt}
local a1, a2, b1, n = setmetatable({}, A), setmetatable({}, A), setmetatable({}, B), {}
print(a1 == a2, a1 == b1, a1 == n, n == a1, a1 ~= n)
print(a1 < b1, pcall(function() return a1 < n end))
print(pcall(function() return n < a1 end))
print(a1 <= a2, pcall(function() return a1 <= n end))
local C = {__le = function() return false end}
print(setmetatable({}, C) <= setmetatable({}, C), pcall(function() return setmetatable({}, C) < setmetatable({}, C) end))
print(pcall(function() return a1 < 1 end))
)~",
     R"~(true	false	false	false	true
true	false	case:5: attempt to compare table < table
false	case:6: attempt to compare table < table
false	false	case:7: attempt to compare table <= table
false	false	case:9: attempt to compare table < table
false	case:10: attempt to compare table < number
)~"},
    {"errors", "runtime error texts carry the position",
     R"~(print(pcall(function() local t = nil return t.x end))
print(pcall(function() return 1 + {} end))
print(pcall(function() return #nil end))
print(pcall(function() error('lvl', 1) end))
print(pcall(function() error('nolvl', 0) end))
print(pcall(function() local a = 'x' < 1 end))
print(pcall(function() undefined() end))
)~",
     R"~(false	case:1: attempt to index nil with 'x'
false	case:2: attempt to perform arithmetic (add) on number and table
false	case:3: attempt to get length of a nil value
false	case:4: lvl
false	nolvl
false	case:6: attempt to compare string < number
false	case:7: attempt to call a nil value
)~"},
    {"limits", "Luau's longest string is refused before it is made",
     R"~(print(pcall(string.rep, 'x', 2e9))
print(pcall(string.rep, 'ab', 2^29 + 1))
print(#string.rep('x', 1000))
local s = string.rep('x', 2^27)
print(pcall(function() return s .. s .. s .. s .. s .. s .. s .. s .. s end))
)~",
     R"~(false	resulting string too large
false	resulting string too large
1000
false	case:5: string length overflow
)~"},
    {"limits", "recursion up to the call depth runs and beyond it is a stack overflow",
     R"~(local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
print(pcall(depth, 19000))
print(pcall(depth, 20001))
local function runaway() return 1 + runaway() end
print(pcall(runaway))
print(depth(100))
)~",
     R"~(true	19000
false	case:1: stack overflow
false	case:4: stack overflow
100
)~"},
    {"interpolation", "escapes and braces in backtick strings",
     R"~(local x = 5
print(`a\ b|\z   
   c|\u{48}\u{E9}|\{x\}|{x}|{`in {x}`}|\`|{'}'}`)
print(`line\
two`, `\65\x41\t|`)
print(`{x}{x}`, `{ ({x = 1}).x }`, `{ (function() return '{}' end)() }`)
print('a\ b|\q|\z
    c')
)~",
     R"~(a b|c|Hé|{x}|5|in 5|`|}
line
two	AA	|
55	1	{}
a b|q|c
)~"},
};

TEST(LuauConformance, EachProgramPrintsWhatLuauPrints) {
    for (const Program& p : kPrograms) {
        luau_test::ScriptState state;
        luau_test::Outcome     outcome = state.run(p.source, "case");
        std::string            printed = outcome.output + (outcome.ok ? "" : outcome.error + "\n");
        EXPECT_EQ(printed, p.expected) << p.area << ": " << p.name;
    }
}

// The number text reads back to the same number: tostring's digits are enough, whatever the form.
TEST(LuauConformance, NumberTextReadsBackExactly) {
    luau_test::ScriptState state;
    luau_test::Outcome     outcome = state.run(R"~(
local bad = 0
local x = 1.2345678901234567e-300
while x < 1e300 do
    for _, v in ipairs({x, -x, x * 3.7, x / 7, x + 1}) do
        if tonumber(tostring(v)) ~= v or tonumber(string.format('%s', v)) ~= v then bad += 1 end
    end
    x *= 13.37
end
print(bad)
)~");
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.output, "0\n");
}

}  // namespace
