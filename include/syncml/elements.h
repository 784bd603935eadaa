// The SyncML document model: every element class of the public face.
#pragma once
