// A host that only sees the installed headers and library.
#include <syncml/syncml.h>

#include <cstdio>

int main() {
    CxString text = "installed";
    std::printf("%s\n", text.c_str());
    return text.empty() ? 1 : 0;
}
