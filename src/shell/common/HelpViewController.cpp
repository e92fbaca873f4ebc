/*
 * Shows a page's help text in a popover that points at the sender. One label inside one view
 * serves the four texts: a request sets the text, fits the label, view and background to it, and
 * then makes a new Popover around the same view. The controller owns the view, and a panel holds
 * it as a child just while it presents it. The popover therefore has to be gone before the view is
 * destroyed.
 */
#include "shell/common/HelpViewController.h"

#include "shell/common/ColoredView.h"
#include "shell/common/Fonts.h"
#include "shell/common/Popover.h"

#include <QLabel>

namespace lumora {

namespace {

constexpr int kWidth = 330;
constexpr int kPadding = 10;

} // namespace

const QString HelpViewController::kSearchHelp = QStringLiteral(
    "This is the Search page.\r\n\r\n"
    "\u25CF Search for an artist in the textbox below.\r\n"
    "\u25CF View your favorites, recommended or trending artists in the tabs below.");
const QString HelpViewController::kGraphHelp = QStringLiteral(
    "This is the Music Map page.\r\n\r\n"
    "\u25CF Single click a circle to see similar artists.\r\n"
    "\u25CF Double click a circle to see artist details.\r\n"
    "\u25CF Right click a circle for more options.\r\n"
    "\u25CF Pinch on a touchpad or type Ctrl +/- to zoom.");
const QString HelpViewController::kArtistHelp = QStringLiteral(
    "This is the Artist page.\r\n\r\n"
    "\u25CF Click the thumbnails to launch a video.\r\n"
    "\u25CF Click an album to view the songs.\r\n"
    "\u25CF Manage your favorites by clicking the heart.");
const QString HelpViewController::kAlbumHelp = QStringLiteral(
    "This is the Album page.\r\n\r\n"
    "\u25CF Click songs to play 30 sec previews.\r\n"
    "\u25CF Click 'Play Album' to play all songs.\r\n"
    "\u25CF Click 'Queue Album' to add all songs to your queue.");

HelpViewController::HelpViewController() : view_(std::make_unique<QWidget>())
{
    // The heights here and for the label are provisional: showHelp replaces both once it has a
    // text to measure.
    view_->resize(kWidth, 120);
    // The background is a child of the view and the label a child of the background, so both are
    // destroyed with the view and their pointers own nothing.
    backgroundView_ = new ColoredView(view_->rect(), view_.get());
    backgroundView_->setBackgroundColor(Qt::white);
    textField_ = new QLabel(backgroundView_);
    textField_->setFont(Fonts::systemFont(13));
    textField_->setWordWrap(true);
    textField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textField_->setTextFormat(Qt::PlainText);
    QPalette palette = textField_->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    textField_->setPalette(palette);
    textField_->setGeometry(kPadding, kPadding, kWidth - 2 * kPadding, 100);
}

HelpViewController::~HelpViewController()
{
    // Destroying the popover takes the view out of the panel, so the panel's deletion does not
    // delete a view that view_ still owns.
    popover_.reset();
}

void HelpViewController::showSearchHelpFromSender(QWidget* sender)
{
    showHelp(kSearchHelp, sender);
}

void HelpViewController::showGraphHelpFromSender(QWidget* sender)
{
    showHelp(kGraphHelp, sender);
}

void HelpViewController::showArtistHelpFromSender(QWidget* sender)
{
    showHelp(kArtistHelp, sender);
}

void HelpViewController::showAlbumHelpFromSender(QWidget* sender)
{
    showHelp(kAlbumHelp, sender);
}

void HelpViewController::showHelp(const QString& text, QWidget* sender)
{
    textField_->setText(text);
    // The view grows to the text, so that every page's text shows whole.
    const int textHeight = textField_->heightForWidth(textField_->width());
    // The view has to reach its final size before the Popover is made, because the panel measures
    // it then. A text 90 high gives a view of 90 + 2 * 10 = 110.
    textField_->resize(textField_->width(), textHeight);
    view_->resize(kWidth, textHeight + 2 * kPadding);
    backgroundView_->setGeometry(view_->rect());
    // The new Popover is built before the old one is destroyed. Its constructor hides the old
    // panel and takes the view over, so the old destructor finds no content to hand back.
    popover_ = std::make_unique<Popover>(view_.get(), sender, Popover::EdgeBelow, true);
}

void HelpViewController::hide()
{
    // There is no popover until the first help text has been asked for.
    if (popover_ != nullptr) {
        popover_->hide();
    }
}

bool HelpViewController::isShown() const
{
    return popover_ != nullptr && popover_->isShown();
}

} // namespace lumora
