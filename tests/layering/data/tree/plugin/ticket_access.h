#pragma once
#include "platform/plist/plist.h"
#include "shell/pde_shell.h"
