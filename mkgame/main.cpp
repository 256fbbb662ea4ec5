// pellvane-mkgame FOLDER: writes the synthetic game's folder, so that the
// program can be run on it as on the game's own files.
// pellvane-mkgame --choices: lists what the synthetic game chose where the
// game's own data is not known.
#include "mkgame/game.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--choices") == 0) {
        for (int i = 0; i < mkgame::GAME_CHOICE_COUNT; i++)
            printf("- %s: %s.\n", mkgame::GAME_CHOICES[i].what, mkgame::GAME_CHOICES[i].why);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: pellvane-mkgame FOLDER\n       pellvane-mkgame --choices\n");
        return 2;
    }
    if (!mkgame::write_game(argv[1])) {
        fprintf(stderr, "pellvane-mkgame: cannot write the game into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
