// The results page: the seats ranked by total time.
#include <array>
#include <string>
#include <utility>

#include "menu/scene_state.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/lap_time_text.h"
#include "menu/menu.h"
#include "menu/ranking.h"
#include "net/network_lobby.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "platform/text/catalogue.h"

namespace {
// Counted in the order of adding: background 0, title 1, column headings 2 to 5, places 6 to 9,
// names 10 to 13, sushi 14 to 17, times 18 to 21. Each column must add exactly one entry per seat,
// or this number no longer fits.
constexpr int kBackEntry = 22;
// The first gap is 80 pixels and the others 55, which leaves room for the winner's larger text.
constexpr int kRowY[4] = {195, 275, 330, 385};
constexpr int kPictureY[4] = {210, 288, 343, 398};

// As the sushi page names the levels.
std::string ComputerName(SeatDriver driver) {
    // A driver outside the three levels gets the plain, untranslated name.
    switch (driver) {
        case SeatDriver::ComWeak: return Tr("COM弱");
        case SeatDriver::ComMedium: return Tr("COM中");
        case SeatDriver::ComStrong: return Tr("COM強");
        default: return "COM";
    }
}

// The index is not checked here; BuildResultPage calls it only for 0 up to kSushiTypeCount - 1.
int SushiImage(int sushi) {
    constexpr int kImages[] = {TunaImage, SalmonImage, SquidImage, OctopusImage};
    return kImages[sushi];
}
}  // namespace

void CMenu::BuildResultPage() {
    const int white = PackColor(255, 255, 255);
    const int heading = PackColor(0, 150, 255);
    std::array<RankingRow, kSeatCount> rows;
    // Without a course the page still has its four rows, in seat order, with no time and no sushi.
    for (int p = 0; p < kSeatCount; ++p) rows[p] = {NoTime, p + 1, -1};
    if (course) rows = RankRace(*course);

    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 50, MenuFont, PackColor(255, 128, 255), 0, {Tr("リザルト")});
    AddStringEntry(170, 120, MenuFont, heading, 0, {Tr("順位")});
    AddStringEntry(370, 120, MenuFont, heading, 0, {Tr("プレイヤー名")});
    AddStringEntry(586, 120, MenuFont, heading, 0, {Tr("寿司")});
    AddStringEntry(770, 120, MenuFont, heading, 0, {"Time"});
    AddStringEntry(170, 195, TitleFont, PackColor(244, 255, 37), 0, {Tr("1位")});
    AddStringEntry(170, 275, MenuFont, PackColor(195, 195, 195), 0, {Tr("2位")});
    AddStringEntry(170, 330, MenuFont, PackColor(214, 140, 65), 0, {Tr("3位")});
    AddStringEntry(170, 385, MenuFont, PackColor(98, 161, 83), 0, {Tr("4位")});
    // The winner's row is written larger.
    for (int r = 0; r < kSeatCount; ++r)
        AddStringEntry(370, kRowY[r], r == 0 ? TitleFont : MenuFont, white, 0,
                       {rows[r].computer ? ComputerName(rows[r].driver) : Tr("プレイヤー{1}", {std::to_string(rows[r].player)})});
    for (int r = 0; r < kSeatCount; ++r) {
        const int sushi = rows[r].sushi;
        // An empty seat has sushi -1 and gets an empty text in place of a picture, which keeps the
        // later entry numbers unchanged.
        if (sushi >= 0 && sushi < kSushiTypeCount)
            AddGraphicEntry(586, kPictureY[r], 0, r == 0 ? 0.6 : 0.5, {SushiImage(sushi)});
        else
            AddStringEntry(586, r == 0 ? 210 : kRowY[r], MenuFont, white, 0, {""});
    }
    // An unfinished computer has no time of its own, so its field stays blank.
    for (int r = 0; r < kSeatCount; ++r)
        AddStringEntry(770, kRowY[r], r == 0 ? TitleFont : MenuFont, white, 0,
                       {rows[r].unfinished ? std::string() : LapTimeText(rows[r].time)});
    // A network game goes back to its lobby: the host to the course, a guest
    // to the seats; a cup on to its standings.
    const int back = cup ? StandingsSetup : network && !network->Hosting() ? SushiSelectSetup : CourseSelectSetup;
    // Tests the cup before the network, as the choice of scene above does, so text and destination
    // agree.
    AddStringEntry(480, 520, MenuFont, white, 0,
                   {cup ? Tr("順位表へ") : network ? Tr("ロビーへ戻る") : Tr("コース選択へ戻る")});
    cursor = kBackEntry;
    // A cup race is scored through this hook on leaving the page, not while it is built.
    leaveHook = cup ? &CMenu::ScoreCupRace : &CMenu::DoNothing;

    SetHandler(kBackEntry, Accelerate, &CMenu::GoToScene, back, {-1});
    // Brake leads to the same scene as Accelerate: the page has a single way out.
    SetHandler(kBackEntry, Brake, &CMenu::GoToScene, back, {-1});
    LinkCursor(Down, kBackEntry, +1);
    LinkCursor(Up, kBackEntry, -1);
}
