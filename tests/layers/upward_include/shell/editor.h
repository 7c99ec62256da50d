// The top layer may include the lowest one.
#pragma once

#include "base/log.h"
