// velmor-demo-media RECIPES OUT_ROOT: makes the demo's clips and their torrents for the recipes
// under OUT_ROOT (in a folder named after the recipes' fingerprint, as the app looks for them)
// and removes the sets made for older recipes. The build runs it, so the app finds its demo
// ready on the first start; it prints the folder it made or found.
#include <atomic>
#include <exception>
#include <iostream>

#include <QCoreApplication>
#include <QDir>

#include "catalog/demo/demo_media.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::cerr << "usage: velmor-demo-media RECIPES OUT_ROOT\n";
        return 2;
    }
    try {
        const auto releases = velmor::demo::readRecipes(argv[1]);
        const std::atomic<bool> never = false;
        const QString root = QString::fromLocal8Bit(argv[2]);
        const QString folder = velmor::demo::ensureMedia(releases, root, never);
        for (const QString& entry : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (QDir(root).filePath(entry) != folder)
                QDir(QDir(root).filePath(entry)).removeRecursively();
        }
        std::cout << folder.toStdString() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velmor-demo-media: " << e.what() << '\n';
        return 1;
    }
}
