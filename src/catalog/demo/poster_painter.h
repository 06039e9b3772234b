#pragma once

#include <QByteArray>
#include <QString>

namespace velmor::demo {

// Draws a poster as PNG bytes: a colour field with a pattern and the title. The same
// arguments always give the same image. An empty colour or pattern is derived from the title.
// Safe on any thread (it paints on a QImage).
QByteArray paintPoster(const QString& title, const QString& colour = {}, const QString& pattern = {});

// The patterns paintPoster knows.
inline constexpr const char* posterPatterns[] = {"bars", "stripes", "grid", "circles"};

} // namespace velmor::demo
