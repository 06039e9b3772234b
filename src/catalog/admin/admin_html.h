#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/admin/admin_backend.h"

namespace velmor::catalog {

// Text made safe inside HTML elements and double-quoted attributes.
std::string escapeHtml(std::string_view text);

// The pages of the admin site. Every text from outside (source names, addresses, errors,
// titles) is escaped; `formToken` goes into every form.
std::string loginHtml(const std::string& message);

struct AdminView {
    std::vector<AdminSource> sources;
    bool tmdbKeySet = false;
    std::string message;       // the result of the last action; "" for none
    bool messageIsError = false;
    std::string query;         // the search box's text
    std::string searchAnswer;  // the app's answer for it ({"results":[...]}); "" for no search
    std::string formToken;
};
std::string adminHtml(const AdminView& view);

} // namespace velmor::catalog
