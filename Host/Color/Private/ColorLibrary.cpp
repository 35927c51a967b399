// Placeholder translation unit so that the colour library links before its first source lands.
#include "ColorTypes.h"
