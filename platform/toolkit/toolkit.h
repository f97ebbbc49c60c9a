#pragma once

// The whole dialog toolkit.

#include "platform/toolkit/application.h"
#include "platform/system/character_set.h"
#include "platform/toolkit/description.h"
#include "platform/toolkit/dialogs.h"
#include "platform/toolkit/event.h"
#include "platform/toolkit/image.h"
#include "platform/system/locale.h"
#include "platform/toolkit/menu.h"
#include "platform/toolkit/render.h"
#include "platform/toolkit/script.h"
#include "platform/system/services.h"
#include "platform/toolkit/types.h"
#include "platform/toolkit/user_actions.h"
#include "platform/toolkit/view.h"
#include "platform/toolkit/views.h"
#include "platform/toolkit/window.h"
