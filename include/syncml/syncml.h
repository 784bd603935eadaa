// Umbrella header: includes every exported declaration of the library.
#pragma once

#include "syncml/export.h"
#include "syncml/types.h"
#include "syncml/callback.h"
#include "syncml/status_wait.h"
#include "syncml/agent.h"
#include "syncml/agent_recipient.h"
#include "syncml/agent_originator.h"
#include "syncml/agent_profiles.h"
#include "syncml/agent_server.h"
#include "syncml/store.h"
#include "syncml/data_folder.h"
#include "syncml/elements.h"
#include "syncml/san.h"
#include "syncml/convert.h"
#include "syncml/credentials.h"
#include "syncml/ds_session.h"
