// The fixture of the folder-sync tests: a data folder under a test home, its
// contacts files and index, and sessions run by the stand-in session.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/session/session_driver.h"
#include "fake_session.h"
#include "support/temp_home.h"

namespace syncml::host {

using test::FakeSession;
using test::PhoneAdds;
using test::PhoneDeletes;
using test::PhoneHolds;
using test::PhoneReplaces;
using test::UidOf;
namespace fs = std::filesystem;

class HostFolderSync : public ::testing::Test {
protected:
    fs::path Dir() const { return home_.root() / "pc"; }
    fs::path Folder() const { return Dir() / "contacts"; }
    const DatastoreInfo& Contacts() const { return *FindDatastore("contacts"); }

    void Put(const std::string& name, const std::string& text) {
        fs::create_directories(Folder());
        syncml::test::WriteFile(Folder() / name, text);
    }

    // Every item file of the folder and its content.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        if (!fs::exists(Folder())) return files;
        for (const auto& e : fs::directory_iterator(Folder())) {
            files[e.path().filename().string()] = syncml::test::ReadFile(e.path());
        }
        return files;
    }

    std::string IndexBytes() const { return syncml::test::ReadFile(IndexPath(Dir(), Contacts())); }

    DatastoreSyncReport Sync(bool expectOk = true) {
        DatastoreSyncReport report;
        std::string error;
        bool ok = SyncDatastore(session_, Dir(), Contacts(), report, error);
        EXPECT_EQ(ok, expectOk) << error;
        return report;
    }

    // The phone's data as the store holds it after the last session.
    std::unique_ptr<CSyncMLDB_CT> Store() {
        auto store = MakeStore(DatastoreKind::Contacts);
        store->Load();
        return store;
    }

    syncml::test::TempHome home_;
    FakeSession session_;
};

}  // namespace syncml::host
