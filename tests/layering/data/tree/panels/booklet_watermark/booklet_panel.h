#pragma once
#include "platform/plist/plist.h"
#include "panels/paper_output/paper_output_panel.h"
