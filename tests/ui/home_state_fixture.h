#pragma once
// A home screen state over a store in a temporary folder, against a loopback search service
// that answers every request with one record "A".

#include <memory>

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>

#include "platform/preference_store.h"
#include "support/http_test_server.h"
#include "support/test_services.h"
#include "ui/home_screen_state.h"

namespace velmor::test {

class HomeStateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        services = std::make_unique<TestServices>(dir.filePath(QStringLiteral("prefs.ini")),
                                                  QUrl(QString::fromStdString(server.baseUrl())));
        store = &services->store;
        server.respond([](const HttpTestServer::Request&, httplib::Response& res) {
            res.set_content(R"({"results":[{"title":"A"}]})", "application/json");
        });
        state = std::make_unique<HomeScreenState>(services->all());
    }

    QTemporaryDir dir;
    HttpTestServer server;
    std::unique_ptr<TestServices> services;
    PreferenceStore* store = nullptr;
    std::unique_ptr<HomeScreenState> state;
};

} // namespace velmor::test
