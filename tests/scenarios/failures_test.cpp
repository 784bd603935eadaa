// Sessions that fail at every message index.
#include <gtest/gtest.h>
