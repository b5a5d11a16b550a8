// Where the settings files live: beside the program when its folder can be written.
#include "win/settings_folder.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "win/handles.h"

namespace {

TEST(SettingsFolder, BesideTheProgramWhenWritableElseInTheApplicationData) {
    // A writable program folder wins even when an application data path is given. Otherwise
    // Varnolet is joined to that path with a single separator, whether or not the path already
    // ends in a backslash.
    const struct {
        bool writable;
        const char* applicationData;
        const char* folder;
    } cases[] = {
        {true, "C:\\Users\\marie\\AppData\\Roaming", "C:\\Program Files\\Varnolet"},
        {false, "C:\\Users\\marie\\AppData\\Roaming", "C:\\Users\\marie\\AppData\\Roaming\\Varnolet"},
        {false, "C:\\Users\\marie\\AppData\\Roaming\\", "C:\\Users\\marie\\AppData\\Roaming\\Varnolet"},
        {false, "", "C:\\Program Files\\Varnolet"},   // no application data: a failed write tells it
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseSettingsFolder("C:\\Program Files\\Varnolet", c.writable, c.applicationData), c.folder)
            << c.writable << " " << c.applicationData;
}

TEST(SettingsFolder, AFolderIsWritableWhenAFileCanBeMadeInItAndTheTrialLeavesNothing) {
    TempFolder folder;
    EXPECT_TRUE(FolderIsWritable(folder.path()));
    WIN32_FIND_DATAW data;
    // Searched after the trial above, so a .tmp file that the trial left behind would make this
    // handle valid.
    const UniqueFindHandle find(FindFirstFileW(Utf8ToWide(folder / "*.tmp").c_str(), &data));
    EXPECT_FALSE(find.Valid());
    // A folder that does not exist gives a plain false, not an exception.
    EXPECT_FALSE(FolderIsWritable(folder / "absent"));
}

}  // namespace
