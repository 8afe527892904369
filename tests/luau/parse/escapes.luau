local a = "\x41\x7a"
local b = "\u{48}\u{20AC}\u{1F600}"
local c = "a\z
     b"
local d = "\a\b\f\v\r"
local e = "\255\0"
