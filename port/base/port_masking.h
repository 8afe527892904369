// The one gate every logged command line, path or environment value goes through: it hides the values of
// secret options and variables and replaces the user's home folder by "%USERPROFILE%". It lives at the
// ground of the layer, so that the data layer masks what it logs just as the start does.
#pragma once

#include <string>
#include <string_view>

// Hides secret option and variable values and the user's home folder.
std::string mask_user_profile(const char* text);
std::string mask_user_profile(std::string_view text);

// is_secret_variable: the environment variable's value is a secret (a key, a password or a token), never
// shown.
bool is_secret_variable(std::string_view name);
