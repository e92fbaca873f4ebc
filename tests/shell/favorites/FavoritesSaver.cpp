// lumora-test-favorites-saver: changes the favourites without end, for the test that kills it
// mid-save. Writes a line once its first save is done.

#include "shell/favorites/Favorite.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    using lumora::Favorite;
    Favorite::favorites();
    std::printf("saving\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        // The list grows to a few hundred and shrinks again, so saves vary in size.
        if ((n / 300) % 2 == 0) {
            Favorite::addFavoriteByName(QStringLiteral("Artist %1 & Friends").arg(n), QStringLiteral("AR%1").arg(n), n % 3 == 0);
        } else if (!Favorite::favorites().isEmpty()) {
            Favorite::removeFavorite(Favorite::favorites().first());
        }
    }
}
