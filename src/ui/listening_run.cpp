#include "ui/listening_run.h"

#include <exception>

namespace velmor {

ListeningRun::ListeningRun(std::function<void()> cancelRecognizer, QObject* parent)
    : QObject(parent)
    , m_cancelRecognizer(std::move(cancelRecognizer))
{
}

void ListeningRun::dialogBuilt()
{
    if (m_built)
        return;
    m_built = true;
    m_open = true;
    emit openChanged();
}

void ListeningRun::dialogDismissed()
{
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
}

void ListeningRun::cancel()
{
    try {
        if (m_cancelRecognizer)
            m_cancelRecognizer();
    } catch (const std::exception&) {
        // The dialog closes all the same.
    }
    closeDialog();
}

void ListeningRun::setHeardText(const QString& text)
{
    if (!m_built || text == m_heardText)
        return;
    m_heardText = text;
    emit heardTextChanged();
}

void ListeningRun::closeDialog()
{
    // Only this run's own dialog, and only while it is open: a dialog the user already
    // closed, or another one shown since, is left alone.
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
    emit closeRequested();
}

} // namespace velmor
