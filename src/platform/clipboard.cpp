/*
 * Copies text to the running Qt application's clipboard, throwing std::runtime_error when the
 * application has no clipboard object.
 */
#include "platform/clipboard.h"

#include <stdexcept>

#include <QClipboard>
#include <QGuiApplication>

namespace velmor {

void QtClipboard::setText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error("no clipboard");
    clipboard->setText(text);
}

} // namespace velmor
