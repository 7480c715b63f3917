#pragma once
// The one number that decides what runs in a frame. Every menu page has a
// setup state (even) run for one frame, then its active state (odd).

enum SceneState {
    TitleSetup = 0,
    Title = 1,
    KeyConfigSetup = 2,
    KeyConfig = 3,
    CourseSelectSetup = 4,
    CourseSelect = 5,
    SushiSelectSetup = 6,
    SushiSelect = 7,
    RaceSetup = 8,
    RaceCountdown = 9,
    Racing = 10,
    RaceFinished = 11,
    ResultSetup = 12,
    Result = 13,
    Quit = 14,
    // Added later: after Quit, so the numbers of the others stay.
    OptionsSetup = 16,
    Options = 17,
    // A cup's standings after each of its races, and its podium at the end.
    StandingsSetup = 18,
    Standings = 19,
    PodiumSetup = 20,
    Podium = 21,
    // Network play from the title page: host, join by code; and the code's page.
    NetworkMenuSetup = 22,
    NetworkMenu = 23,
    CodeEntrySetup = 24,
    CodeEntry = 25,
    LanGamesSetup = 26,
    LanGames = 27,
};

extern int sceneState;

// The race is on the screen and stepping: its countdown, the racing, the
// wait for the results.
inline bool IsRaceRunning(int scene) { return scene == RaceCountdown || scene == Racing || scene == RaceFinished; }
