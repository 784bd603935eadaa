// Consecutive sessions with random changes on both sides.
#include <gtest/gtest.h>
