// The loader's front end: builds the virtual PC from the command line and runs
// the loader on it.
#include <cstdio>

int main() {
    std::puts("loader " LOADER_VERSION);
    return 0;
}
