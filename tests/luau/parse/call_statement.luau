-- lua51
f()
f "s"
f [[long]]
f {1}
a.b.c()
o:m(1, 2)
f()();
("s"):rep(2)
f(g(h()))
