#include "removal_worker.h"
