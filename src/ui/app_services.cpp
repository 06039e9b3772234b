/*
 * Exposes the updater's offers to QML; null when the app has no updater.
 */
#include "ui/app_services.h"

#include "services/velmor_updater.h"

namespace velmor {

UpdateOffers* ServiceHub::updateOffers() const
{
    return m_services.updater ? m_services.updater->offers() : nullptr;
}

} // namespace velmor
