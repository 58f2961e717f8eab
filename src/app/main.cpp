// The pindle executable. It stays small on purpose: the relay mode that coding
// agents start on every hook event is handled here without loading Qt, and the
// application itself lives in libpindle_core.so, loaded only to show the
// interface.

#include "agents/agent_hook_relay.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    path[length] = '\0';
    std::string folder(path);
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    pindle::runAgentHookRelay(argc, argv);

    // Text recognition reads on one worker thread; the engine's OpenMP team
    // would only spin against the rest of the desktop and make it slower
    // (a limit the user set stays). Set before the library and its runtime load.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);

    const std::string library = executableFolder() + "/../lib/pindle/libpindle_core.so";
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "pindle: cannot load %s: %s\n", library.c_str(), ::dlerror());
        return 1;
    }
    using RunApplication = int (*)(int, char**);
    auto run = reinterpret_cast<RunApplication>(::dlsym(handle, "pindle_run_application"));
    if (!run) {
        std::fprintf(stderr, "pindle: %s has no entry point: %s\n", library.c_str(), ::dlerror());
        return 1;
    }
    return run(argc, argv);
}
