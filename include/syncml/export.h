// Export macro: marks the classes and functions that make up the library's
// public face. Everything else is built with hidden visibility.
#pragma once

#if defined(_WIN32)
#  if defined(SYNCML_BUILDING)
#    define SYNCML_API __declspec(dllexport)
#  else
#    define SYNCML_API
#  endif
#else
#  define SYNCML_API __attribute__((visibility("default")))
#endif
