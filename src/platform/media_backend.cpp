#include "platform/media_backend.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QtGlobal>

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <cstring>

namespace pindle {

namespace {

bool userSetLoggingRules()
{
    return !qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
}

// The path of a loaded library whose file name starts with `prefix`.
QByteArray loadedLibrary(const char* prefix)
{
    struct Search
    {
        const char* prefix;
        QByteArray path;
    } search{prefix, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            const char* name = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            if (name && std::strncmp(name + 1, search->prefix, std::strlen(search->prefix)) == 0) {
                search->path = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &search);
    return search.path;
}

} // namespace

void chooseMediaBackend()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The backend writes its hardware probe with plain debug lines, in the
    // default category, which this program does not use for its own.
    if (!userSetLoggingRules())
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
#ifdef __GLIBC__
    // Each decoding thread would otherwise take an arena of its own, and
    // arenas keep what their threads freed long after the threads end.
    if (qEnvironmentVariableIsEmpty("MALLOC_ARENA_MAX") && !qgetenv("GLIBC_TUNABLES").contains("arena_max"))
        mallopt(M_ARENA_MAX, 4);
#endif
}

void quietMediaLibraries()
{
    static bool done = false;
    if (done || userSetLoggingRules())
        return;
    const QByteArray path = loadedLibrary("libavutil.so");
    if (path.isEmpty())
        return;
    done = true;
    void* library = dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    // av_log_set_level(AV_LOG_FATAL): only what ends the library is told.
    if (auto* setLevel = reinterpret_cast<void (*)(int)>(dlsym(library, "av_log_set_level")))
        setLevel(8);
    dlclose(library);
}

void releaseMediaMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace pindle
