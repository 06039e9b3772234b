#pragma once

#include <QString>

namespace velmor {

// The system clipboard; setText may throw when the platform refuses.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

// The clipboard of the running Qt GUI application.
class QtClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
};

} // namespace velmor
