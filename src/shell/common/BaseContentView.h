#pragma once

#include "shell/common/ShareTextSource.h"

#include <QWidget>

namespace lumora {

// The base of the main window's pages and the texts a page gives when the listener shares
// from it. The search page is a plain instance; other pages give texts of their own.
class BaseContentView : public QWidget, public ShareTextSource {
    Q_OBJECT
public:
    explicit BaseContentView(QWidget* parent = nullptr);
    ~BaseContentView() override;

    void prepareEmail(QString* subject, QString* body, QImage* image) override;
    QString prepareTweet(QImage* image) override;
    QString prepareFacebook(QImage* image) override;
};

} // namespace lumora
