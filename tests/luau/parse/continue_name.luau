-- lua51
local continue = 1
continue = continue + 1
print(continue)
t.continue = 2
continue_count = 0
