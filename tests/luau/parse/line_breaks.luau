local a = [[x
y]]
local b = "p\
q"
local c = [==[
first
secondthird]==]
