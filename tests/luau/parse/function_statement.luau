-- lua51
function f() end
function a.b.c(x) return x end
function a.b:c(y) return self, y end
