#pragma once
// A connection that never says hello and sends the host input messages as
// fast as it is told, reconnecting whenever it is let go.
int RunStrangerFlood(int port, int messagesPerSecond, int seconds);
