#include "access_takeover.h"
