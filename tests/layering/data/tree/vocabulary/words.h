#pragma once
#include "plugin/ondak_types.h"
#include "model/stock.h"
