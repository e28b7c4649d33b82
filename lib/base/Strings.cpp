#include "base/Strings.h"
