#pragma once

#include <string>
#include <utility>

namespace velmor::catalog {

// A key or token from the configuration. It has no stream operator and no conversion, so it
// reaches a log line or an answer only through an explicit reveal() at the one place that
// sends it to its owner.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string value) : m_value(std::move(value)) {}

    bool empty() const { return m_value.empty(); }
    const std::string& reveal() const { return m_value; }

    friend bool operator==(const SecretText&, const SecretText&) = default;

private:
    std::string m_value;
};

} // namespace velmor::catalog
