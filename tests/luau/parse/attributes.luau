@native function f() end
@checked local function g(x) return x end
@native @checked function h() end
