-- An error no pcall catches ends the script at its place.
print("before")
local t = nil
print(t.x)
print("never")
