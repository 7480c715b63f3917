/*
 * Sorts network events into one queue per peer and hands them back in order of arrival: Add stamps
 * each kept event with a running number, and Poll compares the queues' fronts by it.
 */
#include "net/race_inbox.h"

#include <algorithm>
#include <utility>

bool RaceInbox::Add(const NetEvent& event, bool fromMachine, std::int64_t nowMs) {
    const bool packet = event.type == NetEventType::Received;
    if (packet && !fromMachine) {
        dropped_ += 1;
        droppedFromStrangers_ += 1;
        return false;
    }
    // Connections coming and going reach the race whoever they are, and
    // spend no allowance: there is one of each per connection.
    PeerQueue& queue = peers_[event.peer];
    // A time before zero would turn into a huge unsigned number, so it counts as zero.
    if (packet && !queue.guard.Admit(static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)))) {
        queue.guard.CountDropped();
        dropped_ += 1;
        return false;
    }
    if (queue.events.size() >= kMaxQueuedPerPeer) {
        queue.events.pop_front();
        dropped_ += 1;
    }
    queue.events.push_back({nextOrder_++, event});
    return true;
}

bool RaceInbox::Poll(NetEvent& event) {
    PeerQueue* oldest = nullptr;
    for (auto& [peer, queue] : peers_)
        if (!queue.events.empty() && (!oldest || queue.events.front().order < oldest->events.front().order))
            oldest = &queue;
    if (!oldest) return false;
    event = std::move(oldest->events.front().event);
    oldest->events.pop_front();
    return true;
}

// Only the events go; the guards, the drop counts and the running order carry over.
void RaceInbox::Clear() {
    for (auto& [peer, queue] : peers_) queue.events.clear();
}
