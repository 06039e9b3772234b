#pragma once

#include <functional>

#include <QObject>
#include <QString>

namespace velmor {

// One voice search: the listening dialog's state and the text it shows. The view shows a
// dialog for it (HomeScreenState::listeningStarted), reports when it has built it and when
// the user closed it; the run's handlers update the heard text and close the dialog.
class ListeningRun : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString heardText READ heardText NOTIFY heardTextChanged)
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)

public:
    explicit ListeningRun(std::function<void()> cancelRecognizer, QObject* parent = nullptr);

    QString heardText() const { return m_heardText; }
    bool isOpen() const { return m_open; }
    // The dialog has been built: from now on the heard text reaches it and it can be closed.
    bool built() const { return m_built; }

    // The view built this run's dialog.
    Q_INVOKABLE void dialogBuilt();
    // The view closed the dialog by itself (Back): the recogniser keeps listening.
    Q_INVOKABLE void dialogDismissed();
    // "Отменить": the recogniser stops (a failure is swallowed), then the dialog closes.
    Q_INVOKABLE void cancel();

    // Shows the words in the dialog; nothing before the dialog has been built.
    void setHeardText(const QString& text);
    // Closes this run's dialog when it is open; otherwise nothing.
    void closeDialog();

signals:
    void heardTextChanged();
    void openChanged();
    // The view closes the dialog.
    void closeRequested();

private:
    std::function<void()> m_cancelRecognizer;
    QString m_heardText;
    bool m_built = false;
    bool m_open = false;
};

} // namespace velmor
