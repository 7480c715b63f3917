// The course page: course with its picture and best lap, number of laps.
#include <algorithm>
#include <string>
#include <vector>

#include "menu/scene_state.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/cup_list.h"
#include "menu/lap_time_text.h"
#include "menu/menu.h"
#include "net/network_lobby.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kPictureEntry = 2;
constexpr int kBestLapHeadingEntry = 3;
constexpr int kBestLapEntry = 4;
constexpr int kCourseEntry = 6;
constexpr int kLapEntry = 7;
constexpr int kSushiEntry = 8;
constexpr int kLapChoices = 20;
// A cup shows its three courses' pictures, their names and the points.
constexpr int kCupPictureEntry = 9;
constexpr int kCupPointsEntry = 13;
constexpr int kCupPictureX[kCupRaceCount] = {340, 480, 620};

// Why a course cannot be raced, in a few words and the file's line.
std::string ShortReason(const CourseData& course) {
    if (course.problems.empty()) return "";
    const CourseProblem& first = course.problems.front();
    std::string why;
    switch (first.kind) {
        case CourseProblemKind::Damaged: why = Tr("走れないコース：ファイルが壊れています"); break;
        case CourseProblemKind::Wall: why = Tr("走れないコース：閉じていない壁があります"); break;
        case CourseProblemKind::Gate: why = Tr("走れないコース：コースを横切らないゲートがあります"); break;
        case CourseProblemKind::NoGates: why = Tr("走れないコース：ゲートがありません"); break;
        case CourseProblemKind::StartSpot: why = Tr("走れないコース：壁にかかるスタート位置があります"); break;
        case CourseProblemKind::StartSpots: why = Tr("走れないコース：スタート位置が四つありません"); break;
        case CourseProblemKind::Unreadable: why = Tr("走れないコース：ファイルを読めません"); break;
    }
    if (first.line > 0) why += Tr("（{1}行目）", {std::to_string(first.line)});
    return why;
}

// The courses the page lists: the game's own and the players', also in a
// network game (a guest that lacks one is sent it); not those this machine
// was sent by others.
int ListedCourses(const CCourse* course, const NetworkLobby*) { return course ? course->ListedCourseCount() : 0; }
}  // namespace

void CMenu::BuildCourseSelectPage() {
    const int white = PackColor(255, 255, 255);
    const int lapCount = course ? static_cast<int>(course->race.lapCount) : 1;
    const int listed = ListedCourses(course, network);
    // After the courses, the cups (never in a network game: a cup is this machine's own).
    const std::vector<CupChoice> cups = course && !network ? OfferedCups(*course) : std::vector<CupChoice>{};
    int choice = course ? std::clamp(course->race.courseIndex, 0, std::max(listed - 1, 0)) : 0;
    for (int c = 0; c < static_cast<int>(cups.size()); ++c)
        if (cups[static_cast<std::size_t>(c)].cup == chosenCup) choice = listed + c;

    std::vector<std::string> names, bestLapHeadings, bestLaps, reasons;
    std::vector<int> pictures;
    for (int k = 0; k < listed; ++k) {
        const CourseData& data = course->courses[static_cast<std::size_t>(k)];
        names.push_back("← " + (data.shipped ? Tr(data.name) : data.name) + " →");
        pictures.push_back(data.picture);
        bestLapHeadings.push_back(Tr("ベストラップ"));
        bestLaps.push_back(LapTimeText(data.bestLap));
        reasons.push_back(ShortReason(data));
    }
    if (listed == 0) {
        names.emplace_back();
        pictures.push_back(-1);
        bestLapHeadings.emplace_back();
        bestLaps.emplace_back();
        reasons.emplace_back();
    }
    const std::size_t rows = names.size();
    std::vector<int> cupPictures[kCupRaceCount];
    for (std::vector<int>& shown : cupPictures) shown.assign(rows, -1);
    std::vector<std::string> cupCourses(rows), cupPoints(rows);
    for (const CupChoice& cup : cups) {
        names.push_back("← " + CupName(cup.cup) + " →");
        pictures.push_back(-1);
        bestLapHeadings.emplace_back();
        bestLaps.emplace_back();
        reasons.emplace_back();
        std::string courseNames;
        for (int race = 0; race < kCupRaceCount; ++race) {
            cupPictures[race].push_back(course->courses[static_cast<std::size_t>(cup.courses[race])].picture);
            courseNames += (race == 0 ? "" : " → ") + CourseName(*course, cup.courses[race]);
        }
        cupCourses.push_back(courseNames);
        cupPoints.push_back(CupPointsText());
    }
    std::vector<std::string> laps;
    for (int n = 1; n <= kLapChoices; ++n) laps.push_back("← " + std::to_string(n) + " →");

    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 50, TitleFont, PackColor(255, 128, 255), 0, {Tr("コース選択")});
    AddPictureEntry(480, 230, choice, 0.4, std::move(pictures));
    AddStringEntry(730, 150, MenuFont, white, choice, std::move(bestLapHeadings));
    AddStringEntry(800, 180, MenuFont, white, choice, std::move(bestLaps));
    AddStringEntry(380, 440, MenuFont, white, 0, {Tr("周回数")});
    AddStringEntry(480, 380, MenuFont, white, choice, std::move(names));
    AddStringEntry(580, 440, MenuFont, white, lapCount - 1, std::move(laps));
    AddStringEntry(480, 520, MenuFont, white, 0, {Tr("寿司の選択へ")});
    cursor = kCourseEntry;
    leaveHook = &CMenu::ApplyCourseChoice;

    std::vector<int> together = {-1, kPictureEntry, kBestLapHeadingEntry, kBestLapEntry};
    SetHandler(kLapEntry, Right, &CMenu::ChangeValue, 1, {-1});
    SetHandler(kLapEntry, Left, &CMenu::ChangeValue, 0, {-1});
    SetHandler(kSushiEntry, Accelerate, &CMenu::GoToSushiIfRaceable, SushiSelectSetup, {-1});
    LinkCursor(Down, kCourseEntry, +1);
    LinkCursor(Up, kCourseEntry, -1);
    SetCancelToScene(kCourseEntry, TitleSetup, {-1});

    if (!cups.empty()) {
        for (int race = 0; race < kCupRaceCount; ++race)
            AddPictureEntry(kCupPictureX[race], 215, choice, 0.16, std::move(cupPictures[race]));
        AddStringEntry(480, 280, MenuFont, white, choice, std::move(cupCourses));
        AddStringEntry(480, 325, PanelSmallFont, PackColor(230, 230, 230), choice, std::move(cupPoints));
        for (int entry = kCupPictureEntry; entry <= kCupPointsEntry; ++entry) together.push_back(entry);
    }
    // Below the course's name: why it cannot be raced, for a course that cannot.
    together.push_back(static_cast<int>(entries.size()));
    AddStringEntry(480, 410, PanelSmallFont, PackColor(255, 170, 150), choice, std::move(reasons));
    SetHandler(kCourseEntry, Right, &CMenu::ChangeValue, 1, together);
    SetHandler(kCourseEntry, Left, &CMenu::ChangeValue, 0, together);

    // Hosting a network game, the guests see the choice as it is made.
    if (network && network->Hosting()) {
        AddStringEntry(480, 553, PanelSmallFont, PackColor(200, 200, 200), 0,
                       {Tr("ネット対戦のホスト：選んだコースと周回数は参加者にも表示されます")});
        frameHook = &CMenu::PushNetworkCourseChoice;
        PushNetworkCourseChoice();
    }
}

int CMenu::PushNetworkCourseChoice() {
    const int choice = EntryIndex(kCourseEntry);
    if (!network || !course || !course->HasCourse(choice)) return 0;
    const CourseData& chosen = course->courses[static_cast<std::size_t>(choice)];
    // Named by its content; the game's own by the name every machine translates.
    network->SetCourse(chosen.fileHash, chosen.name, EntryIndex(kLapEntry) + 1);
    return 0;
}

// A course that cannot be raced stays on the page with its reason showing.
int CMenu::GoToSushiIfRaceable(int arg, const std::vector<int>& values) {
    const int choice = EntryIndex(kCourseEntry);
    if (course && choice < ListedCourses(course, network) && !course->CanRace(choice)) return 0;
    return GoToScene(arg, values);
}

// Also on the way back to the title: the choice is kept either way. A cup
// starts on its first course.
int CMenu::ApplyCourseChoice() {
    if (!course) return 0;
    course->race.lapCount = static_cast<std::uint32_t>(EntryIndex(kLapEntry) + 1);
    for (std::uint32_t& lap : course->race.lap) lap = 1;
    const int choice = EntryIndex(kCourseEntry);
    const int listed = ListedCourses(course, network);
    const std::vector<CupChoice> cups = network ? std::vector<CupChoice>{} : OfferedCups(*course);
    chosenCup = -1;
    if (choice >= listed && choice - listed < static_cast<int>(cups.size())) {
        const CupChoice& cup = cups[static_cast<std::size_t>(choice - listed)];
        chosenCup = cup.cup;
        course->SelectCourse(cup.courses[0]);
        return 0;
    }
    course->SelectCourse(choice);
    return 0;
}
