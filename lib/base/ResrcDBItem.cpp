// ResrcDBItem is a plain record whose constructors are in its header, so that the standard option table
// is built at compile time.
#include "base/ResrcDBItem.h"
