// The floor for the relay benchmark: a C++ program that reads its standard
// input and exits, linking nothing but the C++ runtime.
#include <unistd.h>

int main()
{
    char buffer[4096];
    while (::read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
