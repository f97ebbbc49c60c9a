#pragma once
#include "platform/plist/plist.h"
#include "plugin/shell/pde_shell.h"
