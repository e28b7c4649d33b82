#include "base/Tools.h"
