#pragma once
// Includes the machine from core: against the arrows.
#include "pc/machine.h"
