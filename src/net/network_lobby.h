#pragma once
// A network game's lobby as the menu pages show and change it: the seats and
// machines as the host has them, this machine's players on its seats,
// readiness, and the host's course, computers and start.
#include <cstdint>
#include <string>

#include "net/protocol.h"

class NetworkLobby {
public:
    virtual ~NetworkLobby() = default;

    virtual bool Hosting() const = 0;
    // The lobby as it stands (the receiver is this machine); null while a
    // guest is still being let in.
    virtual const LobbyMessage* Lobby() const = 0;
    // This machine's number in the lobby (0: the host).
    virtual int LocalMachine() const = 0;
    // A line on how joining goes (connecting, waiting for the host); empty once in.
    virtual std::string JoinStatus() const = 0;
    // The local player who drives one of this machine's seats, -1 for none.
    virtual int SeatPlayer(int seat) const = 0;

    // Asks for a free seat for a local player (0..3), moving them off any
    // seat they had.
    virtual void ClaimSeat(int seat, int localPlayer) = 0;
    virtual void ReleaseSeat(int seat) = 0;
    // A seat's sushi (0..3) and steering: this machine's seats, and the host's computers.
    virtual void ChooseRacer(int seat, int sushi, bool freeSteering) = 0;
    // The host: a free seat to a computer, a computer's level, or (Player) free again.
    virtual void SetComputer(int seat, SeatDriver driver) = 0;
    // The host: course (by its file's content hash, with its name) and laps for everyone.
    virtual void SetCourse(std::uint64_t courseHash, const std::string& courseName, int laps) = 0;
    // A guest: how it stands with the host's course when it is not simply
    // there (being received, or refused and why); empty otherwise.
    virtual std::string CourseLine() const { return {}; }
    // A guest says it is ready (only once it has a seat), or no longer; the
    // host always is.
    virtual void SetReady(bool ready) = 0;
    virtual bool Ready() const = 0;
    // The host: every machine with a seat ready and some seat taken.
    virtual bool CanStart() const = 0;
    // The host starts the race for everyone; false when it cannot start.
    virtual bool StartRace() = 0;
    // What this machine is called on every machine's screen.
    virtual std::string MachineName() const = 0;
    // This machine's players named it (any text: it is cleaned as a hello's
    // name is); every machine's lobby shows the new name.
    virtual void RenameMachine(const std::string& name) = 0;
    // The host's invite code, or a line on getting one; empty for a game
    // without the lobby service.
    virtual std::string InviteLine() const { return {}; }
    // How this machine's connection to that machine goes ("LAN", "直接",
    // "中継"), as far as it knows; empty otherwise.
    virtual std::string PathTo(int) const { return {}; }
    // The host: the port its router opened for the game ("UPnP a.b.c.d:port"),
    // empty while there is none.
    virtual std::string RouterPort() const { return {}; }
    // The host: its lobby's line on its router's port (asking, opened and
    // where, none, or why it does not ask); empty where no router is involved.
    virtual std::string RouterLine() const { return {}; }
};
