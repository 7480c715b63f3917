// The course page: course with its picture and best lap, number of laps.
#include <string>
#include <vector>

#include "menu/scene_state.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/lap_time_text.h"
#include "menu/menu.h"
#include "net/network_lobby.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kPictureEntry = 2;
constexpr int kBestLapEntry = 4;
constexpr int kCourseEntry = 6;
constexpr int kLapEntry = 7;
constexpr int kLapChoices = 20;
}  // namespace

void CMenu::BuildCourseSelectPage() {
    const int white = PackColor(255, 255, 255);
    const int courseIndex = course ? course->race.courseIndex : 0;
    const int lapCount = course ? static_cast<int>(course->race.lapCount) : 1;

    std::vector<std::string> bestLaps;
    for (int k = 0; k < kCourseCount; ++k) bestLaps.push_back(LapTimeText(course ? course->courses[k].bestLap : NoTime));
    std::vector<std::string> laps;
    for (int n = 1; n <= kLapChoices; ++n) laps.push_back("← " + std::to_string(n) + " →");

    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 50, TitleFont, PackColor(255, 128, 255), 0, {Tr("コース選択")});
    AddGraphicEntry(480, 230, courseIndex, 0.4,
                    {CoursePictureImage, CoursePictureImage + 1, CoursePictureImage + 2});
    AddStringEntry(730, 150, MenuFont, white, 0, {Tr("ベストラップ")});
    AddStringEntry(800, 180, MenuFont, white, courseIndex, std::move(bestLaps));
    AddStringEntry(380, 440, MenuFont, white, 0, {Tr("周回数")});
    AddStringEntry(480, 380, MenuFont, white, courseIndex, {Tr("← 回転 →"), Tr("← 富士 →"), Tr("← 箱庭 →")});
    AddStringEntry(580, 440, MenuFont, white, lapCount - 1, std::move(laps));
    AddStringEntry(480, 520, MenuFont, white, 0, {Tr("寿司の選択へ")});
    cursor = kCourseEntry;
    leaveHook = &CMenu::ApplyCourseChoice;

    SetHandler(kCourseEntry, Right, &CMenu::ChangeValue, 1, {-1, kPictureEntry, kBestLapEntry});
    SetHandler(kCourseEntry, Left, &CMenu::ChangeValue, 0, {-1, kPictureEntry, kBestLapEntry});
    SetHandler(kLapEntry, Right, &CMenu::ChangeValue, 1, {-1});
    SetHandler(kLapEntry, Left, &CMenu::ChangeValue, 0, {-1});
    SetHandler(8, Accelerate, &CMenu::GoToScene, SushiSelectSetup, {-1});
    LinkCursor(Down, kCourseEntry, +1);
    LinkCursor(Up, kCourseEntry, -1);
    SetCancelToScene(kCourseEntry, TitleSetup, {-1});

    // Hosting a network game, the guests see the choice as it is made.
    if (network && network->Hosting()) {
        AddStringEntry(480, 553, PanelSmallFont, PackColor(200, 200, 200), 0,
                       {Tr("ネット対戦のホスト：選んだコースと周回数は参加者にも表示されます")});
        frameHook = &CMenu::PushNetworkCourseChoice;
        PushNetworkCourseChoice();
    }
}

int CMenu::PushNetworkCourseChoice() {
    if (network) network->SetCourse(EntryIndex(kCourseEntry), EntryIndex(kLapEntry) + 1);
    return 0;
}

// Also on the way back to the title: the choice is kept either way.
int CMenu::ApplyCourseChoice() {
    if (!course) return 0;
    course->race.lapCount = static_cast<std::uint32_t>(EntryIndex(kLapEntry) + 1);
    for (std::uint32_t& lap : course->race.lap) lap = 1;
    course->SelectCourse(EntryIndex(kCourseEntry));
    return 0;
}
