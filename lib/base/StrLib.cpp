#include "base/StrLib.h"
