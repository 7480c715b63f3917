// A hosting game, in this process and headless, registers with a lobby
// service on the loopback address: its lobby shows the code and the code
// goes on the clipboard once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/network_play.h"
#include "lobby_server.h"
#include "net/network_lobby.h"
#include "platform/system.h"
#include "support/headless_game.h"

TEST(HostCode, TheHostsLobbyShowsItsCodeAndPutsItOnTheClipboardOnce) {
    HeadlessGame game;
    ASSERT_TRUE(game.Start());
    std::string error;
    // Port 0 lets the system choose a free port. It is read back before the socket is moved into
    // the service thread.
    std::unique_ptr<UdpSocket> serviceSocket = UdpSocket::Open(0, error);
    ASSERT_TRUE(serviceSocket) << error;
    const int servicePort = serviceSocket->Port();
    static volatile std::sig_atomic_t stop = 0;
    // The static keeps its value between runs in one process, so a repeated test would otherwise
    // start with the service already told to stop.
    stop = 0;
    std::uint64_t counter = 7;
    std::thread service([&] {
        ServeLobby(std::move(serviceSocket), 0, 0, LobbyLimits{}, [&] { return counter = counter * 6364136223846793005ull + 1; },
                   stop);
    });
    bool started = false;
    // Tries up to twenty ports, 39611 to 39630, so that one already in use doesn't fail the test.
    for (int port = 39611; port < 39631 && !started; ++port)
        started = StartInviteNetworkGame(true, port, "", "127.0.0.1", servicePort, InviteOptions{}, error);
    ASSERT_TRUE(started) << error;
    int copies = 0;
    std::string copied;
    // All 300 frames run even after the code has been copied, so a second copy would be counted.
    // The sleeps add up to at least 1.5 seconds, time for the service thread to answer.
    for (int frame = 0; frame < 300; ++frame) {
        ASSERT_TRUE(game.Frame());
        for (const LoggedCall& call : game.LastFrameCalls())
            if (call.name == "CopyToClipboard") {
                copies += 1;
                copied = call.text;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    NetworkLobby* lobby = CurrentNetworkLobby();
    ASSERT_TRUE(lobby);
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(IsInviteCode(copied)) << copied;
    EXPECT_EQ(lobby->InviteLine(), "招待コード　" + copied);
    StopNetworkGame();
    // The flag has to be set before join, which waits for ServeLobby to return.
    stop = 1;
    service.join();
}
