#pragma once

namespace pindle {

// Chooses Qt's FFmpeg media backend, which decodes the onboarding's H.264
// clips with the libavcodec that Debian's Qt multimedia already depends on
// (the GStreamer backend would need a further plugin package). A backend the
// user chose in QT_MEDIA_BACKEND is kept. Also keeps the backend's debug
// lines (its hardware probe at every clip) off the terminal, and the number
// of allocator arenas small, so the memory its decoding threads took can be
// given back (see releaseMediaMemory); a user's own QT_LOGGING_RULES or
// arena setting is kept. Call before the application object exists: Qt
// reads the choice once, when the first media object is made.
void chooseMediaBackend();

// Quiets the FFmpeg libraries' own log (errors of a probe that finds no
// graphics decoder, of a damaged clip) once the backend has loaded them:
// nothing in it is for a user, who sees the clip black instead. Does
// nothing when they are not loaded or QT_LOGGING_RULES is set.
void quietMediaLibraries();

// Gives back to the system the memory freed when the clips' players closed.
void releaseMediaMemory();

} // namespace pindle
