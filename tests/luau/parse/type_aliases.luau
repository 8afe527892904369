type A = number
export type B<T> = {T}
type C<T, U = string> = {key: T, value: U}
type D<T...> = (T...) -> ()
type E<T... = ...number> = (T...) -> ()
export type F = A
type G<T = {}, U... = (string, number)> = nil
local type_ = 1
type(x)
