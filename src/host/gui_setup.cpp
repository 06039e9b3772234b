#include "host/gui_setup.h"

#include <QFont>
#include <QGuiApplication>
#include <QQuickStyle>

#include "ui/qml_types.h"

namespace velmor {

void setUpGui()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    // "Inter" when installed; Qt falls back to the default font otherwise.
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    registerQmlTypes();
}

} // namespace velmor
