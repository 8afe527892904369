-- lua51
function obj:method(a)
  return self, a
end
obj:method(1)
obj.inner:method "s"
obj:method { 1 }
