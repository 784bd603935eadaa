// The SyncML document model: every element class of the public face.
#pragma once

#include "syncml/emt_base.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_meta.h"
#include "syncml/emt_addressing.h"
#include "syncml/emt_item.h"
#include "syncml/emt_changes.h"
#include "syncml/emt_map.h"
#include "syncml/emt_control.h"
#include "syncml/emt_document.h"
