local a = `plain`
local b = `x = {x}`
local c = `{a}{b}`
local d = `t = { {1, 2} }`
local e = `{t[1]} and {f(x)}`
local g = `braces \{ and \}`
local h = `outer {`inner {x}`} done`
local i = ``
