/*
 * Carries one screenshot at a time from the permission check through choosing a target, capture
 * and PNG encoding to the clipboard, a file or recognized text. run() chains checkPermission,
 * choose and the capture, then goes to finish and deliver, or to copyRecognizedText for a text
 * run. captureInPlace shares the idle check and the phases but asks the selector itself, and hands
 * back the picture with a crop unless the whole display was taken. Steps answer through callbacks
 * that hold a QPointer: once the service is gone they stop without calling back. A run has to end
 * by setting the phase back to idle, or later runs are answered as busy.
 */
#include "screenshots/screenshot_service.h"

#include "clipboard/clip_payload.h"
#include "screenshots/png_encoding.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/screenshot_saver.h"
#include "settings/app_settings.h"

#include <QPointer>

namespace pindle {

ScreenshotService::ScreenshotService(Collaborators collaborators, QObject* parent)
    : QObject(parent), c_(std::move(collaborators))
{
}

ScreenshotService::~ScreenshotService() = default;

// The new phase is stored before the signal, so a listener that reads the flow sees the current
// one. Setting an equal phase emits nothing; preparing an area and preparing a window count as
// different because the mode is compared too.
void ScreenshotService::setPhase(ScreenshotPhase phase)
{
    if (flow_.phase == phase)
        return;
    flow_.phase = phase;
    Q_EMIT flowChanged();
}

// Answers with nullopt when capturing may go on, otherwise with the error to report. The answer
// can come before this returns, so callers set their phase first.
void ScreenshotService::checkPermission(CaptureMode mode, std::function<void(std::optional<ScreenshotError>)> done)
{
    // Picking a window skips the permission step altogether, even where the permission isn't
    // granted.
    if (mode == CaptureMode::window || c_.permission.isGranted()) {
        done(std::nullopt);
        return;
    }
    // Read before the flag is set on the next line; the other way round, a first refusal would
    // already look like a repeated one.
    const bool askedBefore = c_.settings.screenshotPermissionRequested();
    c_.settings.setScreenshotPermissionRequested(true);
    if (c_.permission.request()) {
        done(std::nullopt);
        return;
    }
    // A refused request isn't final: the probe decides whether capturing works. If it doesn't, the
    // first refusal (askedBefore false) gives permissionRequested and later ones give
    // permissionDenied.
    c_.permission.probe([askedBefore, done = std::move(done)](bool works) {
        if (works)
            done(std::nullopt);
        else
            done(askedBefore ? ScreenshotError::permissionDenied : ScreenshotError::permissionRequested);
    });
}

// Finds out what to capture without capturing it: the Choice carries a closure that takes the
// picture, so run() can enter the capturing phase before starting it. chosenBy records how the
// target was finally picked, which may differ from the mode asked for.
void ScreenshotService::choose(CaptureMode mode, std::function<void(Choice)> done)
{
    QPointer<ScreenshotService> self(this);
    if (mode == CaptureMode::window) {
        c_.capturer.pickWindow([self, done](Result<std::optional<WindowTarget>, ScreenshotError> picked) {
            if (!self)
                return;
            // Two layers to unpack: a failed Result means the picker itself went wrong, while a
            // good Result holding no window means nothing was picked. The second gets the same
            // default Choice as a cancelled selection.
            if (!picked) {
                done(Choice{Choice::Kind::failed, picked.error(), {}, CaptureMode::window});
                return;
            }
            if (!*picked) {
                done(Choice{});
                return;
            }
            // Copied out because the closure below runs after this callback's argument may be
            // gone.
            const WindowTarget target = **picked;
            done(Choice{Choice::Kind::capture, {}, [self, target](CaptureCompletion completion) {
                            if (self)
                                self->c_.capturer.captureWindow(target, std::move(completion));
                        },
                        CaptureMode::window});
        });
        return;
    }
    const QList<CaptureDisplay> displays = c_.capturer.displays();
    if (displays.isEmpty()) {
        done(Choice{Choice::Kind::failed, ScreenshotError::displayUnavailable, {}, mode});
        return;
    }
    // Makes the capture closure for a display. It keeps its own copy of the display, since the
    // list belongs to this call and the selector answers later.
    auto captureDisplay = [self](const CaptureDisplay& display) {
        return [self, display](CaptureCompletion completion) {
            if (self)
                self->c_.capturer.captureDisplay(display, std::move(completion));
        };
    };
    // With one display there is nothing to choose, so the selector is skipped. An area or text run
    // still needs it, even on a single display.
    if (mode == CaptureMode::display && displays.size() == 1) {
        done(Choice{Choice::Kind::capture, {}, captureDisplay(displays.constFirst()), CaptureMode::display});
        return;
    }
    // A text run selects like an area run; only the mode kept by run() tells them apart
    // afterwards.
    const SelectionPurpose purpose = mode == CaptureMode::display ? SelectionPurpose::display : SelectionPurpose::area;
    // The third argument is false here and true in captureInPlace, the path that later calls
    // clearHeld and dismissPanels itself.
    c_.selector.present(purpose, displays, false, [self, mode, purpose, done, captureDisplay](ScreenSelectionOutcome outcome) {
        if (!self)
            return;
        switch (outcome.kind) {
        case ScreenSelectionOutcome::Kind::area: {
            // An area is no valid answer when a whole display was asked for, so it ends like a
            // cancelled selection.
            if (purpose == SelectionPurpose::display) {
                done(Choice{});
                return;
            }
            const AreaSelection area = outcome.area;
            done(Choice{Choice::Kind::capture, {}, [self, area](CaptureCompletion completion) {
                            if (self)
                                self->c_.capturer.captureArea(area, std::move(completion));
                        },
                        mode});
            return;
        }
        case ScreenSelectionOutcome::Kind::display:
            // Return in an area selection takes the whole display; the shot
            // is named for that, not "Selected area". A text run stays one.
            done(Choice{Choice::Kind::capture, {}, captureDisplay(outcome.display),
                        mode == CaptureMode::text ? mode : CaptureMode::display});
            return;
        case ScreenSelectionOutcome::Kind::cancelled:
            done(Choice{});
            return;
        case ScreenSelectionOutcome::Kind::displaysChanged:
            done(Choice{Choice::Kind::failed, ScreenshotError::displaysChanged, {}, mode});
            return;
        case ScreenSelectionOutcome::Kind::window:
            if (purpose == SelectionPurpose::display) {
                done(Choice{});
                return;
            }
            // The user switched to picking a window, so the same `done` is answered by a second
            // pass in window mode. The permission check isn't repeated, and chosenBy becomes
            // window even when the run began as area or text.
            self->choose(CaptureMode::window, done);
            return;
        }
    });
}

// Calls `done` with the outcome once the run has ended, or at once with busy if another is under
// way. The busy answer leaves the phase alone, as it belongs to the other run.
void ScreenshotService::run(CaptureMode mode, ScreenshotDestination destination,
                            std::function<void(ScreenshotRunOutcome)> done)
{
    if (!isIdle()) {
        done(ScreenshotRunOutcome::busy());
        return;
    }
    QPointer<ScreenshotService> self(this);
    // Goes idle before reporting, so `done` may start the next run straight away without being
    // told busy. The other endings keep the same order.
    auto fail = [self, done](ScreenshotError error) {
        if (!self)
            return;
        self->setPhase(ScreenshotPhase::idle());
        done(ScreenshotRunOutcome::failed(error));
    };
    setPhase(ScreenshotPhase::preparing(mode));
    checkPermission(mode, [self, mode, destination, done, fail](std::optional<ScreenshotError> denied) {
        if (!self)
            return;
        if (denied) {
            fail(*denied);
            return;
        }
        self->setPhase(ScreenshotPhase::selecting(mode));
        self->choose(mode, [self, mode, destination, done, fail](Choice choice) {
            if (!self)
                return;
            if (choice.kind == Choice::Kind::cancelled) {
                self->setPhase(ScreenshotPhase::idle());
                done(ScreenshotRunOutcome::cancelled());
                return;
            }
            if (choice.kind == Choice::Kind::failed) {
                fail(choice.error);
                return;
            }
            self->setPhase(ScreenshotPhase::capturing(mode));
            // The phase keeps the mode the run was started with, while the shot is labelled with
            // chosenBy. An area run where the whole display was taken shows as capturing an area
            // but yields a shot marked display.
            const CaptureMode chosenBy = choice.chosenBy;
            choice.capture([self, mode, chosenBy, destination, done, fail](Result<CapturedImage, ScreenshotError> captured) {
                if (!self)
                    return;
                if (!captured) {
                    fail(captured.error());
                    return;
                }
                self->setPhase(ScreenshotPhase::delivering());
                // Tests mode and not chosenBy: a text run that switched to a window has chosenBy
                // window and must still be read as text. No PNG is encoded on this path.
                if (mode == CaptureMode::text) {
                    self->copyRecognizedText(captured->image, self->c_.now(),
                                             [self, done](Result<QString, ScreenshotError> text) {
                                                 if (!self)
                                                     return;
                                                 self->setPhase(ScreenshotPhase::idle());
                                                 done(text ? ScreenshotRunOutcome::text(*text)
                                                           : ScreenshotRunOutcome::failed(text.error()));
                                             });
                    return;
                }
                self->finish(*captured, chosenBy, destination, done);
            });
        });
    });
}

// Expects the phase to be delivering already, and sets it back to idle itself on success and on
// failure. Callers must therefore not end the run a second time.
void ScreenshotService::finish(const CapturedImage& captured, CaptureMode chosenBy, ScreenshotDestination destination,
                               std::function<void(ScreenshotRunOutcome)> done)
{
    QPointer<ScreenshotService> self(this);
    // The closure holds its own copy of the capture while encoding runs in the background. QImage
    // shares its pixels between copies, so this doesn't duplicate the picture.
    encodePNGInBackground(captured.image, captured.scale, this,
                          [self, captured, chosenBy, destination, done](std::optional<QByteArray> png) {
                              if (!self)
                                  return;
                              if (!png) {
                                  self->setPhase(ScreenshotPhase::idle());
                                  done(ScreenshotRunOutcome::failed(ScreenshotError::encodingFailed));
                                  return;
                              }
                              // The clock is read once, when the PNG is ready, and the same time
                              // goes to the clipboard entry and to the saver.
                              CapturedScreenshot shot{QUuid::createUuid(), chosenBy, captured.image, *png,
                                                      captured.scale, self->c_.now()};
                              // A copy or save that fails doesn't fail the run: the outcome is
                              // still captured, and the delivery says what went wrong.
                              self->deliver(shot, destination, [self, shot, done](ScreenshotDelivery delivery) {
                                  if (!self)
                                      return;
                                  self->setPhase(ScreenshotPhase::idle());
                                  done(ScreenshotRunOutcome::captured(shot, delivery));
                              });
                          });
}

// Copies, saves or does both, in that order, and gathers the results in one ScreenshotDelivery. A
// part that wasn't asked for stays unset, which is how message() knows to leave it out.
void ScreenshotService::deliver(const CapturedScreenshot& shot, ScreenshotDestination destination,
                                std::function<void(ScreenshotDelivery)> done)
{
    QPointer<ScreenshotService> self(this);
    // The second half of the work, and the end of the copy-only path too: for that destination it
    // hands on the copy result and saves nothing.
    auto save = [self, shot, destination, done](ScreenshotDelivery delivery) {
        if (!self)
            return;
        if (destination == ScreenshotDestination::copy) {
            done(delivery);
            return;
        }
        // The save location is read from the settings now and not at the start of the run, so a
        // change made during selection already counts. The lambda is mutable because it fills in
        // its own copy of the delivery.
        self->c_.saver.save(shot.png, shot.capturedAt, self->c_.settings.screenshotSaveLocation(), QString(),
                            [self, delivery, done](ScreenshotSaveResult result) mutable {
                                if (!self)
                                    return;
                                delivery.save = result;
                                done(delivery);
                            });
    };
    // Skips the clipboard and starts from a blank delivery, so `copied` stays unset and isn't
    // mistaken for a failed copy.
    if (destination == ScreenshotDestination::save) {
        save(ScreenshotDelivery{});
        return;
    }
    // Saving goes ahead even when the copy failed, so a clipboard problem doesn't cost the user
    // the file.
    copyToClipboard(shot, [save](bool copied) {
        ScreenshotDelivery delivery;
        delivery.copied = copied;
        save(delivery);
    });
}

void ScreenshotService::copyToClipboard(const CapturedScreenshot& shot, std::function<void(bool)> done)
{
    // Without its picture there is nothing to hand over: an empty image on
    // the clipboard would read as copied and paste nothing.
    if (shot.png.isEmpty()) {
        done(false);
        return;
    }
    // Hands over the encoded PNG bytes, the same ones deliver() saves, so the clipboard and the
    // file hold the same picture.
    ClipPayload payload = ClipPayload::image(shot.png, QStringLiteral("image/png"));
    c_.clipboard.copyClip(payload, shot.capturedAt, std::move(done));
}

// Succeeds only once the text is on the clipboard: text that was read but not copied is reported
// as textNotCopied. The caller sets the phase back to idle.
void ScreenshotService::copyRecognizedText(const QImage& image, const QDateTime& date,
                                           std::function<void(Result<QString, ScreenshotError>)> done)
{
    QPointer<ScreenshotService> self(this);
    c_.recognizeText(image, [self, date, done](RecognizedText recognized) {
        if (!self)
            return;
        // The engine failure and the timeout are checked before the empty text. Either can come
        // without text, and would otherwise be reported as noTextFound.
        if (recognized.engineUnavailable) {
            done(Result<QString, ScreenshotError>::failure(ScreenshotError::textRecognitionUnavailable));
            return;
        }
        if (recognized.timedOut) {
            done(Result<QString, ScreenshotError>::failure(ScreenshotError::textReadTimedOut));
            return;
        }
        if (recognized.text.isEmpty()) {
            done(Result<QString, ScreenshotError>::failure(ScreenshotError::noTextFound));
            return;
        }
        const QString text = recognized.text;
        self->c_.clipboard.copyClip(ClipPayload::text(text), date, [text, done](bool copied) {
            if (copied)
                done(text);
            else
                done(Result<QString, ScreenshotError>::failure(ScreenshotError::textNotCopied));
        });
    });
}

// Takes a picture of the whole display and returns it with the selected area as a crop, for
// marking up in place. `destination` matters only when the whole display was selected; otherwise
// nothing is copied or saved here.
void ScreenshotService::captureInPlace(ScreenshotDestination destination,
                                       std::function<void(InPlaceCaptureOutcome)> done)
{
    if (!isIdle()) {
        done(InPlaceCaptureOutcome::busy());
        return;
    }
    QPointer<ScreenshotService> self(this);
    // Sets the phase to idle before handing over the outcome, so the caller may start another
    // capture from inside `done`.
    auto end = [self, done](InPlaceCaptureOutcome outcome) {
        if (!self)
            return;
        self->setPhase(ScreenshotPhase::idle());
        done(std::move(outcome));
    };
    setPhase(ScreenshotPhase::preparing(CaptureMode::area));
    checkPermission(CaptureMode::area, [self, destination, done, end](std::optional<ScreenshotError> denied) {
        if (!self)
            return;
        if (denied) {
            end(InPlaceCaptureOutcome::failed(*denied));
            return;
        }
        self->setPhase(ScreenshotPhase::selecting(CaptureMode::area));
        const QList<CaptureDisplay> displays = self->c_.capturer.displays();
        if (displays.isEmpty()) {
            end(InPlaceCaptureOutcome::failed(ScreenshotError::displayUnavailable));
            return;
        }
        self->c_.selector.present(SelectionPurpose::area, displays, true, [self, destination, done, end](
                                                                               ScreenSelectionOutcome outcome) {
            if (!self)
                return;
            CaptureDisplay display;
            DesktopRect rect;
            switch (outcome.kind) {
            case ScreenSelectionOutcome::Kind::cancelled:
                end(InPlaceCaptureOutcome::cancelled());
                return;
            case ScreenSelectionOutcome::Kind::displaysChanged:
                end(InPlaceCaptureOutcome::failed(ScreenshotError::displaysChanged));
                return;
            // Picking a window isn't followed up here as it is in choose(): the run ends and the
            // caller learns that a window was asked for.
            case ScreenSelectionOutcome::Kind::window:
                end(InPlaceCaptureOutcome::window());
                return;
            case ScreenSelectionOutcome::Kind::display:
                display = outcome.display;
                // Taking the whole display becomes a selection equal to its frame, so both kinds
                // of answer go on as one display and one rectangle.
                rect = display.frame;
                break;
            case ScreenSelectionOutcome::Kind::area:
                display = outcome.area.display;
                rect = outcome.area.rect;
                break;
            }
            self->setPhase(ScreenshotPhase::capturing(CaptureMode::area));
            // Captures the full display even for a small area, because the picture outside the
            // crop is handed over too.
            self->c_.capturer.captureDisplay(display, [self, display, rect, destination, done, end](
                                                          Result<CapturedImage, ScreenshotError> captured) {
                if (!self)
                    return;
                // The selector was presented with true, so what it still holds is cleared and its
                // panels dismissed before the failure is reported.
                if (!captured) {
                    self->c_.selector.clearHeld();
                    self->c_.selector.dismissPanels();
                    end(InPlaceCaptureOutcome::failed(captured.error()));
                    return;
                }
                self->setPhase(ScreenshotPhase::delivering());
                // Compares the rectangles and not the kind of answer, so an area dragged over the
                // entire display counts as the whole display too. That becomes an ordinary shot,
                // and finish() ends the run in place of `end`.
                if (rect == display.frame) {
                    self->c_.selector.clearHeld();
                    self->c_.selector.dismissPanels();
                    // The whole display, and named so.
                    self->finish(*captured, CaptureMode::display, destination, [done](ScreenshotRunOutcome outcome) {
                        done(InPlaceCaptureOutcome::standard(std::move(outcome)));
                    });
                    return;
                }
                // The crop is worked out from the picture's real width, not from the reported
                // scale, so it fits the pixels that were delivered.
                InPlaceCapture capture{QUuid::createUuid(), display, captured->image, captured->scale,
                                       inPlaceCrop(rect, display.frame, captured->image.width()), self->c_.now()};
                end(InPlaceCaptureOutcome::captured(std::move(capture)));
            });
        });
    });
}

} // namespace pindle
