// A cup's pages: the standings after each race, the podium after the last.
#include <string>
#include <vector>

#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/cup_list.h"
#include "menu/menu.h"
#include "menu/ranking.h"
#include "menu/scene_state.h"
#include "platform/render/graphics.h"
#include "platform/text/catalogue.h"
#include "race/course.h"

namespace {
// The standings' columns and rows.
constexpr int kRankX = 90;
constexpr int kNameX = 260;
constexpr int kSushiX = 410;
constexpr int kRaceX[kCupRaceCount] = {535, 645, 755};
constexpr int kTotalX = 870;
constexpr int kRowY[kCupSeats] = {180, 250, 320, 390};
// Position of the "next" entry in BuildStandingsPage: 10 for background, titles and headings, 4
// ranks, 4 names, 4 pictures, 12 race scores, 4 totals and the points line make 39 entries before
// it, numbered 0 to 38. Adding or removing an entry above it means changing this number.
constexpr int kNextEntry = 39;
// Counted the same way in BuildPodiumPage: 3 for background and titles, then 3 boxes, 3 step
// numbers, 3 pictures and 6 texts come first, 18 in all.
constexpr int kPodiumBackEntry = 18;

const char* const kPlaceTexts[kCupSeats] = {"1位", "2位", "3位", "4位"};

int PlaceColor(int place) {
    switch (place) {
        case 0: return PackColor(244, 255, 37);
        case 1: return PackColor(195, 195, 195);
        case 2: return PackColor(214, 140, 65);
        default: return PackColor(98, 161, 83);
    }
}

// The sushi type is the index into the table, so the table must keep the order of the types and
// have one image for each. Any other number gives -1, which the pages also use for an empty place.
int SushiImage(int sushi) {
    constexpr int kImages[] = {TunaImage, SalmonImage, SquidImage, OctopusImage};
    return sushi >= 0 && sushi < kSushiTypeCount ? kImages[sushi] : -1;
}

// As the results page names them.
std::string RacerName(const CupRacer& racer) {
    if (!racer.computer) return Tr("プレイヤー{1}", {std::to_string(racer.seat + 1)});
    switch (racer.driver) {
        case SeatDriver::ComWeak: return Tr("COM弱");
        case SeatDriver::ComMedium: return Tr("COM中");
        case SeatDriver::ComStrong: return Tr("COM強");
        default: return "COM";
    }
}
}  // namespace

// A cup's page with no cup under way (it cannot be reached so): the course page instead.
void CMenu::LeaveToCoursePage() {
    // The scene is changed along with the page, so sceneState matches what is shown. The callers
    // return here before adding anything, so the course page's fixed entry numbers still start
    // from an empty list.
    sceneState = CourseSelectSetup;
    BuildCourseSelectPage();
}

// The race just run scores as the results page ranked it.
int CMenu::ScoreCupRace() {
    // Outside a cup this does nothing, so the hook suits single races as well.
    if (cup && course) cup->ScoreRace(RankRace(*course));
    return 0;
}

void CMenu::BuildStandingsPage() {
    if (!cup) return LeaveToCoursePage();
    const int white = PackColor(255, 255, 255);
    const int heading = PackColor(0, 150, 255);
    const std::vector<CupRacer> standings = cup->Standings();
    // Counts from 0 to match the race columns: after the second race it is 1, which highlights the
    // middle column.
    const int lastRace = cup->RacesRun() - 1;

    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 30, TitleFont, PackColor(255, 128, 255), 0, {Tr("順位表")});
    AddStringEntry(480, 80, MenuFont, white, 0,
                   {Tr("{1}　第{2}戦 / 全{3}戦", {CupName(cup->Number()), std::to_string(cup->RacesRun()),
                                                   std::to_string(kCupRaceCount)})});
    AddStringEntry(kRankX, 125, MenuFont, heading, 0, {Tr("順位")});
    AddStringEntry(kNameX, 125, MenuFont, heading, 0, {Tr("プレイヤー名")});
    AddStringEntry(kSushiX, 125, MenuFont, heading, 0, {Tr("寿司")});
    // The race just run stands out among the courses.
    for (int race = 0; race < kCupRaceCount; ++race)
        AddStringEntry(kRaceX[race], 130, PanelSmallFont, race == lastRace ? PackColor(255, 255, 255) : heading, 0,
                       {course ? CourseName(*course, cup->Course(race)) : std::string()});
    AddStringEntry(kTotalX, 125, MenuFont, heading, 0, {Tr("合計")});

    // Null for a rank nobody holds. The loops below still add an entry for such a row, with empty
    // text or picture -1, so that kNextEntry stays right with fewer racers.
    const auto row = [&](int r) -> const CupRacer* {
        return r < static_cast<int>(standings.size()) ? &standings[static_cast<std::size_t>(r)] : nullptr;
    };
    for (int r = 0; r < kCupSeats; ++r)
        AddStringEntry(kRankX, kRowY[r], MenuFont, PlaceColor(r), 0, {row(r) ? Tr(kPlaceTexts[r]) : std::string()});
    for (int r = 0; r < kCupSeats; ++r)
        AddStringEntry(kNameX, kRowY[r], MenuFont, white, 0, {row(r) ? RacerName(*row(r)) : std::string()});
    for (int r = 0; r < kCupSeats; ++r)
        AddGraphicEntry(kSushiX, kRowY[r] + 12, 0, 0.5, {row(r) ? SushiImage(row(r)->sushi) : -1});
    for (int race = 0; race < kCupRaceCount; ++race)
        for (int r = 0; r < kCupSeats; ++r) {
            // Negative points leave the cell blank. The race just run gets a plus sign, so 6
            // points show as "+6" there and as "6" in the other columns.
            const int points = row(r) ? row(r)->points[race] : -1;
            AddStringEntry(kRaceX[race], kRowY[r], MenuFont, race == lastRace ? PackColor(255, 220, 120) : white, 0,
                           {points < 0 ? std::string() : race == lastRace ? "+" + std::to_string(points)
                                                                          : std::to_string(points)});
        }
    for (int r = 0; r < kCupSeats; ++r)
        AddStringEntry(kTotalX, kRowY[r], r == 0 ? TitleFont : MenuFont, white, 0,
                       {row(r) ? std::to_string(row(r)->total) : std::string()});
    AddStringEntry(480, 450, PanelSmallFont, PackColor(200, 200, 200), 0, {CupPointsText()});
    AddStringEntry(480, 500, MenuFont, white, 0, {cup->Over() ? Tr("表彰式へ") : Tr("次のレースへ")});
    AddStringEntry(480, 545, MenuFont, white, 0, {Tr("カップをやめる")});
    cursor = kNextEntry;
    leaveHook = &CMenu::DoNothing;

    if (cup->Over()) SetHandler(kNextEntry, Accelerate, &CMenu::GoToScene, PodiumSetup, {-1});
    else SetHandler(kNextEntry, Accelerate, &CMenu::NextCupRace, 0, {-1});
    SetHandler(kNextEntry + 1, Accelerate, &CMenu::LeaveCup, 0, {-1});
    // Only two entries are in the round, 39 and 40, so Down and Up both switch between them.
    LinkCursor(Down, kNextEntry, +1);
    LinkCursor(Up, kNextEntry, -1);
    // Going back means leaving the cup: a choice of its own, never a slip of Brake.
    SetHandler(kNextEntry, Brake, &CMenu::SetCursor, kNextEntry + 1, {-1});
    // On the leaving entry Brake keeps the cursor where it is; only Accelerate there gives up the
    // cup.
    SetHandler(kNextEntry + 1, Brake, &CMenu::SetCursor, kNextEntry + 1, {-1});
}

// The cup's next course with the same seats and laps: the racers are put on
// its start grid as the sushi page would put them.
int CMenu::NextCupRace(int, const std::vector<int>& values) {
    if (!cup || !course) return GoToScene(CourseSelectSetup, values);
    // Each seat's steering is read before the course and racers are set again, and handed back to
    // its car afterwards, so the players' choice carries over to the next race.
    bool freeSteering[kSeatCount];
    for (int p = 0; p < kSeatCount; ++p) freeSteering[p] = course->IsSeatFreeSteering(p);
    // The course has to change before the SetRacer calls, as they place the racers on the selected
    // course's grid.
    course->SelectCourse(cup->NextCourse());
    for (std::uint32_t& lap : course->race.lap) lap = 1;
    for (int p = 0; p < kSeatCount; ++p) {
        course->SetRacer(course->race.sushiType[p], p);
        // A seat may have no car, so the pointer is tested first.
        if (course->cars[p]) course->cars[p]->SetFreeSteering(freeSteering[p]);
    }
    return GoToScene(RaceSetup, values);
}

// Only the cup under way is dropped. chosenCup is kept, so the course page can open on the same
// cup again.
int CMenu::LeaveCup(int, const std::vector<int>& values) {
    cup.reset();
    return GoToScene(CourseSelectSetup, values);
}

// The top three on their steps, the winner in the middle and highest.
void CMenu::BuildPodiumPage() {
    if (!cup) return LeaveToCoursePage();
    const int white = PackColor(255, 255, 255);
    const std::vector<CupRacer> standings = cup->Standings();
    // Steps in the order second, first, third, left to right.
    constexpr int kPlaces[3] = {1, 0, 2};
    constexpr int kStepX[3] = {250, 480, 710};
    // A smaller y is higher on the screen. The box heights come out as 110, 150 and 80, so each
    // step ends at y 500.
    constexpr int kStepTop[3] = {390, 350, 420};
    constexpr int kStepBottom = 500;
    const int stepColor[3] = {PackColor(196, 160, 112), PackColor(222, 184, 135), PackColor(176, 140, 96)};

    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 30, TitleFont, PackColor(255, 128, 255), 0, {Tr("表彰式")});
    AddStringEntry(480, 80, MenuFont, white, 0, {CupName(cup->Number())});
    // Draw goes through the entries in order, so the boxes are added first and the numbers and
    // pictures come on top of them.
    for (int s = 0; s < 3; ++s) {
        entries.emplace_back();
        entries.back().x = kStepX[s];
        entries.back().y = kStepTop[s];
        entries.back().content = std::make_shared<SDC_Box>(200, kStepBottom - kStepTop[s], stepColor[s]);
    }
    for (int s = 0; s < 3; ++s)
        AddStringEntry(kStepX[s], kStepTop[s] + 12, TitleFont, PackColor(90, 60, 30), 0, {std::to_string(kPlaces[s] + 1)});
    for (int s = 0; s < 3; ++s) {
        const int place = kPlaces[s];
        const CupRacer* racer = place < static_cast<int>(standings.size()) ? &standings[static_cast<std::size_t>(place)] : nullptr;
        // The winner's picture is larger and its centre is raised to match: 350 - 60 = 290,
        // against 390 - 50 = 340 for second place.
        const double scale = place == 0 ? 1.2 : 1.0;
        AddGraphicEntry(kStepX[s], kStepTop[s] - static_cast<int>(50 * scale), 0, scale, {racer ? SushiImage(racer->sushi) : -1});
    }
    for (int s = 0; s < 3; ++s) {
        const int place = kPlaces[s];
        const CupRacer* racer = place < static_cast<int>(standings.size()) ? &standings[static_cast<std::size_t>(place)] : nullptr;
        // Twice the picture's offset above the step, 120 or 100, so the texts clear the picture.
        // For the winner that is 230, with the name at 160 and the points at 198.
        const int top = kStepTop[s] - (place == 0 ? 120 : 100);
        AddStringEntry(kStepX[s], top - 70, place == 0 ? TitleFont : MenuFont, white, 0,
                       {racer ? RacerName(*racer) : std::string()});
        AddStringEntry(kStepX[s], top - 32, MenuFont, PlaceColor(place), 0,
                       {racer ? Tr("{1}点", {std::to_string(racer->total)}) : std::string()});
    }
    AddStringEntry(480, 540, MenuFont, white, 0, {Tr("コース選択へ戻る")});
    cursor = kPodiumBackEntry;
    leaveHook = &CMenu::DoNothing;

    SetHandler(kPodiumBackEntry, Accelerate, &CMenu::LeaveCup, 0, {-1});
    SetHandler(kPodiumBackEntry, Brake, &CMenu::LeaveCup, 0, {-1});
    // With a single entry in the round, each link wraps back to 18 and the cursor stays put.
    LinkCursor(Down, kPodiumBackEntry, +1);
    LinkCursor(Up, kPodiumBackEntry, -1);
}
