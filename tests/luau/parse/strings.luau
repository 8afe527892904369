-- lua51
local a = "double"
local b = 'single'
local c = "tab\tnew\nquote\"back\\"
local d = "\065\066\0673"
local e = [[long]]
local f = [==[with ]] inside]==]
local g = [[
skipped first newline]]
local h = "a\
b"
local i = 'it\'s'
