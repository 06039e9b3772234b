/*
 * Checks PreferenceStore on an INI file in a temporary folder. Synced values must read back the
 * same from a new store, and removed or never-written keys must read as nullopt. Entries of the
 * wrong type, written by hand, must throw PreferenceTypeError. readHomeSettings must treat an
 * empty category list and an empty sort as unset.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/preference_store.h"

using velmor::PreferenceStore;
using velmor::PreferenceTypeError;

namespace {

class PreferenceStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("prefs.ini")); }
    QTemporaryDir dir;
};

TEST_F(PreferenceStoreTest, ValuesSurviveAReopen)
{
    {
        PreferenceStore store(path());
        store.writeStringList(QStringLiteral("list"), {QStringLiteral("Игры"), QStringLiteral("Софт")});
        // One-element and empty lists must survive as lists, not collapse into a string or an
        // absent key.
        store.writeStringList(QStringLiteral("one"), {QStringLiteral("Игры")});
        store.writeStringList(QStringLiteral("none"), {});
        store.writeString(QStringLiteral("text"), QStringLiteral("date"));
        store.writeBool(QStringLiteral("flag"), true);
        store.sync();
    }
    PreferenceStore store(path());
    EXPECT_EQ(store.readStringList(QStringLiteral("list")),
              (QStringList{QStringLiteral("Игры"), QStringLiteral("Софт")}));
    EXPECT_EQ(store.readStringList(QStringLiteral("one")), QStringList{QStringLiteral("Игры")});
    EXPECT_EQ(store.readStringList(QStringLiteral("none")), QStringList{});
    EXPECT_EQ(store.readString(QStringLiteral("text")), QStringLiteral("date"));
    EXPECT_EQ(store.readBool(QStringLiteral("flag")), true);
    // Absent keys read as nullopt for strings and bools alike.
    EXPECT_EQ(store.readString(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(store.readBool(QStringLiteral("absent")), std::nullopt);
}

TEST_F(PreferenceStoreTest, RemovedKeysReadAsAbsent)
{
    PreferenceStore store(path());
    store.writeString(velmor::prefs::watchAction, QStringLiteral("org.videolan.vlc"));
    // Removing a key makes it read as absent, not as an empty string.
    store.remove(velmor::prefs::watchAction);
    EXPECT_EQ(store.readString(velmor::prefs::watchAction), std::nullopt);
}

TEST_F(PreferenceStoreTest, WronglyTypedValuesAreErrors)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Hand-written values: a bool that is not true or false, a comma list read where a string is
    // asked for, and a serialized @Variant read where a string list is asked for; each read must
    // throw.
    file.write("[General]\nflag=maybe\nlist=a, b\nnumber=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)\n");
    file.close();
    PreferenceStore store(path());
    EXPECT_THROW(store.readBool(QStringLiteral("flag")), PreferenceTypeError);
    EXPECT_THROW(store.readString(QStringLiteral("list")), PreferenceTypeError);
    EXPECT_THROW(store.readStringList(QStringLiteral("number")), PreferenceTypeError);
}

TEST_F(PreferenceStoreTest, HomeSettingsIgnoreEmptyListAndEmptySort)
{
    PreferenceStore store(path());
    // An empty store yields no category set.
    EXPECT_FALSE(velmor::readHomeSettings(store).enabledCategories);

    // An empty list and an empty sort still read as unset, while an explicit false for listView is
    // kept as false.
    store.writeStringList(velmor::prefs::categories, {});
    store.writeString(velmor::prefs::sort, QString());
    store.writeBool(velmor::prefs::listView, false);
    const auto settings = velmor::readHomeSettings(store);
    EXPECT_FALSE(settings.enabledCategories);
    EXPECT_FALSE(settings.sort);
    EXPECT_EQ(settings.listView, false);
}

} // namespace
