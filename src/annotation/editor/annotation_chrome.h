#pragma once

#include "annotation/model/annotation.h"

#include <QAbstractButton>

class QVariantAnimation;

// The chrome shared by the editor's toolbar and crop bar: the tools' names
// and symbols, the tool button, and the two button looks (symbol buttons and
// text buttons), all painted in the editor palette.
namespace pindle {

QString annotationToolTitle(AnnotationTool tool);
QString annotationToolSymbol(AnnotationTool tool);
// "Rectangle (R)".
QString annotationToolHelp(AnnotationTool tool);

class AnnotationHoverButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AnnotationHoverButton(QWidget* parent = nullptr);
    bool isHovering() const { return hovering_; }

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A checkable one is read as on or off (the tool in use, the style's
    // colour); a click only asks for it, and the editor says which is on.
    void nextCheckState() override {}

private:
    bool hovering_ = false;
};

// 32 × 30: the tool's symbol with its key letter in the corner; the accent
// fill while active.
class AnnotationToolButton final : public AnnotationHoverButton
{
    Q_OBJECT
public:
    AnnotationToolButton(AnnotationTool tool, QWidget* parent = nullptr);
    AnnotationTool tool() const { return tool_; }
    void setActive(bool active);
    bool isActive() const { return active_; }
    QSize sizeHint() const override { return {32, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnnotationTool tool_;
    bool active_ = false;
    // 0…1: how far the accent fill has come in (or gone out).
    double activeness_ = 0;
    QVariantAnimation* fade_ = nullptr;
};

// A symbol in a 26 × 26 frame; dimmed while disabled.
class AnnotationIconButton final : public AnnotationHoverButton
{
    Q_OBJECT
public:
    AnnotationIconButton(const QString& symbol, const QString& help, QWidget* parent = nullptr, int frame = 26);
    QSize sizeHint() const override { return {frame_, frame_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int frame_;
};

// A text button 24 high; the prominent one is the bar's main action.
class AnnotationChromeButton final : public AnnotationHoverButton
{
    Q_OBJECT
public:
    AnnotationChromeButton(const QString& title, bool prominent, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool prominent_;
};

// A colour dot 22 across, ringed in the accent while it is the style's
// colour.
class AnnotationSwatchButton final : public AnnotationHoverButton
{
    Q_OBJECT
public:
    AnnotationSwatchButton(const AnnotationColor& color, const QString& label, QWidget* parent = nullptr);
    const AnnotationColor& color() const { return color_; }
    void setColor(const AnnotationColor& color);
    void setSelected(bool selected);
    // Drawn as a colour well: a framed patch rather than a dot.
    void setWell(bool well);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnnotationColor color_;
    bool selected_ = false;
    bool well_ = false;
};

} // namespace pindle
