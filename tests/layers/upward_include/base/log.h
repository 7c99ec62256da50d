// The lowest layer reaching up to the top one: the layer check must refuse this include.
#pragma once

#include "shell/editor.h"
