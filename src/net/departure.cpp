/*
 * Builds the notices that a machine has gone, choosing the wording by how it left and by whether
 * the computer takes over its racers.
 */
#include "net/departure.h"

#include "platform/text/catalogue.h"

std::string MachineLabel(int machine, const std::string& name) {
    // Machines count from 0 inside and from 1 on screen, so machine 0 reads as 1.
    return Tr("マシン{1}「{2}」", {std::to_string(machine + 1), name});
}

std::string DepartureNotice(const Departure& departure, bool racersHandedOver) {
    const std::string who = MachineLabel(departure.machine, departure.name);
    switch (departure.way) {
        case Departure::Way::Left:
            return racersHandedOver ? Tr("{1}がレースを抜けました。COMが代わりに走ります", {who})
                                    : Tr("{1}がゲームを抜けました", {who});
        case Departure::Way::Lost:
            return racersHandedOver ? Tr("{1}との接続が切れました。COMが代わりに走ります", {who})
                                    : Tr("{1}との接続が切れました", {who});
        // Silent leaves the switch for the return below it.
        case Departure::Way::Silent:
            break;
    }
    return racersHandedOver ? Tr("{1}から応答がありません。COMが代わりに走ります", {who})
                            : Tr("{1}から応答がなく、ゲームから外しました", {who});
}
