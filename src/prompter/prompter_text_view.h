#pragma once

#include "prompter/prompter_script.h"

#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <vector>

namespace pindle {

// The band of script text in the prompter: laid out once per width, drawn so
// that the line being read sits 14 points under the top edge and moves on
// smoothly as the position passes through a line's words, with the words
// already read dimmed at paint time (no new layout). Scrolling on it reports
// words: 6 points of precise scrolling, or 0.6 of a wheel notch, make one.
class PrompterTextView : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal readingLineOffset = 14;
    static constexpr qreal lineSpacing = 6;
    static const QColor readColor; // white at 32 %

    explicit PrompterTextView(PrompterScript script, QWidget* parent = nullptr);

    const PrompterScript& script() const { return script_; }
    double position() const { return position_; }
    // Redraws when the position changed.
    void setPosition(double position);

    // The vertical place, in the text's layout, of the line being read at
    // this position: the line's top, moved towards the next line's top in
    // proportion to the words of the line already read.
    qreal lineTop(double position) const;
    // The number of words dimmed by the last paint.
    int fadedUpTo() const { return fadedUpTo_; }
    int lineCount() const { return layout_.lineCount(); }

    std::function<void(double words)> onScroll;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void relayout();
    qreal wordLineTop(int word) const;

    PrompterScript script_;
    double position_ = 0;
    int fadedUpTo_ = -1;
    QTextLayout layout_;
    qreal laidOutWidth_ = -1;
    std::vector<int> wordLine_; // the line of each word's first character
    QList<QTextLayout::FormatRange> fade_;
};

} // namespace pindle
