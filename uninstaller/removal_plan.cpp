#include "removal_plan.h"
