#pragma once

namespace pindle {

// Chooses Qt's FFmpeg media backend, which decodes the onboarding's H.264
// clips with the libavcodec that Debian's Qt multimedia already depends on
// (the GStreamer backend would need a further plugin package). A backend the
// user chose in QT_MEDIA_BACKEND is kept. Call before the application object
// exists: Qt reads the choice once, when the first media object is made.
void chooseMediaBackend();

} // namespace pindle
