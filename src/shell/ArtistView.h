#pragma once

#include "webservices/echonest/ENArtist.h"

#include "shell/common/BaseContentView.h"

#include <memory>

namespace lumora {

class ENAPIController;

// The artist page. Until its sections are built it holds the artist it was given, which the
// window's back and forward buttons read, and shares like any page.
class ArtistView : public BaseContentView {
    Q_OBJECT
public:
    explicit ArtistView(QWidget* parent = nullptr);
    ~ArtistView() override;

    const ENArtistPtr& artist() const { return artist_; }
    void setArtist(ENArtistPtr artist);

    ENAPIController* echoNestAPIController() const { return controller_; }
    void setEchoNestAPIController(ENAPIController* controller) { controller_ = controller; }

private:
    ENArtistPtr artist_;
    ENAPIController* controller_ = nullptr;
};

} // namespace lumora
