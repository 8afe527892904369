-- lua51
continue = 1
continue.x = 2
continue()
continue "s"
