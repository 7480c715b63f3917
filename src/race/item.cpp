// Items lying on the course: spawning at random, ageing, drawing.
#include "race/item.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "media/computer_graphic.h"
#include "platform/render/graphics.h"
#include "race/course.h"

namespace {
constexpr int kMaxItems = 7;
constexpr int kItemLife = 500;
constexpr int kAppearFrameCount = 4;
constexpr float kItemSize = 32.0f;

// How an item pops up: the first picture for 2 frames, the others for 3.
int ImageSlotByLife(const FieldItem& item) {
    if (item.life >= 498) return item.appearImages[0];
    if (item.life >= 495) return item.appearImages[1];
    if (item.life >= 492) return item.appearImages[2];
    if (item.life >= 489) return item.appearImages[3];
    return item.restImage;
}
}  // namespace

int CItem::Init() {
    graphic = CComputerGraphic::GetInstance();
    return 0;
}

void CItem::Update() {
    if (!course) return;
    std::vector<FieldItem>& items = course->race.items;
    int& spawnTimer = course->race.spawnTimer;
    if (spawnTimer <= 0) {
        if (items.size() < kMaxItems) SpawnRandomItem();
        spawnTimer = course->race.random.UpTo(30) + 135;
    }
    spawnTimer -= 1;
    for (FieldItem& item : items) item.life -= 1;
    std::erase_if(items, [](const FieldItem& item) { return item.life <= 0; });
}

void CItem::SpawnRandomItem() {
    if (!course) return;
    // Soy sauce, wasabi and gari 27 chances in 101 each; roe the other 20.
    const int roll = course->race.random.UpTo(100);
    int kind = Gari;
    if (roll < 27) {
        kind = SoySauce;
    } else if (roll < 54) {
        kind = Wasabi;
    } else if (roll >= 81) {
        kind = Ikura;
    }
    SpawnItem(kind);
}

void CItem::SpawnItem(int kind) {
    if (!course || !course->HasCourse(course->race.courseIndex)) return;
    // A course without item areas simply has no items.
    const std::vector<ItemArea>& areas = course->CurrentCourse().itemAreas;
    if (areas.empty()) return;
    const int area = course->race.random.UpTo(static_cast<int>(areas.size()) - 1);
    if (area < 0 || area >= static_cast<int>(areas.size())) return;
    PlaceItem(kind, areas[area].radius, areas[area].x, areas[area].z);
}

void CItem::PlaceItem(int kind, int radius, int x, int z) {
    if (!course || kind < SoySauce || kind >= kItemKindCount) return;
    std::vector<FieldItem>& items = course->race.items;
    const double angle = course->race.random.UpTo(36) * 2.0 * std::numbers::pi / 36.0;
    // Twice the radius may pass int's range; the draw takes it whole.
    const double distance = static_cast<double>(course->race.random.UpTo64(2 * static_cast<std::int64_t>(radius))) * 0.5;

    FieldItem placed;
    placed.kind = kind;
    for (int frame = 0; frame < kAppearFrameCount; ++frame)
        placed.appearImages[frame] = SoySauceAppearImage + kind * kAppearFrameCount + frame;
    placed.restImage = SoySauceImage + kind;
    placed.position = {x + std::cos(angle) * distance, 1.0, z + std::sin(angle) * distance};
    placed.life = kItemLife;

    // Items are kept (and so drawn and picked up) from the bottom of the screen up.
    const auto at = std::lower_bound(items.begin(), items.end(), placed, [](const FieldItem& lying, const FieldItem& next) {
        return lying.position.z < next.position.z && lying.position.x != next.position.x;
    });
    items.insert(at, placed);
}

void CItem::Draw() {
    if (!course) return;
    for (const FieldItem& item : course->race.items) {
        const int slot = ImageSlotByLife(item);
        const int image = graphic && slot >= 0 && slot < kImageSlotCount ? graphic->images[slot] : -1;
        DrawBillboard(ToFloat(item.position), 0.5f, 0.5f, kItemSize, 0.0f, image, 1, 0);
    }
}
