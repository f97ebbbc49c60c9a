#pragma once
#include "vocabulary/images.h"
