#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QWidget;

namespace lumora {

class ColoredView;
class Popover;

// The help popover: one fixed text per page of the main window, shown below the help button.
class HelpViewController : public QObject {
    Q_OBJECT
public:
    HelpViewController();
    ~HelpViewController() override;

    void showSearchHelpFromSender(QWidget* sender);
    void showGraphHelpFromSender(QWidget* sender);
    void showArtistHelpFromSender(QWidget* sender);
    void showAlbumHelpFromSender(QWidget* sender);

    void hide();
    bool isShown() const;

    QWidget* view() const { return view_.get(); }
    QLabel* textField() const { return textField_; }
    ColoredView* backgroundView() const { return backgroundView_; }
    Popover* popover() const { return popover_.get(); }

    static const QString kSearchHelp;
    static const QString kGraphHelp;
    static const QString kArtistHelp;
    static const QString kAlbumHelp;

private:
    void showHelp(const QString& text, QWidget* sender);

    std::unique_ptr<QWidget> view_;
    QLabel* textField_ = nullptr;
    ColoredView* backgroundView_ = nullptr;
    QStringList helpStrings_;
    // Declared after the view so that it goes first: the panel hands the view back.
    std::unique_ptr<Popover> popover_;
};

} // namespace lumora
