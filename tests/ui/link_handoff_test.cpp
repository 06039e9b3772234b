/*
 * Checks which addresses LinkHandoff passes to a UrlLauncher: each case runs twice, first with no
 * stream allowed and then after allowTorrServerStream, and the result of open is compared with how
 * many addresses the recording launcher received.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/url_launcher.h"
#include "support/await_task.h"
#include "ui/link_handoff.h"

namespace {

using velmor::LinkHandoff;
using velmor::test::awaitTask;

// Records every address it is asked to open and reports success, so a refused link shows as no new
// entry in opened rather than as a launcher failure.
class RecordingLauncher : public velmor::UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url, QString, QString) override
    {
        opened << url.toString();
        co_return true;
    }
    QStringList opened;
};

// Which addresses another app may be handed: magnet links and this machine's plain http
// streams always, a remote stream only once the screen has prepared it.
TEST(LinkHandoff, OnlyMagnetsAndPreparedStreamsLeave)
{
    const QString torrServer = QStringLiteral("http://192.168.1.5:8090/stream/Film.mkv?link=abc&play");
    const struct {
        const char* url;
        bool leaves;
        bool leavesOnceAllowed;
    } cases[] = {
        {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567", true, true},
        {"http://127.0.0.1:8090/t/Film.mkv", true, true},
        {"http://localhost:8090/t/Film.mkv", true, true},
        {"https://127.0.0.1:8090/t/Film.mkv", false, false},
        {"http://127.0.0.2:8090/t/Film.mkv", false, false},
        {"http://192.168.1.5:8090/stream/Film.mkv?link=abc&play", false, true},
        {"http://192.168.1.5:8090/stream/Other.mkv", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"", false, false},
    };
    // A fresh launcher and handoff for each pass keep the allowance out of the first pass.
    for (bool allowed : {false, true}) {
        RecordingLauncher launcher;
        LinkHandoff handoff(&launcher, nullptr);
        if (allowed)
            handoff.allowTorrServerStream(QUrl(torrServer, QUrl::StrictMode));
        for (const auto& c : cases) {
            // The allowed stream leaves only in the second pass, while the same host with another
            // path never does.
            const bool expected = allowed ? c.leavesOnceAllowed : c.leaves;
            const qsizetype before = launcher.opened.size();
            EXPECT_EQ(awaitTask(handoff.open(QString::fromUtf8(c.url), QStringLiteral("system"), QString())), expected)
                << c.url << (allowed ? " (allowed)" : "");
            EXPECT_EQ(launcher.opened.size(), before + (expected ? 1 : 0)) << c.url;
        }
    }
}

} // namespace
