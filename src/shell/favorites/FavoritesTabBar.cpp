#include "shell/favorites/FavoritesTabBar.h"

#include "shell/common/BlackButton.h"

namespace lumora {

FavoritesTabBar::FavoritesTabBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("favoritesMenuView"));
    setAccessibleName(tr("Favourites tabs"));
    favButton_ = makeTab(tr("Favorites"), QStringLiteral("favoritesTab"), 0);
    trendingButton_ = makeTab(tr("Trending"), QStringLiteral("trendingTab"), 1);
    recommendedButton_ = makeTab(tr("Recommended"), QStringLiteral("recommendedTab"), 2);
    setFixedSize(3 * tabWidth + 2 * tabGap, tabHeight);
}

BlackButton* FavoritesTabBar::makeTab(const QString& title, const QString& name, int index)
{
    auto* tab = new BlackButton(QRect(index * (tabWidth + tabGap), 0, tabWidth, tabHeight), this);
    tab->setText(title);
    tab->setObjectName(name);
    tab->setAccessibleName(title);
    // The bar lives in a window of its own, which never takes the focus: each tab has its key
    // in the main window instead (Ctrl+1, 2, 3).
    tab->setToolTip(tr("%1 (Ctrl+%2)").arg(title).arg(index + 1));
    tab->setFocusPolicy(Qt::NoFocus);
    return tab;
}

} // namespace lumora
