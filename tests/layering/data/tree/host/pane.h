#pragma once
#include "platform/printing/pde_interface.h"
#include "plugin/ticket_access.h"
