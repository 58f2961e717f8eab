/*
 * Supplies annotation tests with plain images, editors over them, ready marks and pointer
 * gestures. Each mark gets a fresh ID, so two with the same geometry stay distinct, and fields a
 * builder doesn't set keep their defaults. The gestures go through the editor's own pointer calls.
 */
#pragma once

#include "annotation/model/annotation_editor.h"

#include <QImage>

#include <memory>

// Small editors and marks for the annotation tests, and the pointer as the
// surface drives it: a press, a drag step at the same point, the moves, the
// release.
namespace pindle::test {

inline QImage plainImage(int width = 800, int height = 600)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}

inline std::unique_ptr<AnnotationEditor> makeEditor(int width = 800, int height = 600,
                                                     QList<Annotation> marks = {})
{
    return std::make_unique<AnnotationEditor>(plainImage(width, height), std::move(marks));
}

inline Annotation rectangleMark(QRectF rect, double lineWidth = 6)
{
    Annotation m;
    m.id = QUuid::createUuid();
    m.shape = AnnotationShape::rectangle(rect);
    m.lineWidth = lineWidth;
    return m;
}

inline Annotation textMark(const QString& text, QPointF origin, double fontSize = 36)
{
    Annotation m;
    m.id = QUuid::createUuid();
    m.shape = AnnotationShape::textAt(text, origin);
    m.fontSize = fontSize;
    return m;
}

inline Annotation strokeMark(int points, QPointF from = {10, 10})
{
    Annotation m;
    m.id = QUuid::createUuid();
    QList<QPointF> list;
    list.reserve(points);
    // The points follow a sine wave, so neighbours differ: from (10, 10) the next are about (10.7,
    // 12) and (11.4, 14). Zero points give an empty stroke.
    for (int i = 0; i < points; ++i)
        list.append(from + QPointF(i * 0.7, std::sin(i * 0.05) * 40));
    m.shape = AnnotationShape::freehand(std::move(list));
    return m;
}

inline void drag(AnnotationEditor& editor, QPointF from, QPointF to, bool shift = false, int clickCount = 1)
{
    editor.pointerDown(from, clickCount);
    editor.pointerDragged(from, shift);
    // From (0, 0) to (100, 50) this moves to (50, 25); the end point arrives only with the
    // release.
    editor.pointerDragged((from + to) / 2, shift);
    editor.pointerUp(to, shift);
}

inline void click(AnnotationEditor& editor, QPointF at, int clickCount = 1)
{
    drag(editor, at, at, false, clickCount);
}

} // namespace pindle::test
