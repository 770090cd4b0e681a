// Stands in for the program until its window exists: says so plainly and exits.
#include <cstdio>

int main() {
    std::puts("Kelvorin: the engine is being built; the program's window is not there yet.");
    return 0;
}
