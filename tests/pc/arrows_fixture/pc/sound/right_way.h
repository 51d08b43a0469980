#pragma once
#include "pc/core/wrong_way.h"
