#pragma once

#include "agents/agent_kind.h"
#include "agents/agent_usage.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// How the coding agents are told apart in the notch: their colours, their
// spoken names and their pictures. The pictures are Pindle's own artwork,
// drawn as outlines so they take any colour and stay sharp at any scale.
namespace pindle {

// The colour of a usage provider's bars and marks.
QColor agentTint(AgentUsageProvider provider);
// The colour of an agent's tile and of its tinted logo beside the notch.
QColor agentKindTint(AgentKind kind);
// "Claude", "Codex", "Cursor", "Antigravity": the names screen readers say.
QString agentSpokenName(AgentKind kind);

// The Claude Code crab: a 16 × 5 grid of pixels (10 rectangles) scaled into
// `rect`.
QPainterPath claudeCrabPath(const QRectF& rect);

// The agent's logo for a size s, centred on `center`, in `color`: the crab
// 1.25 s wide and s high (kept at its 1.6 aspect) for Claude, else the
// agent's picture in an s × s square.
void paintAgentLogo(QPainter& painter, AgentKind kind, const QPointF& center, qreal size, const QColor& color);
// The width the logo takes beside others.
qreal agentLogoWidth(AgentKind kind, qreal size);
// The agent's picture on its coloured tile, filling the square `rect`:
// corners 0.25 s, the picture white in a 0.58 s square.
void paintAgentMark(QPainter& painter, AgentKind kind, const QRectF& rect);
// The agent's picture (the mark's, for Claude too) filling `square`.
QPainterPath agentPicture(AgentKind kind, const QRectF& square);

} // namespace pindle
