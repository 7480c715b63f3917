// The sushi page: for each seat a sushi (or none) and a steering mode.
#include <string>
#include <vector>

#include "menu/scene_state.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/cup_list.h"
#include "menu/menu.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kPictureEntry = 6;
constexpr int kStarEntry = 15;  // four rows of four seats
constexpr int kStartEntry = 31;
constexpr int kSushiEntry = 32;
constexpr int kSteeringEntry = 36;

int SeatX(int seat) { return 220 + 200 * seat; }

// In choice order: none, tuna, salmon, squid, octopus.
const std::vector<std::string> kStarRows[4] = {
    {"", "★★★★　", "★★★　　", "★★★★★", "★★　　　"},  // top speed
    {"", "★★★　　", "★★★★　", "★★★★★", "★★　　　"},  // acceleration
    {"", "★★★★　", "★★★　　", "★★　　　", "★★★★★"},  // turning
    {"", "★★★　　", "★★★★　", "★★★★★", "★★　　　"},  // brake
};
constexpr int kStarRowY[4] = {370, 410, 450, 490};

// Who drives the seat, in the order the steering entry steps through: a player
// with free or handle steering, or the computer at one of its three levels.
const char* const kSteeringChoices[] = {"フリー", "ハンドル", "COM弱", "COM中", "COM強"};
constexpr int kFreeChoice = 0;
constexpr int kHandleChoice = 1;
constexpr int kFirstComputerChoice = 2;

int SteeringChoice(const CCourse* course, int seat) {
    if (!course) return kFreeChoice;
    if (IsComputer(course->race.seatDriver[seat]))
        return kFirstComputerChoice + static_cast<int>(course->race.seatDriver[seat]) - static_cast<int>(SeatDriver::ComWeak);
    const bool handleSteering = course->cars[seat] && !course->cars[seat]->IsFreeSteering();
    return handleSteering ? kHandleChoice : kFreeChoice;
}

SeatDriver DriverOfChoice(int choice) {
    if (choice < kFirstComputerChoice) return SeatDriver::Player;
    return static_cast<SeatDriver>(static_cast<int>(SeatDriver::ComWeak) + choice - kFirstComputerChoice);
}
}  // namespace

void CMenu::BuildSushiSelectPage() {
    const int white = PackColor(255, 255, 255);
    int sushiChoice[kSeatCount];
    int steeringChoice[kSeatCount];
    for (int p = 0; p < kSeatCount; ++p) {
        sushiChoice[p] = course ? course->race.sushiType[p] + 1 : 0;
        steeringChoice[p] = SteeringChoice(course, p);
    }

    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 50, TitleFont, PackColor(255, 128, 255), 0, {Tr("寿司選択")});
    const char* const seatNames[kSeatCount] = {"一人目", "二人目", "三人目", "四人目"};
    for (int p = 0; p < kSeatCount; ++p) AddStringEntry(SeatX(p), 110, MenuFont, white, 0, {Tr(seatNames[p])});
    for (int p = 0; p < kSeatCount; ++p)
        AddGraphicEntry(SeatX(p), 190, sushiChoice[p], 1.0, {-1, TunaImage, SalmonImage, SquidImage, OctopusImage});
    AddStringEntry(70, 290, MenuFont, white, 0, {Tr("操作")});
    AddStringEntry(70, 370, MenuFont, white, 0, {Tr("最高速度")});
    AddStringEntry(70, 410, MenuFont, white, 0, {Tr("加速")});
    AddStringEntry(70, 450, MenuFont, white, 0, {Tr("旋回")});
    AddStringEntry(70, 490, MenuFont, white, 0, {Tr("ブレーキ")});
    for (int row = 0; row < 4; ++row)
        for (int p = 0; p < kSeatCount; ++p)
            AddStringEntry(SeatX(p), kStarRowY[row], MenuFont, white, sushiChoice[p], kStarRows[row]);
    AddStringEntry(480, 550, MenuFont, white, 0, {Tr("ゲーム開始")});
    for (int p = 0; p < kSeatCount; ++p)
        AddStringEntry(SeatX(p), 250, MenuFont, white, sushiChoice[p], {Tr("なし"), Tr("マグロ"), Tr("サーモン"), Tr("イカ"), Tr("タコ")});
    std::vector<std::string> steeringChoices;
    for (const char* choice : kSteeringChoices) steeringChoices.push_back(Tr(choice));
    for (int p = 0; p < kSeatCount; ++p)
        AddStringEntry(SeatX(p), 290, MenuFont, white, steeringChoice[p], steeringChoices);
    cursor = kSushiEntry;
    leaveHook = &CMenu::ApplySushiChoice;

    for (int p = 0; p < kSeatCount; ++p) {
        const int e = kSushiEntry + p;
        const int g = kSteeringEntry + p;
        SetHandler(e, Accelerate, &CMenu::ChangeValue, 1,
                   {-1, kPictureEntry + p, kStarEntry + p, kStarEntry + 4 + p, kStarEntry + 8 + p, kStarEntry + 12 + p});
        SetHandler(g, Accelerate, &CMenu::ChangeValue, 1, {-1});
        SetHandler(e, Right, &CMenu::SetCursor, e + 1, {-1});
        SetHandler(e, Left, &CMenu::SetCursor, e - 1, {-1});
        SetHandler(g, Right, &CMenu::SetCursor, g + 1, {-1});
        SetHandler(g, Left, &CMenu::SetCursor, g - 1, {-1});
        SetHandler(e, Up, &CMenu::SetCursor, kStartEntry, {-1});
        SetHandler(e, Down, &CMenu::SetCursor, g, {-1});
        SetHandler(g, Up, &CMenu::SetCursor, e, {-1});
        SetHandler(g, Down, &CMenu::SetCursor, kStartEntry, {-1});
    }
    // The ends of the seat rows wrap round.
    SetHandler(kSushiEntry, Left, &CMenu::SetCursor, kSushiEntry + 3, {-1});
    SetHandler(kSushiEntry + 3, Right, &CMenu::SetCursor, kSushiEntry, {-1});
    SetHandler(kSteeringEntry, Left, &CMenu::SetCursor, kSteeringEntry + 3, {-1});
    SetHandler(kSteeringEntry + 3, Right, &CMenu::SetCursor, kSteeringEntry, {-1});

    SetHandler(kStartEntry, Up, &CMenu::SetCursor, kSteeringEntry, {-1});
    SetHandler(kStartEntry, Down, &CMenu::SetCursor, kSushiEntry, {-1});
    SetHandler(kStartEntry, Accelerate, &CMenu::GoToScene, RaceSetup, {-1});
    SetCancelToScene(30, CourseSelectSetup, {-1});
}

// Also on the way back: the seats always take what the page shows. With no
// seat taken the page is built again, whatever it was left for.
int CMenu::ApplySushiChoice() {
    if (!course) return 0;
    bool anyone = false;
    for (int p = 0; p < kSeatCount; ++p) {
        const int sushi = EntryIndex(kSushiEntry + p) - 1;
        const int steering = EntryIndex(kSteeringEntry + p);
        course->SetRacer(sushi, p);
        course->race.seatDriver[p] = DriverOfChoice(steering);
        if (sushi == -1) continue;
        anyone = true;
        // A computer racer points where it wants to go: free steering.
        if (course->cars[p]) course->cars[p]->SetFreeSteering(steering != kHandleChoice);
    }
    if (!anyone) sceneState = SushiSelectSetup;
    // The race chosen on the course page begins: a cup's first.
    if (sceneState == RaceSetup && !network) {
        cup.reset();
        for (const CupChoice& offered : OfferedCups(*course))
            if (offered.cup == chosenCup) cup.emplace(offered.cup, offered.courses);
    }
    return 0;
}
