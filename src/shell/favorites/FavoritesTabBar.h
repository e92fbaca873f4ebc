#pragma once

#include <QWidget>

namespace lumora {

class BlackButton;

// The favourites strip's tab bar: Favorites, Trending and Recommended side by side. It is shown
// in a window of its own above the main window (FavoritesTabWindow), just over the strip.
class FavoritesTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabWidth = 110;
    static constexpr int tabHeight = 30;
    static constexpr int tabGap = 1;

    explicit FavoritesTabBar(QWidget* parent = nullptr);

    BlackButton* favButton() const { return favButton_; }
    BlackButton* trendingButton() const { return trendingButton_; }
    BlackButton* recommendedButton() const { return recommendedButton_; }

private:
    BlackButton* makeTab(const QString& title, const QString& name, int index);

    BlackButton* favButton_ = nullptr;
    BlackButton* trendingButton_ = nullptr;
    BlackButton* recommendedButton_ = nullptr;
};

} // namespace lumora
